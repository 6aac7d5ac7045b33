#include "layout/setup/SetupBridge.h"

#include "layout/forms/TagINPUT.h"

void br_initSetup() {}
void br_initMainURL() {}
int getSetupInputValue(_TagINPUT*) { return 0; }
void RunSetupMethod(intptr_t) {}
void _TagINPUT::runSetupDefaultValue() {}
