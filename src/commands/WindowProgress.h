#pragma once

#include "math/String.h"

// A long computation inside the one thread: while it lives the main window is frozen (the
// playback timer steps nothing) and a progress dialog that the user may cancel is shown; both
// end on every way out, cancelled or not.
class WindowProgress {
public:
    WindowProgress(const String& label, const String& cancelText, int maximum);
    ~WindowProgress();
    WindowProgress(const WindowProgress&) = delete;
    WindowProgress& operator=(const WindowProgress&) = delete;

    // Shows the value and lets the window handle pending events; false once cancelled.
    bool advance(int value);
};
