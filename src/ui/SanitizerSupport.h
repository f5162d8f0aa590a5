#pragma once

// Help for the builds made with AddressSanitizer; does nothing in other builds.
class SanitizerSupport {
public:
    // The leak check at exit scans the globals of the libraries still loaded. Mesa's software
    // OpenGL driver is unloaded when the last context goes, and what its globals held would
    // then be reported as leaked; keeping the driver loaded for the life of the process keeps
    // the report to the program's own memory.
    static void keepOpenGLDriverLoaded();

    // Memory that libraries outside the program keep for the life of the process or lose on
    // their own, which the leak check at exit is not to report: the desktop bus library's
    // buffer, and what Mesa's software driver loses of the selection-mode state of a context
    // that did picking (the driver must still be loaded at exit for its frames to be known by
    // name, which keepOpenGLDriverLoaded sees to). The program's own leaks are still reported.
    static const char* leakSuppressions();
};
