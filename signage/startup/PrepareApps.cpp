/*
 * Starts the box's applications: the network loader, the client, the signage player, the browser,
 * the media sync and the volume application. Two setup rows decide whether the browser and the
 * sync are started. If QJNBOX_TEST_APPS is set and a starter is registered, that starter runs
 * instead and its result is returned.
 */
#include "signage/startup/PrepareApps.h"

#include <atomic>
#include <cstdlib>

#include "signage/control/MangClient.h"
#include "signage/osd/VolumeApp.h"
#include "signage/playerapp/SignagePlayer.h"
#include "signage/sync/MediaSync.h"
#include "toolkit/UpperServices.h"
#include "toolkit/core/Message.h"
#include "toolkit/device/Setup.h"
#include "webbase/net/Loader.h"

namespace {

constexpr int kBootProgramRow = 12;
constexpr int kAutoSyncRow = 20;

std::atomic<TestAppsStarter> g_testAppsStarter{nullptr};

// Only the first character of these settings counts.
char firstCharacter(int row) {
  // Zeroed, so a setting that writes nothing gives 0, which is neither '3' nor '1': the browser is
  // started and the sync is not.
  char value[2] = {};
  zelSetup_GetItem(row, value, 1);
  return value[0];
}

void startClient() { mangclient(); }

}  // namespace

// Takes effect only if called before zelShell_PrepareApps reads it.
void zelShell_SetTestAppsStarter(TestAppsStarter starter) { g_testAppsStarter = starter; }

int zelShell_PrepareBoxApps() {
  zelShell_AutoStart(zelAppNetworkLoader, 0, 0, 0, 0);
  zelShell_AutoStart(startClient, 0, 0, 0, 0);
  const char bootProgram = firstCharacter(kBootProgramRow);
  zelShell_AutoStart(main_signage_player, 0, 0, 0, 0);
  // Without the browser's registration no message can reach it, so a
  // "3" box never hands anything over.
  if (bootProgram != '3') zelShell_ManualStartWithName(QTW, 0, 0, 0, 0, "QTW");
  if (firstCharacter(kAutoSyncRow) == '1') zelShell_AutoStart(signage_sync_media_files, 0, 0, 0, 0);
  return zelShell_AutoStart(zelVolChannelAPP, 0, 0, 0, 0);
}

int zelShell_PrepareApps() {
  const char* list = getenv("QJNBOX_TEST_APPS");
  const TestAppsStarter starter = g_testAppsStarter.load();
  if (list && starter) return starter(list);
  return zelShell_PrepareBoxApps();
}
