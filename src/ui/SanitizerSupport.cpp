#include "ui/SanitizerSupport.h"

// GCC says so with __SANITIZE_ADDRESS__, clang (before version 17) only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define CIRROVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CIRROVANE_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(CIRROVANE_ADDRESS_SANITIZER)
#include <dlfcn.h>
#endif

void SanitizerSupport::keepOpenGLDriverLoaded() {
#if defined(CIRROVANE_ADDRESS_SANITIZER)
    static const char* const drivers[] = {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                                          "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
                                          "/usr/lib64/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"};
    for (const char* driver : drivers)
        if (dlopen(driver, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) != nullptr) return;
#endif
}

const char* SanitizerSupport::leakSuppressions() { return "leak:libdbus-1.so\nleak:swrast_dri.so\n"; }

// Read by the leak check of the sanitizer builds, in the editor and in its tests alike (this
// file is part of both, since both keep the driver loaded); unused in other builds.
extern "C" const char* __lsan_default_suppressions() { return SanitizerSupport::leakSuppressions(); }
