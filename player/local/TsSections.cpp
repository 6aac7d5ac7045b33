/*
 * Collects programme tables from 188-byte packets. feed() passes packets to packet(), which joins
 * payloads per PID in partial_ until a section is whole; section() then sends it to the PAT, PMT
 * or SDT parser. PMT PIDs become known through the PAT, so earlier PMT packets are not parsed.
 * Packets on other PIDs go into the PES counts, and services() joins the PMT and SDT results.
 */
#include "player/local/TsSections.h"

#include <algorithm>

namespace {
constexpr size_t kPacket = 188;
constexpr uint16_t kPatPid = 0;
constexpr uint16_t kSdtPid = 0x11;
// Drops the top three bits, which are not part of the PID: bytes E1 00 give 0x100.
uint16_t pid13(const uint8_t* p) { return static_cast<uint16_t>(((p[0] & 0x1F) << 8) | p[1]); }
}  // namespace

bool TsSectionSearch::isVideoType(int t) { return t == 1 || t == 2 || t == 16 || t == 27 || t == 66; }
bool TsSectionSearch::isAudioType(int t) { return t == 3 || t == 4 || t == 15 || t == 17 || t == 129; }

const char* TsSectionSearch::videoName(int t) {
  switch (t) {
    case 1: case 2: return "MPEG2";
    case 16: return "MPEG4";
    case 27: return "H264";
    case 66: return "AVS";
    default: return "NONE";
  }
}

const char* TsSectionSearch::audioName(int t) {
  switch (t) {
    case 3: case 4: return "MPEG";
    case 15: return "AACADTS";
    case 17: return "AACLATM";
    case 129: return "AC3";
    default: return "NONE";
  }
}

// Sections may span calls, but packets may not: bytes after the last whole packet are dropped, and
// a slot without the 0x47 sync byte is skipped.
bool TsSectionSearch::feed(const uint8_t* data, size_t size) {
  for (size_t at = 0; at + kPacket <= size; at += kPacket)
    if (data[at] == 0x47) packet(data + at);
  return complete();
}

bool TsSectionSearch::complete() const {
  if (!havePat_ || !haveSdt_) return false;
  for (const TsService& s : services_)
    if (!s.havePmt) return false;
  return true;
}

void TsSectionSearch::packet(const uint8_t* p) {
  const uint16_t pid = pid13(p + 1);
  const bool start = p[1] & 0x40;
  const int adaptation = (p[3] >> 4) & 3;
  // Bit 0 means a payload is present, bit 1 an adaptation field. The field's length byte does not
  // count itself, so a length of 7 puts the payload at 4 + 1 + 7 = 12.
  if (!(adaptation & 1)) return;
  size_t off = 4;
  if (adaptation & 2) off += 1 + p[4];
  if (off >= kPacket) return;
  const uint8_t* payload = p + off;
  const size_t len = kPacket - off;

  bool isTable = pid == kPatPid || pid == kSdtPid;
  for (const TsService& s : services_)
    if (s.pmtPid == pid) isTable = true;
  if (!isTable) {
    // A PID enters the list at its first PES start code, which also fixes its kind: stream ids
    // E0-EF are video, C0-DF audio, others such as BD give 0. From then on each packet with
    // payload counts, not just the starts.
    if (start && len >= 4 && payload[0] == 0 && payload[1] == 0 && payload[2] == 1) {
      const uint8_t id = payload[3];
      int kind = (id >= 0xE0 && id <= 0xEF) ? 1 : (id >= 0xC0 && id <= 0xDF) ? 2 : 0;
      auto it = pes_.find(pid);
      if (it == pes_.end()) {
        pesOrder_.push_back(pid);
        pes_[pid] = TsPesCount{pid, 0, kind};
      }
    }
    auto it = pes_.find(pid);
    if (it != pes_.end()) it->second.packets++;
    return;
  }
  std::vector<uint8_t>& buf = partial_[pid];
  if (start) {
    // The pointer field tells how many bytes still belong to the previous section; they complete
    // the pending buffer before the new section replaces it.
    const size_t pointer = payload[0];
    if (1 + pointer > len) return;
    if (!buf.empty()) buf.insert(buf.end(), payload + 1, payload + 1 + pointer);
    if (buf.size() >= 3) {
      const size_t total = 3 + (((buf[1] & 0x0F) << 8) | buf[2]);
      if (buf.size() >= total) section(pid, std::vector<uint8_t>(buf.begin(), buf.begin() + total));
    }
    buf.assign(payload + 1 + pointer, payload + len);
  } else {
    // Without a section start there is nothing to continue, as when the search begins mid-section.
    if (buf.empty()) return;
    buf.insert(buf.end(), payload, payload + len);
  }
  if (buf.size() >= 3) {
    // The 12-bit length excludes the three bytes up to and including itself: B0 0D gives 3 + 13 =
    // 16 bytes.
    const size_t total = 3 + (((buf[1] & 0x0F) << 8) | buf[2]);
    if (buf.size() >= total) {
      section(pid, std::vector<uint8_t>(buf.begin(), buf.begin() + total));
      // Drops the stuffing too, and makes continuation packets ignored until the next start.
      buf.clear();
    }
  }
}

void TsSectionSearch::section(uint16_t pid, const std::vector<uint8_t>& s) {
  // The 12-byte minimum also keeps `size() - 4` from wrapping in the parsers and makes s[11]
  // readable in pmt().
  if (s.size() < 12 || !(s[5] & 1)) return;  // too short, or not yet applicable
  if (pid == kPatPid && s[0] == 0x00) pat(s);
  else if (pid == kSdtPid && s[0] == 0x42) sdt(s);
  else if (s[0] == 0x02) pmt(s);
}

void TsSectionSearch::pat(const std::vector<uint8_t>& s) {
  // The PAT repeats in the stream; taking it again would add every service twice.
  if (havePat_) return;
  havePat_ = true;
  // Leaves out the 4-byte CRC. A 16-byte PAT has end = 12 and so one entry, at 8.
  const size_t end = s.size() - 4;
  for (size_t at = 8; at + 4 <= end; at += 4) {
    const uint16_t program = static_cast<uint16_t>((s[at] << 8) | s[at + 1]);
    if (program == 0) continue;
    TsService service;
    service.programNumber = program;
    service.pmtPid = pid13(&s[at + 2]);
    services_.push_back(service);
  }
}

void TsSectionSearch::pmt(const std::vector<uint8_t>& s) {
  const uint16_t program = static_cast<uint16_t>((s[3] << 8) | s[4]);
  for (TsService& service : services_) {
    // Matched by programme number because programmes may share a PMT PID; havePmt keeps a repeated
    // PMT from adding its streams again.
    if (service.programNumber != program || service.havePmt) continue;
    service.havePmt = true;
    service.pcrPid = pid13(&s[8]);
    const size_t infoLength = ((s[10] & 0x0F) << 8) | s[11];
    const size_t end = s.size() - 4;
    for (size_t at = 12 + infoLength; at + 5 <= end;) {
      service.streams.push_back(TsElementary{s[at], pid13(&s[at + 1])});
      // Five fixed bytes plus the stream's descriptors: a descriptor length of 6 moves on by 11.
      at += 5 + (((s[at + 3] & 0x0F) << 8) | s[at + 4]);
    }
  }
}

void TsSectionSearch::sdt(const std::vector<uint8_t>& s) {
  if (haveSdt_) return;
  haveSdt_ = true;
  const size_t end = s.size() - 4;
  for (size_t at = 11; at + 5 <= end;) {
    const uint16_t id = static_cast<uint16_t>((s[at] << 8) | s[at + 1]);
    const size_t loop = ((s[at + 3] & 0x0F) << 8) | s[at + 4];
    const size_t loopEnd = std::min(end, at + 5 + loop);
    int type = -1;
    std::string name;
    for (size_t d = at + 5; d + 2 <= loopEnd;) {
      const uint8_t tag = s[d];
      const size_t dlen = s[d + 1];
      if (d + 2 + dlen > loopEnd) break;
      // The service descriptor holds the type, provider length, provider, name length and name. A
      // provider length of 3 puts the name length at d + 7; the name is cut at the descriptor's
      // end.
      if (tag == 0x48 && dlen >= 3) {
        type = s[d + 2];
        const size_t providerLen = s[d + 3];
        const size_t nameAt = d + 4 + providerLen;
        if (nameAt < d + 2 + dlen) {
          const size_t nameLen = std::min<size_t>(s[nameAt], d + 2 + dlen - nameAt - 1);
          name.assign(reinterpret_cast<const char*>(&s[nameAt + 1]), nameLen);
        }
      }
      d += 2 + dlen;
    }
    sdtServices_[id] = {type, name.substr(0, 127)};
    at += 5 + loop;
  }
}

std::vector<TsService> TsSectionSearch::services() const {
  std::vector<TsService> out = services_;
  for (TsService& service : out) {
    // A programme missing from the SDT keeps type -1 and an empty name.
    auto it = sdtServices_.find(service.programNumber);
    if (it != sdtServices_.end()) {
      service.serviceType = it->second.first;
      service.name = it->second.second;
    }
  }
  return out;
}

std::vector<TsPesCount> TsSectionSearch::pesList() const {
  std::vector<TsPesCount> out;
  // at() finds each PID because packet() adds to pesOrder_ and pes_ together.
  for (uint16_t pid : pesOrder_) out.push_back(pes_.at(pid));
  return out;
}
