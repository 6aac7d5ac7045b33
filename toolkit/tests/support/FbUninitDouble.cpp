// Recording double of the media layer's platform end.
#include "toolkit/UpperServices.h"
#include "toolkit/tests/support/UpperServicesDouble.h"

void nxp_fb_uninit() { testdouble::upperCalls().push_back("nxp_fb_uninit"); }
