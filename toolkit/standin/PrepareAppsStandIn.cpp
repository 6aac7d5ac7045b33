// Stand-in for the applications' start-up until the signage applications exist.
#include "toolkit/UpperServices.h"

int zelShell_PrepareApps() { return 0; }
