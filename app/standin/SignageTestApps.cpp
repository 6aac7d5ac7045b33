/*
 * Sorts application kinds by their text: signageEntry gives the entry function of some,
 * signageAppWanted lets a setting hold one back, and runSignageTestApp runs a printing message
 * loop for the kind that signageAppName names.
 */
#include "app/standin/SignageTestApps.h"

#include <cstdio>
#include <cstring>

#include "signage/control/MangClient.h"
#include "signage/messages/AppMessage.h"
#include "signage/osd/VolumeApp.h"
#include "signage/sync/MediaSync.h"
#include "toolkit/device/Setup.h"

namespace {

void runClient() { mangclient(); }

void printMessage(int index, const char* kind, const tagMessage& m) {
  printf("testapp %d %s msg %d p1 %ld\n", index, kind, m.id, static_cast<long>(m.p1));
  fflush(stdout);
}

}  // namespace

zelAppEntry signageEntry(const std::string& kind) {
  if (kind == "mangclient") return runClient;
  if (kind == "signage_sync_media_files") return signage_sync_media_files;
  if (kind == "volume") return zelVolChannelAPP;
  return nullptr;
}

bool signageAppWanted(const std::string& kind) {
  if (kind != "signage_sync_media_files") return true;
  // Zeroed, so the text is ended for strcmp even if the call writes only the characters.
  char value[8] = {};
  return zelSetup_GetItem_ByString("auto_sync", 9, value, 1) && strcmp(value, "1") == 0;
}

std::string signageAppName(const std::string& kind) {
  return kind == "signage_player" ? kind : "";
}

bool runSignageTestApp(const std::string& kind, int index, zelHPORT port) {
  // An empty name marks a kind that is not run here, so signageAppName decides for both functions.
  if (signageAppName(kind).empty()) return false;
  tagMessage m;
  for (;;) {
    zelMsgPort_Get(port, &m);
    if (m.id == 0 && m.view == 0) continue;  // a released timer's leftover
    // Printed before the exit test, so the exit message shows up in the output too.
    printMessage(index, kind.c_str(), m);
    if (m.id == zelMSG_EXIT) break;
  }
  if (kind == "signage_player") g_nAdplay_MangClient_Loop = 0;
  return true;
}
