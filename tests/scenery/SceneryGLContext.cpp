// The GL test context of the scene tests, built into this test program as well.
#include "scene/GLTestContext.cpp"

// Mesa's software driver loses a little memory of the feedback-mode state of a context, as it
// does for selection mode in the editor; the leak check is not to report the driver's memory.
// The program's own leaks are still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }
