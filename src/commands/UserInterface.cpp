/*
 * Keeps one process-wide pointer to the installed window implementation and forwards each static
 * call to it, doing nothing, or answering a neutral value, while none is installed. The pointer is
 * not owned: install replaces it, and a destroyed implementation clears it only while it is still
 * the installed one, so destroying a replaced implementation leaves its successor in place.
 */
#include "commands/UserInterface.h"

namespace {
UserInterface* installedInterface = nullptr;
}

UserInterface::~UserInterface() {
    if (installedInterface == this) installedInterface = nullptr;
}

UserInterface* UserInterface::current() { return installedInterface; }

void UserInterface::install(UserInterface* ui) { installedInterface = ui; }

void UserInterface::showTitle(const String& text) {
    if (installedInterface) installedInterface->setWindowTitle(text);
}

void UserInterface::refreshFromClock() {
    if (installedInterface) installedInterface->updateFromClock();
}

void UserInterface::editAttributes(DagNode* node) {
    if (installedInterface) installedInterface->openAttributeEditor(node);
}

void UserInterface::editCurves(DagNode* node) {
    if (installedInterface) installedInterface->openCurveEditor(node);
}

String UserInterface::chooseSaveFile(const String& caption, const String& filter) {
    if (installedInterface) return installedInterface->askSaveFileName(caption, filter);
    // No window answers the empty text, the same answer a cancelled dialog gives, so a caller
    // takes it as a cancel.
    return String("");
}

void UserInterface::freezeWindow() {
    if (installedInterface) installedInterface->freeze();
}

void UserInterface::warmupWindow() {
    if (installedInterface) installedInterface->warmup();
}

bool UserInterface::windowFrozen() { return installedInterface && installedInterface->isFrozen(); }

void UserInterface::showProgress(const String& label, const String& cancelText, int maximum) {
    if (installedInterface) installedInterface->openProgress(label, cancelText, maximum);
}

bool UserInterface::stepProgress(int value) {
    // No window counts as never cancelled, so a loop driven by this answer runs to its end.
    return installedInterface == nullptr || installedInterface->advanceProgress(value);
}

void UserInterface::hideProgress() {
    if (installedInterface) installedInterface->closeProgress();
}

void UserInterface::sceneChanged() {
    if (installedInterface) installedInterface->showScene();
}
