/*
 * Fetches ASX playlists, finds the reference to play and hands it to a player. An HTTP or file job
 * delivers the text to its callback, which checks the size and calls parseAsx; readAsx then walks
 * the tags, parseAsxRef resolves an HREF, and choose decides whether and how it can play. The
 * choice returns through the sink to parseAsx, which posts it to the embedded view's window or,
 * without one, starts the full-screen player. The fileRefs flag runs through all these steps and
 * also decides whether the login may be sent.
 */
#include "browser/media/AsxPlaylist.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "browser/entry/BrowserApp.h"
#include "browser/load/ContentKinds.h"
#include "browser/load/PageLoad.h"
#include "browser/media/MediaFiles.h"
#include "browser/view/HtmlDocView.h"
#include "browser/view/MediaServices.h"
#include "browser/window/BrowserMessages.h"
#include "document/page/RequestLines.h"
#include "webbase/markup/HTMLAttr.h"
#include "webbase/markup/HTMLSource.h"
#include "webbase/net/BrowserVersion.h"
#include "webbase/net/HTTPPackage.h"
#include "webbase/net/Loader.h"
#include "webbase/text/StringBytes.h"
#include "webbase/url/SchemePart.h"
#include "webbase/text/ShownHead.h"

namespace {

// These four ids must stay consecutive and in the order of kNames, since tagAsxName2ID returns
// kAsx plus the index.
constexpr int kAsx = 100;
constexpr int kEntry = 101;
constexpr int kRef = 102;
constexpr int kTitle = 103;

// What the reference names, as the player takes it; code 0 when it cannot
// play here.
long choose(const _URL& ref, bool fileRefs, std::string& out) {
  const int scheme = ref.getType();
  if (const long code = mediaLinkCodeOf(scheme)) {
    out = stdString(ref.getHref());
    return code;
  }
  if (scheme == URL_TYPE_HTTP) {
    out = stdString(ref.getHref());
    // Any result but 0 is accepted, including a negative one, so an http address without an
    // extension may play. The file case below needs a positive result, that is, a configured
    // extension.
    return brIsWMPPlayerFileType(out.c_str(), static_cast<int>(out.size())) != 0 ? 56 : 0;
  }
  if (scheme == URL_TYPE_FILE && fileRefs) {
    const _FILESchemePart* part = ref.getFILEPart();
    // The player gets the bare path, not the file address. An address without a file part leaves
    // the text empty, and parseAsxRef then sends nothing.
    out = part ? stdString(part->getPath()) : "";
    return brIsWMPPlayerFileType(out.c_str(), static_cast<int>(out.size())) > 0 ? 55 : 0;
  }
  return 0;
}

// The playlist job of an embedded view: its window and the hops so far.
class AsxHTTPJob : public _HTTPJob {
 public:
  AsxHTTPJob(long id, const _URL& url, _HTTPReqHeader* headers, void* window, int hops, const String& referer)
      : _HTTPJob(id, kGet, url, headers, nullptr, getHTTP_ASX_CallBack, this),
        m_hWindow(window),
        m_nHops(hops),
        m_strReferer(referer) {}
  void* m_hWindow;
  int m_nHops;
  // The page's address: every hop names the page, not the hop before.
  String m_strReferer;
  // Set once the answer is complete or too large; the callback ignores later events of this job.
  bool m_fDone = false;
};

void followRedirect(AsxHTTPJob* job, _HTTPPackage* package) {
  const String location = package->m_Headers.getLocationHeader();
  const _URL next(package->m_URL, location);
  _Loader* loader = _BrowserApp::m_pLoader;
  // The hop limit works as for pages: the first fetch is hop 0 and each redirect adds one.
  // Embedded playlists are not in the pending count, so a refusal only leaves a line on stdout and
  // has no load to count down.
  if (job->m_nHops >= kMaxLoadRedirects || location.isEmpty() || next.getType() != URL_TYPE_HTTP || !loader) {
    std::printf("redirect refused: %s\n", shownHead(location).c_str());
    std::fflush(stdout);
    return;
  }
  _HTTPJob* hop =
      newAsxHTTPJob(package->m_lJobId, next, job->m_strReferer, job->m_hWindow, job->m_lClientTag, job->m_nHops + 1);
  // A hop the loader does not take still belongs to this function and is deleted here.
  if (hop && !loader->load(hop)) delete hop;
}

}  // namespace

int tagAsxName2ID(const char* name, long length) {
  static const char* const kNames[] = {"ASX", "ENTRY", "REF", "TITLE"};
  if (!name || length <= 0) return -1;
  // The given name may be shorter than the entry but not longer: "RE" gives 102 and "asx" 100,
  // while "REFS" gives -1. No two entries share a first letter, so a short name cannot match
  // twice.
  for (int i = 0; i < 4; ++i)
    if (static_cast<long>(strlen(kNames[i])) >= length && strncasecmp(name, kNames[i], static_cast<size_t>(length)) == 0)
      return kAsx + i;
  return -1;
}

int parseAsxRef(const String& attr, const char* url, bool fileRefs, const AsxSink& send, std::string* href) {
  long pos = 0, end = 0;
  bool found = false;
  while (_HTMLAttr::getLToken(pos, end, attr)) {
    // The range runs from pos up to but not including end, so HREF at 5 has end 9. After another
    // token the search resumes one character past its end.
    if (end - pos == 4 && attr.subString(pos, end).equalsIgnoreCase(String("HREF"))) {
      found = true;
      break;
    }
    pos = end + 1;
  }
  if (!found) return 0;
  String value;
  _HTMLAttr::parseString(end, attr, value);
  const _URL ref(String(url ? url : ""), value);
  // The address is stored before choose() judges it, so that parseAsx can name a reference that
  // could not play.
  if (href) *href = stdString(ref.getHref());
  std::string out;
  const long code = choose(ref, fileRefs, out);
  if (code && !out.empty()) send(out.c_str(), code);
  // 1 means an HREF was found, not that anything was sent; readAsx stops on it either way.
  return 1;
}

int readAsx(const String& text, const char* url, bool fileRefs, const AsxSink& send, std::string* firstRef) {
  _HTMLSource src(text, tagAsxName2ID);
  _TagInfor tag;
  // State 0 waits for the playlist to open, 1 is inside it but outside an entry, and 2 is inside
  // an entry, the only place where REF counts.
  int state = 0;
  bool opened = false;
  while (!src.isEmpty()) {
    if (!src.getNextTag(&tag)) continue;
    const int id = tag.m_nTagID;
    const bool start = !tag.m_fClose;
    if (state == 0) {
      // The tokenizer reports a comment with the ASX id: it opens the
      // playlist too.
      if (id == kAsx && start) state = 1, opened = true;
    } else if (state == 1) {
      if (id == kEntry && start)
        state = 2;
      else if (id == kTitle && start)
        src.getNextUntilSkipMask("/TITLE", 6);
    } else if (id == kEntry && !start) {
      // An entry that closes without any HREF does not end the search; the next ENTRY gets its
      // turn.
      state = 1;
    } else if (id == kRef && start && src.m_lNameLen > 0) {
      // Steps over the character at the tag's start and the name: with m_lTagStart 10 and a name
      // of 3, the attributes begin at 14. A tag with nothing after its name gives an empty string
      // and is passed over.
      const long from = src.m_lTagStart + 1 + src.m_lNameLen;
      const String attr = from < src.m_lTagEnd ? src.slice(from, src.m_lTagEnd) : String();
      // The first REF with an HREF ends the reading even when it cannot play; later references are
      // not tried in its place.
      if (!attr.isEmpty() && parseAsxRef(attr, url, fileRefs, send, firstRef)) break;
    }
  }
  return opened ? 0 : -1;
}

int parseAsx(void* window, String text, const char* url, bool fileRefs) {
  // A playlist whose file references may play is one the box trusts: its
  // stream servers may learn the box's login; those of any other may not.
  bool sent = false;
  std::string entry;
  const int result = readAsx(
      text, url, fileRefs,
      [window, fileRefs, &sent](const char* play, long code) {
        sent = true;
        if (!window) {
          playMediaLink(play, code, fileRefs);
          return;
        }
        // The text belongs to a string local to parseAsxRef and is gone before the window handles
        // the message, so the message carries its own copy, which postLoad takes over.
        char* copy = strdup(play);
        if (copy) postLoad(window, BROWSER_MEDIAPLAY_NOTIFY, reinterpret_cast<long>(copy), code, fileRefs ? 1 : 0, 0);
      },
      &entry);
  // The address shown is the deciding reference, else the playlist's own, else nothing.
  if (!sent) showLoadStatus("failed to play ", String(entry.empty() ? (url ? url : "") : entry.c_str()));
  return result;
}

_HTTPJob* newAsxHTTPJob(long id, const _URL& url, const String& referer, void* window, long clientTag, int hops) {
  if (url.getType() != URL_TYPE_HTTP) return nullptr;
  _HTTPReqHeader headers;
  headers.setSlot(_HTTPReqHeader::kUserAgent, requestLine("User-Agent: ", String(_BrowserVersion::m_szUserAgent)));
  if (!referer.isEmpty()) headers.setSlot(_HTTPReqHeader::kReferer, requestLine("Referer: ", referer));
  headers.setSlot(_HTTPReqHeader::kHost, hostRequestLine(url));
  // The referer is also kept in the job, because followRedirect builds each hop's request from it.
  auto* job = new AsxHTTPJob(id, url, &headers, window, hops, referer);
  headers.clear();
  job->m_lClientTag = clientTag;
  return job;
}

_FileJob* newAsxFileJob(long id, _URL& url, void* window, long clientTag) {
  // The window itself is the callback's user pointer, so getFile_ASX_CallBack can post to it
  // without the job.
  auto* job = new _FileJob(id, url, getFile_ASX_CallBack, window);
  job->m_lClientTag = clientTag;
  return job;
}

void getFile_ASX_CallBack(void* user, _FilePackage* package) {
  if (!user || !package) return;
  if (package->m_nStatus == 1) {
    showLoadStatus("failed to load ", package->m_URL);
    return;
  }
  if (package->m_nStatus != 0 || package->m_lSize <= 0 || !package->m_pData) return;
  if (package->m_lSize > kLoadSizeCap) {
    showLoadStatus("too large memory, stop download ", package->m_URL);
    return;
  }
  // A file playlist is fetched only for a trusted page: its file
  // references may play.
  parseAsx(user, String(package->m_pData), stdString(package->m_URL).c_str(), true);
}

void getHTTP_ASX_CallBack(void* user, _HTTPPackage* package) {
  auto* job = static_cast<AsxHTTPJob*>(user);
  if (!job || !package || !job->m_hWindow || job->m_fDone) return;
  if (package->m_nEvent == HTTP_EVT_DATA || package->m_nEvent == HTTP_EVT_HEADERS) {
    // Runs on both events: the declared length can stop the fetch at the headers, and the body
    // size catches one that grows past the cap.
    if (package->bodySize() > kLoadSizeCap ||
        contentLengthOf(package->m_Headers.getAnyHeader(String("Content-Length"))) > kLoadSizeCap) {
      job->m_fDone = true;
      job->stop();
      showLoadStatus("too large memory, stop download ", package->m_URL);
    }
    return;
  }
  if (package->m_nEvent != HTTP_EVT_DONE) return;
  // Set before a redirect is followed; the hop is a new job with its own flag.
  job->m_fDone = true;
  if (package->m_Status.equals(String("302")) || package->m_Status.equals(String("301"))) {
    followRedirect(job, package);
    return;
  }
  const _Buffer* body = package->wholeBody();
  if (!body || !body->m_pData || body->m_lSize <= 0 || body->m_lSize > kLoadSizeCap) return;
  // The explicit length means the body needs no terminating NUL. A playlist from HTTP passes
  // false, so it can neither play local files nor have the login sent.
  parseAsx(job->m_hWindow, String(body->m_pData, 0, body->m_lSize), stdString(package->m_URL).c_str(), false);
}
