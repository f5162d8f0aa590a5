#pragma once

// Help for the builds made with AddressSanitizer; does nothing in other builds.
class SanitizerSupport {
public:
    // The leak check at exit scans the globals of the libraries still loaded. Mesa's software
    // OpenGL driver is unloaded when the last context goes, and what its globals held would
    // then be reported as leaked; keeping the driver loaded for the life of the process keeps
    // the report to the program's own memory.
    static void keepOpenGLDriverLoaded();
};
