// The setup-page bridge: setup forms' inputs read and write the box
// settings, their buttons run the setup methods.
#pragma once

#include <cstdint>

class _TagINPUT;

// A snapshot of the stored network settings, split into octet texts; taken
// when a setup form is parsed and by "reset()".
void br_initSetup();
// Called once by the browser when it starts; does nothing.
void br_initMainURL();
// Applies one input's value while a setup form is submitted.
int getSetupInputValue(_TagINPUT* input);
// The pressed setup button (a _TagINPUT) runs the method its onclick names.
void RunSetupMethod(intptr_t input);
