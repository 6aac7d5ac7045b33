// Our own search of a transport stream's service information: the PAT and
// PMTs (ISO/IEC 13818-1) and the SDT's service types and names (ETSI EN 300
// 468), and a count of the PES kinds per PID for streams without tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TsElementary {
  uint8_t streamType;
  uint16_t pid;
};

struct TsService {
  uint16_t programNumber = 0;
  uint16_t pmtPid = 0;
  bool havePmt = false;
  uint16_t pcrPid = 0;
  std::vector<TsElementary> streams;
  int serviceType = -1;  // from the SDT; -1 unknown
  std::string name;
};

struct TsPesCount {
  uint16_t pid;
  unsigned packets;
  int kind;  // 1 video, 2 audio, 0 other
};

class TsSectionSearch {
 public:
  // Takes whole packets of `data`; true once the PAT, every PMT and the SDT
  // have been seen.
  bool feed(const uint8_t* data, size_t size);
  bool havePat() const { return havePat_; }
  // Programmes in PAT order (the network entry left out).
  std::vector<TsService> services() const;
  // PES PIDs by first-seen order, with their packet counts.
  std::vector<TsPesCount> pesList() const;

  static bool isVideoType(int streamType);
  static bool isAudioType(int streamType);
  static const char* videoName(int streamType);
  static const char* audioName(int streamType);

 private:
  void packet(const uint8_t* p);
  void section(uint16_t pid, const std::vector<uint8_t>& s);
  void pat(const std::vector<uint8_t>& s);
  void pmt(const std::vector<uint8_t>& s);
  void sdt(const std::vector<uint8_t>& s);
  bool complete() const;

  std::map<uint16_t, std::vector<uint8_t>> partial_;
  bool havePat_ = false;
  bool haveSdt_ = false;
  std::vector<TsService> services_;
  std::map<uint16_t, std::pair<int, std::string>> sdtServices_;
  std::vector<uint16_t> pesOrder_;
  std::map<uint16_t, TsPesCount> pes_;
};
