/*
 * Ties the progress dialog and the window freeze to one object's lifetime: opening then freezing,
 * later warming up then closing, in the opposite order.
 */
#include "commands/WindowProgress.h"

#include "commands/UserInterface.h"

WindowProgress::WindowProgress(const String& label, const String& cancelText, int maximum) {
    UserInterface::showProgress(label, cancelText, maximum);
    UserInterface::freezeWindow();
}

WindowProgress::~WindowProgress() {
    UserInterface::warmupWindow();
    UserInterface::hideProgress();
}

bool WindowProgress::advance(int value) { return UserInterface::stepProgress(value); }
