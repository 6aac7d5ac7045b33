// The browser's configuration: "pmconfig_path.ini" names the setup files
// (their "[tcpip]" keys) and the browser configuration files, each read in
// turn; without it "pmconfig.ini" is read.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "browser/entry/ConfigReader.h"
#include "browser/entry/PluginNames.h"
#include "layout/tree/BrowserConfig.h"
#include "toolkit/device/Setup.h"
#include "toolkit/device/Socket.h"
#include "toolkit/draw/Font.h"
#include "toolkit/winsys/WinSysApi.h"
#include "webbase/image/Image.h"
#include "webbase/markup/HTMLColor.h"

namespace {

// fgets delivers a line longer than these limits in pieces, and each piece is then handled as a
// line of its own.
constexpr int kPathLine = 80;      // 79 characters and the end
constexpr int kConfigLine = 255;   // 254 characters and the end
constexpr int kSetupBootProgram = 12;
// Bits of m_nUIStatus. init() sets the lowest four (15) and the "[browser]" keys only clear them;
// kUIStartHidden is added by readBrowserConfigFile.
constexpr long kUIProgressBar = 1, kUIStatusLine = 2, kUIFocusMarks = 4, kUIGif = 8, kUIStartHidden = 0x10;
// Counts the ending zero, so the longest folder text taken has 79 characters.
constexpr size_t kFolderLimit = 80;
constexpr long kMaxFocusSize = 16;
constexpr long kMaxBarHeight = 64;
constexpr long kMaxGlyph = 255;

// unique_ptr skips its deleter for a null pointer, so a failed fopen does not reach fclose.
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A decimal number as the files write it: blanks and a sign first, up to the
// first non-digit; held within long.
long number(const char* text) {
  // Text without a number at its start counts as 0, so the list "=1,,3" reads as 1, 0, 3.
  const long v = strtol(text, nullptr, 10);
  return v;
}

// The upper limit is applied last: when lo lies above hi, the answer is hi.
long clampLong(long v, long lo, long hi) { return std::min(std::max(v, lo), hi); }

// The text after the key's opening quote up to the last quote of the line
// (or to the end of the line), cut to 255 characters.
void quotedValue(const char* afterKey, char* out) {
  // out must hold 256 bytes, 255 characters and the end. A value without an opening quote is taken
  // from right after the key.
  const char* open = strchr(afterKey, '"');
  const char* start = open ? open + 1 : afterKey;
  const char* last = strrchr(start, '"');
  size_t n = last ? static_cast<size_t>(last - start) : strlen(start);
  n = std::min<size_t>(n, 255);
  memcpy(out, start, n);
  out[n] = '\0';
}

// The numbers after the line's last "=" and each ","; the first is the one
// after "=". Empty when the line has no "=".
std::vector<long> numberList(const char* line) {
  // "coord=0,0,719,575" gives 0, 0, 719, 575. Commas before the last "=" are not looked at.
  std::vector<long> out;
  const char* eq = strrchr(line, '=');
  if (!eq) return out;
  out.push_back(number(eq + 1));
  for (const char* p = strchr(eq + 1, ','); p; p = strchr(p + 1, ',')) out.push_back(number(p + 1));
  return out;
}

// Four numbers x1,y1,x2,y2; a line with fewer changes nothing. With more,
// the last three commas give y1, x2 and y2 (read from the right).
bool fourNumbers(const char* line, long* v) {
  const std::vector<long> all = numberList(line);
  if (all.size() < 4) return false;
  // With exactly four numbers this is plain order. Five numbers 1,2,3,4,5 give 1, 3, 4, 5: the
  // second is passed over.
  v[0] = all[0];
  v[1] = all[all.size() - 3];
  v[2] = all[all.size() - 2];
  v[3] = all[all.size() - 1];
  return true;
}

// Exactly twelve numbers: more would be written in front of the array.
void twelveNumbers(const char* line, long* levels) {
  // levels must have room for twelve entries. Any other count leaves the sizes set so far
  // untouched.
  const std::vector<long> all = numberList(line);
  if (all.size() != 12) return;
  std::copy(all.begin(), all.end(), levels);
}

// Only the first character counts, and there is no way back: once a file has cleared a bit, a
// later "1" does not set it again. Only init() does.
void clearBitOnZero(const char* value, long bit) {
  if (value[0] == '0') _BrowserConfig::m_nUIStatus &= ~bit;
}

// The word must stand directly after the "=", but text may follow it. Bits add up over several
// lines: "no border" and then "no logo" leave 3. An unknown word changes nothing.
void nullImage(const char* word) {
  struct Word {
    const char* text;
    int bits;
  };
  static const Word words[] = {{"no border", 2}, {"no logo", 1}, {"no alttext", 4}, {"blank", 1 | 2 | 4 | 8}};
  for (const Word& w : words) {
    if (strncmp(word, w.text, strlen(w.text)) == 0) {
      _BrowserConfig::m_nNullImgDisplay |= w.bits;
      return;
    }
  }
}

using KeyAction = void (*)(const char* value, const char* line);

// apply gets the text right after the key and also the whole line, because the number lists look
// for the line's last "=" themselves.
struct BrowserKey {
  const char* key;
  KeyAction apply;
};

// Indexed from 0, so entry 0 belongs to "f1=" and entry 7 to "f8=". The order must match the
// functionKey numbers in kBrowserKeys.
char* const kFunctionTexts[] = {_BrowserConfig::m_szFun1, _BrowserConfig::m_szFun2, _BrowserConfig::m_szFun3,
                                _BrowserConfig::m_szFun4, _BrowserConfig::m_szFun5, _BrowserConfig::m_szFun6,
                                _BrowserConfig::m_szFun7, _BrowserConfig::m_szFun8};

// KeyAction is a plain function pointer and cannot carry an index, so the index is a template
// argument and each key gets a function of its own.
template <int N>
void functionKey(const char* value, const char*) {
  quotedValue(value, kFunctionTexts[N]);
}

// readBrowserKey takes the first entry whose key occurs anywhere in the line, so order matters: a
// homepage address containing "f1=" is still read as the home page because "homepage=" stands
// earlier. A new key must not occur inside the lines of keys placed after it.
const BrowserKey kBrowserKeys[] = {
    {"coord=",
     [](const char*, const char* line) {
       long v[4];
       if (!fourNumbers(line, v)) return;
       _BrowserConfig::m_nBrowserPosX1 = v[0];
       _BrowserConfig::m_nBrowserPosY1 = v[1];
       _BrowserConfig::m_nBrowserPosX2 = v[2];
       _BrowserConfig::m_nBrowserPosY2 = v[3];
     }},
    {"coord_jsmsg=",
     [](const char*, const char* line) {
       long v[4];
       if (!fourNumbers(line, v)) return;
       _BrowserConfig::m_nHTMLMessageX1 = v[0];
       _BrowserConfig::m_nHTMLMessageY1 = v[1];
       _BrowserConfig::m_nHTMLMessageX2 = v[2];
       _BrowserConfig::m_nHTMLMessageY2 = v[3];
     }},
    {"homepage=", [](const char* v, const char*) { quotedValue(v, _BrowserConfig::m_szHomeURLStr); }},
    {"errorpage=", [](const char* v, const char*) { quotedValue(v, _BrowserConfig::m_szErrorPage); }},
    {"gif=", [](const char* v, const char*) { clearBitOnZero(v, kUIGif); }},
    {"nullimage=", [](const char* v, const char*) { nullImage(v); }},
    {"progressbar_height=",
     [](const char* v, const char*) {
       _BrowserConfig::m_nBrowserProgressBarHeight = clampLong(number(v), 0, kMaxBarHeight);
     }},
    {"progressbar=", [](const char* v, const char*) { clearBitOnZero(v, kUIProgressBar); }},
    {"statusbar=", [](const char* v, const char*) { clearBitOnZero(v, kUIStatusLine); }},
    {"drawfocus=", [](const char* v, const char*) { clearBitOnZero(v, kUIFocusMarks); }},
    {"focus_color=",
     [](const char* v, const char*) {
       // Needs "#" and at least six more characters, as in "#ff0000", since seven are handed to
       // the conversion. Anything shorter keeps the colour set so far.
       if (v[0] != '#' || strlen(v) < 7) return;
       _BrowserConfig::dwDefauleFocusColor = static_cast<uint32_t>(_HTMLCOLOR::colorString2Value(v, 7));
     }},
    {"focus_size=",
     [](const char* v, const char*) { _BrowserConfig::m_lFocusBorderSize = clampLong(number(v), 0, kMaxFocusSize); }},
    {"fontwidth=", [](const char*, const char* line) { twelveNumbers(line, _BrowserConfig::m_lFontWidth); }},
    {"fontheight=", [](const char*, const char* line) { twelveNumbers(line, _BrowserConfig::m_lFontHeight); }},
    {"urldlg_width=", [](const char* v, const char*) { _BrowserConfig::m_lUrldlgW = number(v); }},
    {"urldlg_hieght=", [](const char* v, const char*) { _BrowserConfig::m_lUrldlgH = number(v); }},
    {"urldlg_x=", [](const char* v, const char*) { _BrowserConfig::m_lUrldlgX = number(v); }},
    {"urldlg_y=", [](const char* v, const char*) { _BrowserConfig::m_lUrldlgY = number(v); }},
    {"urldlg_font_width=", [](const char* v, const char*) { _BrowserConfig::m_lUrldlgFont_W = number(v); }},
    {"urldlg_font_hieght=", [](const char* v, const char*) { _BrowserConfig::m_lUrldlgFont_H = number(v); }},
    {"f1=", functionKey<0>},
    {"f2=", functionKey<1>},
    {"f3=", functionKey<2>},
    {"f4=", functionKey<3>},
    {"f5=", functionKey<4>},
    {"f6=", functionKey<5>},
    {"f7=", functionKey<6>},
    {"f8=", functionKey<7>},
};

// After each file: the browser area within the screen, the address dialog
// within the browser area, its glyphs 1 to 255 pixels.
void clampAreas() {
  _BrowserConfig::m_nBrowserPosX1 = std::max(_BrowserConfig::m_nBrowserPosX1, 0L);
  _BrowserConfig::m_nBrowserPosY1 = std::max(_BrowserConfig::m_nBrowserPosY1, 0L);
  // Coordinates are inclusive, so the last one allowed is the metric less one: a metric of 720
  // allows up to 719.
  _BrowserConfig::m_nBrowserPosX2 = std::min(_BrowserConfig::m_nBrowserPosX2, long{zelWinSys_GetMetrics(2)} - 1);
  _BrowserConfig::m_nBrowserPosY2 = std::min(_BrowserConfig::m_nBrowserPosY2, long{zelWinSys_GetMetrics(3)} - 1);
  const long x1 = _BrowserConfig::m_nBrowserPosX1, y1 = _BrowserConfig::m_nBrowserPosY1;
  // If the right or bottom edge lies before the left or top one, the local copy is raised to it,
  // so the limits below are never reversed. The stored edges stay as they are.
  const long x2 = std::max(_BrowserConfig::m_nBrowserPosX2, x1), y2 = std::max(_BrowserConfig::m_nBrowserPosY2, y1);
  _BrowserConfig::m_lUrldlgX = clampLong(_BrowserConfig::m_lUrldlgX, x1, x2);
  _BrowserConfig::m_lUrldlgY = clampLong(_BrowserConfig::m_lUrldlgY, y1, y2);
  // The position has to be clamped before the size, whose limit depends on it. Both edges count,
  // hence the 1: with x2 = 719 and a dialog at 700, the width may be 20 at most. The limit cannot
  // fall below 1, as the position is at most x2.
  _BrowserConfig::m_lUrldlgW = clampLong(_BrowserConfig::m_lUrldlgW, 1, x2 - _BrowserConfig::m_lUrldlgX + 1);
  _BrowserConfig::m_lUrldlgH = clampLong(_BrowserConfig::m_lUrldlgH, 1, y2 - _BrowserConfig::m_lUrldlgY + 1);
  _BrowserConfig::m_lUrldlgFont_W = clampLong(_BrowserConfig::m_lUrldlgFont_W, 1, kMaxGlyph);
  _BrowserConfig::m_lUrldlgFont_H = clampLong(_BrowserConfig::m_lUrldlgFont_H, 1, kMaxGlyph);
}

// The list is made with its first entry, so a null pointer means that nothing was configured. The
// list owns the entry until deleteConfigList.
void appendName(_ObList*& list, const char* text, long n) {
  if (!list) list = new _ObList;
  list->addTail(new _BrNameString(text, n));
}

enum class Section { None, Browser, MediaPlayer, PluginExt, PluginKeyword, PluginProtocol, UserFolder };

// The name may stand anywhere in the line. An unknown header gives None, which makes the caller
// pass over the lines below it until a known header comes.
Section sectionOf(const char* line) {
  struct Header {
    const char* name;
    Section section;
  };
  static const Header headers[] = {{"[browser]", Section::Browser},
                                   {"[media player]", Section::MediaPlayer},
                                   {"[plugin_ext]", Section::PluginExt},
                                   {"[plugin_keyword]", Section::PluginKeyword},
                                   {"[plugin_protocol]", Section::PluginProtocol},
                                   {"[userfolder]", Section::UserFolder}};
  for (const Header& h : headers)
    if (strstr(line, h.name)) return h.section;
  return Section::None;
}

void readSectionLine(Section section, const char* line) {
  switch (section) {
    case Section::Browser:
      readBrowserKey(line);
      break;
    case Section::MediaPlayer:
      readMediaPlayerKey(line);
      break;
    case Section::PluginExt:
      readPluginLine(line, 0);
      break;
    case Section::PluginKeyword:
      readPluginLine(line, 1);
      break;
    case Section::PluginProtocol:
      readPluginLine(line, 2);
      break;
    case Section::UserFolder:
      readUserFolderKey(line);
      break;
    case Section::None:
      break;
  }
}

// The file name of a "filename=" line: from right after its opening quote
// to before the line's last quote.
std::string fileNameOf(const char* line) {
  // The line must contain "filename=", as the result is used unchecked; _BrowserConfig::read tests
  // for it first.
  const char* key = strstr(line, "filename=");
  const size_t len = strlen(key);
  // "filename=" has 9 characters and the quote is the tenth, so the name starts at key + 10. A
  // shorter rest holds no name.
  if (len < 10) return std::string();
  const char* start = key + 10;
  const char* last = strrchr(start, '"');
  // Without a closing quote the name runs to the end of the line, so the line end is stripped
  // below; otherwise fopen would get it as part of the name.
  std::string name = last ? std::string(start, last) : std::string(start);
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return name;
}

// A file that cannot be opened is only reported: the network settings stay as they are and reading
// goes on with the next file.
void readSetupFile(const std::string& name) {
  File f(fopen(name.c_str(), "r"));
  if (!f) {
    printf("init_SetupConfig::can not open %s\n", name.c_str());
    return;
  }
  printf("init_SetupConfig::open %s ok\n", name.c_str());
  char line[kPathLine];
  bool inTcpip = false;
  while (fgets(line, sizeof line, f.get())) {
    if (inTcpip && line[0] == ';') continue;
    // Any new header ends the section, but the same line is then tested below, so a second
    // "[tcpip]" header opens it again at once.
    if (inTcpip && line[0] == '[') inTcpip = false;
    if (!inTcpip) {
      inTcpip = strstr(line, "[tcpip]") != nullptr;
      continue;
    }
    readTcpipKey(line);
  }
}


}  // namespace

// One line sets at most one key. A line without a known key is ignored.
void readBrowserKey(const char* line) {
  for (const BrowserKey& k : kBrowserKeys) {
    const char* at = strstr(line, k.key);
    if (!at) continue;
    k.apply(at + strlen(k.key), line);
    return;
  }
}

void readMediaPlayerKey(const char* line) {
  if (const char* at = strstr(line, "ext=")) {
    // Takes the quoted texts pair by pair: ext="mp3","avi" appends mp3 and then avi. Further
    // "ext=" lines add to the same list. A quote without a partner ends the line, keeping what was
    // already added.
    for (const char* p = at + 4; (p = strchr(p, '"'));) {
      const char* close = strchr(p + 1, '"');
      if (!close) return;
      if (close > p + 1) appendName(_BrowserConfig::m_plsPginPlayer_filetype, p + 1, close - p - 1);
      p = close + 1;
    }
    return;
  }
  if (const char* at = strstr(line, "multicast=")) {
    const char* open = strchr(at + 10, '"');
    const char* close = open ? strchr(open + 1, '"') : nullptr;
    // An empty or unclosed text leaves the earlier one in place.
    if (!close || close == open + 1) return;
    const size_t n = static_cast<size_t>(close - open - 1);
    // Made with malloc because the text is released with free, both here and in
    // freeBrowserConfigLists.
    char* text = static_cast<char*>(malloc(n + 1));
    if (!text) return;
    memcpy(text, open + 1, n);
    text[n] = '\0';
    // The old text goes only once the new one is complete, so a failed allocation keeps the
    // earlier setting.
    free(_BrowserConfig::m_pszMulticast);
    _BrowserConfig::m_pszMulticast = text;
  }
}

void readUserFolderKey(const char* line) {
  const char* at = strstr(line, "folder=");
  if (!at) return;
  const char* first = strchr(line, '"');
  const char* last = strrchr(line, '"');
  // No quote at all, or a single one that is both first and last, changes nothing. An empty pair
  // of quotes does count and empties the folder.
  if (!first || last == first) return;
  const size_t n = static_cast<size_t>(last - first - 1);
  // A text that is too long is refused rather than cut, since a shortened path would name a
  // different folder.
  if (n >= kFolderLimit) return;
  memcpy(_BrowserConfig::m_szUserFolder, first + 1, n);
  _BrowserConfig::m_szUserFolder[n] = '\0';
}

// Reads "name"="value" followed by words, each led by a plus sign. The line "rm"="player" +a +b
// gives the name rm, the value player and the words a and b. Nothing is allocated until both name
// and value have been found and are not empty.
void readPluginLine(const char* line, int list) {
  _ObList** lists[] = {&_BrowserConfig::m_plsPginMedia_ext, &_BrowserConfig::m_plsPginMedia_key,
                       &_BrowserConfig::m_plsPginMedia_pro};
  if (list < 0 || list > 2) return;
  const char* nameStart = strchr(line, '"');
  if (!nameStart) return;
  const char* nameEnd = strchr(nameStart + 1, '"');
  if (!nameEnd || nameEnd == nameStart + 1) return;
  const char* eq = strchr(nameEnd + 1, '=');
  if (!eq) return;
  const char* valueStart = strchr(eq + 1, '"');
  if (!valueStart) return;
  const char* valueEnd = strchr(valueStart + 1, '"');
  if (!valueEnd || valueEnd == valueStart + 1) return;  // an empty value drops the entry, words included
  // Held by unique_ptr while it is filled and handed to the list by release() at the end. The
  // texts use new[] because the item's destructor uses delete[].
  auto item = std::make_unique<_PluginNameItem>();
  const size_t nameLen = static_cast<size_t>(nameEnd - nameStart - 1);
  item->m_pszName = new char[nameLen + 1];
  memcpy(item->m_pszName, nameStart + 1, nameLen);
  item->m_pszName[nameLen] = '\0';
  const size_t valueLen = static_cast<size_t>(valueEnd - valueStart - 1);
  item->m_pszValue = new char[valueLen + 1];
  memcpy(item->m_pszValue, valueStart + 1, valueLen);
  item->m_pszValue[valueLen] = '\0';
  for (const char* p = strchr(valueEnd + 1, '+'); p; p = strchr(p, '+')) {
    const char* word = p + 1;
    while (*word == ' ') ++word;
    // A word ends at a blank or the line end, not at a plus sign: "+a +b" gives two words, "+a+b"
    // the single word "a+b". The search goes on from the word's end, so each round moves forward.
    const char* end = word;
    while (*end && *end != ' ' && *end != '\n') ++end;
    if (end > word) item->addWord(word, end - word);
    p = end;
  }
  if (!*lists[list]) *lists[list] = new _ObList;
  (*lists[list])->addTail(item.release());
}

void readTcpipKey(const char* line) {
  struct TcpKey {
    const char* key;
    void (*set)(int);
  };
  static const TcpKey keys[] = {{"name2ip_retry=", zelNETWORK_Set_Name2IP_RetryCount},
                                {"connect_retry=", zelNETWORK_Set_TCPSYNCount},
                                {"rcvsnd_sec=", zelNETWORK_Set_RcvSndSec}};
  for (const TcpKey& k : keys) {
    const char* at = strstr(line, k.key);
    if (!at) continue;
    // Held within int before the cast, so that a huge number becomes INT_MAX instead of wrapping
    // to some other value.
    k.set(static_cast<int>(clampLong(number(at + strlen(k.key)), INT_MIN, INT_MAX)));
    return;
  }
}

int readBrowserConfigFile(const char* name) {
  // Zeroed first, so that a buffer left unfilled compares as something other than '2'.
  char boot[4] = {0};
  zelSetup_GetItem(kSetupBootProgram, boot, 2);
  if (boot[0] != '2') {
    // Done before the file is opened, so it holds even when opening fails. The 2 is the bit
    // startPage tests to begin with an empty document instead of the home page.
    _BrowserConfig::m_nUseHomeURL = 2;
    _BrowserConfig::m_nUIStatus |= kUIStartHidden;
  }
  File f(fopen(name, "r"));
  if (!f) {
    printf("pmconfig_read::can not open %s\n", name);
    return 0;
  }
  printf("pmconfig_read::open %s ok\n", name);
  char line[kConfigLine];
  Section section = Section::None;
  while (fgets(line, sizeof line, f.get())) {
    if (line[0] == ';') continue;
    // Inside a section only a "[" in the first column is taken for a header, so a value may
    // contain brackets. A header line is not searched for keys.
    if (section != Section::None && line[0] != '[') {
      readSectionLine(section, line);
      continue;
    }
    section = sectionOf(line);
  }
  // Waits for the end of the file because the keys may come in any order, and the dialog's limits
  // depend on the browser area.
  clampAreas();
  // Also after the last line, when "gif=" has had its say; repeated for each file read, so the
  // image code follows the current flag.
  _Image::setGifEnabled((_BrowserConfig::m_nUIStatus & kUIGif) != 0);
  return 1;
}

// The pointers are null afterwards, so a second call finds nothing to free, and a later read
// starts new lists.
void freeBrowserConfigLists() {
  deleteConfigList(_BrowserConfig::m_plsPginMedia_ext);
  deleteConfigList(_BrowserConfig::m_plsPginMedia_key);
  deleteConfigList(_BrowserConfig::m_plsPginMedia_pro);
  deleteConfigList(_BrowserConfig::m_plsPginPlayer_filetype);
  free(_BrowserConfig::m_pszMulticast);
  _BrowserConfig::m_pszMulticast = nullptr;
}

// Must run before read(): the files only clear or add bits in the status and null-image flags, so
// they need these starting values. The system font size serves as the dialog's glyph size unless a
// file sets its own.
void _BrowserConfig::init() {
  m_nUIStatus = 15;
  m_nNullImgDisplay = 0;
  m_nUseHomeURL = 0;
  int w = 0, h = 0;
  zelWinSys_GetSystemFontSize(&w, &h);
  m_lUrldlgFont_W = w;
  m_lUrldlgFont_H = h;
}

// Browser files are read in the order listed: a later one overwrites single values, while its list
// entries are added to those already there.
int _BrowserConfig::read() {
  File f(fopen("pmconfig_path.ini", "r"));
  if (!f) {
    puts("can not open pmconfig_path.ini");
    return readBrowserConfigFile("pmconfig.ini");
  }
  puts("open pmconfig_path.ini ok");
  enum class PathSection { None, Setup, PgManager } section = PathSection::None;
  char line[kPathLine];
  bool anyLine = false;
  int opened = 0;
  while (fgets(line, sizeof line, f.get())) {
    anyLine = true;
    if (section != PathSection::None && line[0] == ';') continue;
    // Outside a known section every line is tested as a header; inside one, only lines starting
    // with "[".
    if (section == PathSection::None || line[0] == '[') {
      section = strstr(line, "[setup]")       ? PathSection::Setup
                : strstr(line, "[pgmanager]") ? PathSection::PgManager
                                              : PathSection::None;
      continue;
    }
    // fileNameOf relies on this test.
    if (!strstr(line, "filename=")) continue;
    const std::string name = fileNameOf(line);
    if (section == PathSection::Setup)
      readSetupFile(name);
    else if (readBrowserConfigFile(name.c_str()))
      opened = 1;
  }
  // Setup files do not count as opened. If no browser file could be read, "pmconfig.ini" is tried
  // and its result returned; network settings taken from setup files remain in force.
  if (!anyLine || !opened) return readBrowserConfigFile("pmconfig.ini");
  return 1;
}
