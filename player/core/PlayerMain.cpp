/*
 * Turns the option words of one job into the shared appControlInfo record and runs the playback
 * they describe. tvHostApp_qjnbox first resets the fields of the previous job, because an option
 * that is absent leaves its field as it was. tvHostApp_readOptions then fills them in and settles
 * the stream type, the window is applied, and tvHostApp_commandLoop blocks until the playback
 * ends. While it runs, the loop calls back into the channel functions at the end, which check the
 * stream type before they ask the IP engine to switch.
 */
#include "player/core/PlayerMain.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/BoxRoot.h"
#include "player/core/ChannelTable.h"
#include "player/core/IpEngineCalls.h"
#include "player/core/OsdCalls.h"
#include "player/display/GfxOutput.h"
#include "player/display/Sound.h"
#include "player/net/NxpSocket.h"
#include "player/state/AppControlInfo.h"

namespace {

int g_errorNo = 0;

constexpr const char* kUsage =
    "Usage : %s [-h]\n        [-multicast_url <ip address>] [-port <port number>]\n        [-filename "
    "<filename>]\n        [-window < x y w h >]\n        [-rtp_url <ip address>] [-port <port number>]\n        "
    "[-rtp_tcp_url <ip address>] [-port <port number>]\n        [-mms_url <ip address>]\n        [-channel] "
    "<number>]\n        [-mac] <number>] \n        [-pincode] <number>] \n        [-id] <name>] \n        "
    "[-password] <name>] \n        [-seekfile <filename>]\n";

// Copies at most the field's characters (fields that the options cut).
template <size_t N>
void copyCut(char (&field)[N], const char* value) {
  snprintf(field, N, "%s", value);
}

// Copies a value whole, or refuses it (false) with a message.
template <size_t N>
bool copyWhole(char (&field)[N], const char* value, const char* option) {
  // The terminating NUL needs a place too, so a field of N holds N - 1 characters. A refused value
  // leaves the field unchanged.
  const size_t len = strlen(value);
  if (len >= N) {
    printf("Warning : %s value of %zu characters is longer than %zu: refused\n", option, len, N - 1);
    return false;
  }
  memcpy(field, value, len + 1);
  return true;
}

// Splits the multicast address into its four numbers. It works on a copy because each dot is
// overwritten with a NUL; 16 bytes hold the longest dotted IPv4 address. Missing parts become 0:
// "239.1" gives 239, 1, 0, 0.
void readGroupOctets() {
  char text[16];
  copyCut(text, appControlInfo.ipInfo.multicastUrl);
  char* part = text;
  for (int i = 0; i < 4; ++i) {
    char* dot = part ? strchr(part, '.') : nullptr;
    if (dot) *dot = '\0';
    appControlInfo.ipInfo.groupOctets[i] = part ? static_cast<int32_t>(strtol(part, nullptr, 10)) : 0;
    printf("value[%d]=[%d]\n", i, appControlInfo.ipInfo.groupOctets[i]);
    part = dot ? dot + 1 : nullptr;
  }
}

// Stores the server address and a provisional stream type. A "-filename" may still change that
// type once all the options have been read.
void urlOption(const char* value, int type) {
  copyCut(appControlInfo.ipInfo.multicastUrl, value);
  printf("appControlInfo.ipInfo.multicastUrl =%s \n", appControlInfo.ipInfo.multicastUrl);
  appControlInfo.streamType = type;
}

// Tells which stream types can switch channels. Type 11 counts only when the caller allows it:
// menuApp_channelChange does, while the up and down keys do not.
bool isIpStreamWithChannels(int type, bool withRtsp) {
  switch (type) {
    case 2: case 3: case 6: case 8: case 9: case 10: return true;
    case 11: return withRtsp;
    default: return false;
  }
}

}  // namespace

int tvHostApp_get_errorno() { return g_errorNo; }
void tvHostApp_set_errorno(int value) { g_errorNo = value; }

void tvHostApp_set_buffering_osd(int value) {
  appControlInfo.bufferingOsdEnabled = value;
  printf("tvHostApp_set_buffering_osd %d\n", value);
}

// Returns 1 for anything that stat finds except a directory, so a folder is never taken for a
// playable file.
int tvHostApp_fileExists(const char* path) {
  if (!path || !*path) return 0;
  struct stat st {};
  if (stat(platform::resolvePath(path).c_str(), &st) != 0) {
    printf("Error calling stat on file %s: errno %d(%s)\n", path, errno, strerror(errno));
    return 0;
  }
  return S_ISDIR(st.st_mode) ? 0 : 1;
}

// A failed stat gives 0, the same as an empty file, so a caller cannot tell the two apart by the
// result.
int64_t tvHostApp_fileSize(const char* path) {
  struct stat st {};
  if (!path || stat(platform::resolvePath(path).c_str(), &st) != 0) {
    printf("Error calling stat on file %s: errno %d(%s)\n", path ? path : "", errno, strerror(errno));
    return 0;
  }
  return static_cast<int64_t>(st.st_size);
}

// Walks the words from argv[1] on, normally two at a time: the option and its value. Only "-h"
// returns false; a bad or missing value prints a warning and reading goes on. When an option is
// repeated, the later one overwrites the earlier.
bool tvHostApp_readOptions(int argc, char** argv) {
  IpInfo& ip = appControlInfo.ipInfo;
  bool haveFilename = false;
  const char* program = argc > 0 ? argv[0] : "";
  int i = 1;
  while (i < argc) {
    const char* opt = argv[i];
    const bool hasValue = i + 1 < argc;
    const char* value = hasValue ? argv[i + 1] : "";
    // True when the option is the last word and so has no value. The next word is otherwise taken
    // as the value, whatever it looks like.
    auto missing = [&](const char* warning) {
      if (!hasValue && warning) printf("%s\n", warning);
      return !hasValue;
    };
    if (strcmp(opt, "-h") == 0) {
      printf(kUsage, program);
      return false;
    }
    if (strcmp(opt, "-filename") == 0) {
      if (!missing(nullptr) && copyWhole(appControlInfo.filename, value, "-filename")) {
        printf("-filename is %s\n", appControlInfo.filename);
        haveFilename = true;
      }
    } else if (strcmp(opt, "-window") == 0) {
      // Four more words must follow: with "-window" at index 1, the last number is argv[5] and
      // argc has to be at least 6.
      if (i + 4 >= argc) {
        printf("Warning : Invalid -window arguments, must specify x & y & w & h\n");
      } else {
        int32_t* fields[] = {&appControlInfo.videoWindow.x, &appControlInfo.videoWindow.y,
                             &appControlInfo.videoWindow.width, &appControlInfo.videoWindow.height};
        // Base 0 lets a number be written in decimal, hexadecimal or octal, so "0x10" is 16. A
        // word that is empty or has trailing characters stops the reading.
        for (int f = 0; f < 4; ++f) {
          char* end = nullptr;
          *fields[f] = static_cast<int32_t>(strtol(argv[i + 1 + f], &end, 0));
          if (*argv[i + 1 + f] == '\0' || *end != '\0') {
            printf("Warning : Invalid -window arguments, must specify 4 integers\n");
            break;
          }
        }
        const VideoWindow& w = appControlInfo.videoWindow;
        printf("window is %ld,%ld,%ld,%ld\n", static_cast<long>(w.x), static_cast<long>(w.y),
               static_cast<long>(w.width), static_cast<long>(w.height));
        // Steps over the option and its four numbers, and `continue` skips the usual step of two.
        i += 5;
        continue;
      }
    } else if (strcmp(opt, "-channel") == 0) {
      if (!missing("Warning : Missing channelparameter")) ip.channelNumber = static_cast<int32_t>(strtol(value, nullptr, 10));
    } else if (strcmp(opt, "-mac") == 0) {
      if (!missing("Warning : Missing mac")) {
        copyCut(ip.mac, value);
        printf("mac=%s \n", ip.mac);
      }
    } else if (strcmp(opt, "-id") == 0) {
      if (!missing("Warning : Missing id")) {
        copyCut(ip.id, value);
        printf("id=%s \n", ip.id);
      }
    } else if (strcmp(opt, "-password") == 0) {
      if (!missing("Warning : Missing password")) {
        copyCut(ip.password, value);
        printf("password=*** \n");
      }
    } else if (strcmp(opt, "-mms_url") == 0) {
      if (!missing("Warning : Missing mms url address")) urlOption(value, 5);
    } else if (strcmp(opt, "-rtp_url") == 0) {
      if (!missing("Warning : Missing rtp url address")) urlOption(value, 3);
    } else if (strcmp(opt, "-rtp_udp_url") == 0) {
      if (!missing("Warning : Missing rtp udp url address")) urlOption(value, 9);
    } else if (strcmp(opt, "-rtp_tcp_url") == 0) {
      if (!missing("Warning : Missing rtp url address")) urlOption(value, 6);
    } else if (strcmp(opt, "-http_url") == 0) {
      // The host name is taken whole or not at all, since a shortened name would be looked up as a
      // different host.
      if (!missing("Warning : Missing http url address") && copyWhole(ip.httpHost, value, "-http_url")) {
        ip.multicastUrl[0] = '\0';
        unsigned char b[4] = {};
        if (zel_nxp_Name2ip(b, ip.httpHost) != 1) memset(b, 0, sizeof b);
        snprintf(ip.multicastUrl, sizeof ip.multicastUrl, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
        printf("appControlInfo.ipInfo.multicastUrl by HTTP=%s \n", ip.multicastUrl);
        appControlInfo.streamType = 8;
      }
    } else if (strcmp(opt, "-http_list") == 0) {
      if (!missing("Warning : Missing channelparameter")) {
        ip.channelNumber = static_cast<int32_t>(strtol(value, nullptr, 10));
        // The stream type comes from the chosen row through listStreamType, where 0 means none. It
        // is set back to 0 once used, so a later option cannot pick it up again.
        if (ip_getHTTPChannelList_Item(ip.channelNumber) && appControlInfo.listStreamType != 0) {
          appControlInfo.streamType = appControlInfo.listStreamType;
          ip.repeat = 1;
          appControlInfo.listStreamType = 0;
        }
      }
    } else if (strcmp(opt, "-http_packsize") == 0) {
      if (!missing("Warning : Missing http_packsize")) {
        ip.packSize = static_cast<int32_t>(strtol(value, nullptr, 10));
        // A size of zero or less, or text without digits, falls back to the same 1316 that
        // tvHostApp_qjnbox sets before the options are read.
        if (ip.packSize <= 0) ip.packSize = 1316;
      }
    } else if (strcmp(opt, "-sound") == 0) {
      if (!missing(nullptr)) {
        appControlInfo.soundInfo.volume = static_cast<int32_t>(strtol(value, nullptr, 10));
        sound_setVolume(appControlInfo.soundInfo.volume);
      }
    } else if (strcmp(opt, "-multicast_url") == 0) {
      if (!missing("Warning : Missing multicast url address")) {
        ip.multicastUrl[0] = '\0';
        appControlInfo.streamType = 2;
        copyCut(ip.multicastUrl, value);
        printf("base channel Multicasting IP is [%s]\n", ip.multicastUrl);
        readGroupOctets();
        printf("appControlInfo.ipInfo.multicastUrl = %s\n", ip.multicastUrl);
      }
    } else if (strcmp(opt, "-port") == 0) {
      if (!missing("Warning : Missing multicast port parameter")) {
        const long port = strtol(value, nullptr, 10);
        // Ports outside 0 to 65535 are stored as 0, so an earlier valid port does not stay in
        // force.
        if (port < 0 || port > 65535) {
          printf("Warning : Invalid port range\n");
          ip.port = 0;
        } else {
          ip.port = static_cast<int32_t>(port);
        }
      }
    } else if (strcmp(opt, "-seekfile") == 0) {
      if (!missing("Warning : Missing seek filename")) {
        // A seek file that is already open is closed first, or its handle would be lost when the
        // pointer is overwritten.
        if (appControlInfo.seekFile) fclose(appControlInfo.seekFile);
        appControlInfo.seekFile = fopen(platform::resolvePath(value).c_str(), "r");
        if (!appControlInfo.seekFile) printf("Warning : Unable to open seek file %s\n", value);
      }
    } else {
      printf("Info : Unrecognised option ('%s') for %s - passing onto DirectFB.\n", opt, program);
      // Only the unknown word itself is skipped, as it is not known whether it has a value; the
      // next word is read as an option.
      i += 1;
      continue;
    }
    i += 2;
  }

  // The type is settled after all the words are read, so "-filename" may stand before or after the
  // URL. With a file name, 3 becomes 4, 6 becomes 7 and 0 becomes 1, the local file. Without one,
  // 5 drops to 0, which tvHostApp_commandLoop refuses, and types 6 and 8 are marked to repeat.
  SharedWord<int32_t>& type = appControlInfo.streamType;
  if (haveFilename) {
    if (type == 3) type = 4;
    else if (type == 6) type = 7;
    else if (type == 0) type = 1;
    else if (type == 8) ip.repeat = 1;
  } else {
    if (type == 5) type = 0;
    else if (type == 6 || type == 8) ip.repeat = 1;
  }
  if (type == 2) {
    // Passes the distance from the base channel: with base 1, channel 5 gives 4.
    change_multicasting_ip(ip.multicastUrl, ip.channelNumber - ip.baseChannel);
    printf("appControlInfo.ipInfo.multicastUrl = %s\n ", ip.multicastUrl);
  }
  return true;
}

// Runs one job from reset to cleanup on the calling thread and returns 1 if its playback started,
// else 0. `list` is kept in the shared record while the job runs, so it must stay valid until this
// returns.
int tvHostApp_qjnbox(int argc, char** argv, int64_t startPos, int playLog, HTTPChannelList* list) {
  printf("run tvHostApp_qjnbox main\n");
  appControlInfo.videoWindow = VideoWindow{};
  appControlInfo.osdMessageShown = 0;
  // A mute does not carry over into the next job: the flag is cleared and the stored volume set
  // again.
  if (appControlInfo.soundInfo.muted) {
    appControlInfo.soundInfo.muted = 0;
    sound_setVolume(appControlInfo.soundInfo.volume);
  }
  IpInfo& ip = appControlInfo.ipInfo;
  ip.channelList = list;
  ip.repeat = 0;
  appControlInfo.filename[0] = '\0';
  ip.multicastUrl[0] = '\0';
  // A job gives its login words anew: one without them (a link the box
  // does not trust) must not send the last job's.
  ip.mac[0] = '\0';
  ip.id[0] = '\0';
  ip.password[0] = '\0';
  appControlInfo.streamType = 0;
  appControlInfo.listStreamType = 0;
  ip.resyncOnError = 0;
  ip.packSize = 1316;
  ip.baseChannel = 1;

  if (!tvHostApp_readOptions(argc, argv)) {
    // "-h": the usage text ends the process, as the player's own program did.
    fflush(stdout);
    exit(0);
  }
  // Comes after the options, because "-window" has only now filled in the window; without it the
  // window is still the default set above.
  tvHostApp_setSize();
  const bool started = tvHostApp_commandLoop(playLog, startPos);

  // The cleanup also runs when nothing started, since a failed start may have drawn on the screen.
  ip_freeMenu();
  if (appControlInfo.osdMessageShown == 1) {
    appControlInfo.osdMessageShown = 0;
    _zel_osd_clearnMessage();
  }
  _zel_osd_clearall();
  fflush(stdout);
  return started ? 1 : 0;
}

// Switches to a channel by number. Returns 8 when no stream is active and 10 when the stream type
// has no channels. A number above the channel count is reported and ignored, and gives 0 just as a
// switch does.
int menuApp_channelChange(int channel) {
  printf("call menuApp_channelChange\n");
  if (!appControlInfo.ipInfo.active) return 8;
  if (!isIpStreamWithChannels(appControlInfo.streamType, true)) return 10;
  printf("channel is %d\n", channel);
  if (channel > ip_getMaxChannelCount()) {
    printf("Currently only channel 1-%d are supported!\n", 999);
    return 0;
  }
  ip_multicastChannelChange(channel);
  return 0;
}

// Goes to the next channel and wraps after the last: with 20 channels, 20 is followed by 1. The
// results 8 and 10 mean the same as in menuApp_channelChange.
int menuApp_channelUp() {
  if (!appControlInfo.ipInfo.active) return 8;
  if (!isIpStreamWithChannels(appControlInfo.streamType, false)) return 10;
  int next = ip_getMulticastChannelNumber() + 1;
  if (next > ip_getMaxChannelCount()) next = 1;
  ip_multicastChannelChange(next);
  return 0;
}

// The mirror of menuApp_channelUp: below channel 1 it wraps to the highest, so with 20 channels, 1
// is followed by 20.
int menuApp_channelDown() {
  if (!appControlInfo.ipInfo.active) return 8;
  if (!isIpStreamWithChannels(appControlInfo.streamType, false)) return 10;
  int prev = ip_getMulticastChannelNumber() - 1;
  if (prev < 1) prev = ip_getMaxChannelCount();
  ip_multicastChannelChange(prev);
  return 0;
}
