// What the names on a setup page reach: the settings row an input names, the
// secret rows and which inputs may show them, and the setup methods a button
// names in its onclick text.
#pragma once

#include "webbase/text/String.h"

// Input type codes of the setup rules.
enum : int { kSetupInputRadio = 4, kSetupInputPassword = 8, kSetupInputText = 9 };

// The settings row whose key is exactly the name (letter case included), the
// first of equal keys; -1 when none is. A prefix names no row: "p" is not
// "playername".
int br_setupRowOfName(const char* name, long n);
// The password and the pincode rows; the second "password" row lies behind
// the first and no name reaches it.
bool br_setupRowIsSecret(int row);
// Whether an input of the type may show and store the row: text and radio
// inputs every row but the secret ones, password inputs the secret ones only.
bool br_setupInputReachesRow(int type, int row);

enum class SetupMethod { kNone, kSaveNet, kUpdate, kSaveGroup, kSaveServer, kSaveVideo, kReset, kQuit };
// The method an onclick text names exactly ("save_net()", ...); kNone for
// any other text.
SetupMethod br_setupMethodOf(const String& onclick);
