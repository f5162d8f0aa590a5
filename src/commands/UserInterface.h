#pragma once

#include "math/String.h"

class DagNode;

// The few services of the windows that the core calls back into. The start-up installs the
// main window's implementation; without one (tests, batch use) every call is a no-op, so the
// core never depends on a window being present.
class UserInterface {
public:
    virtual ~UserInterface();

    // The installed implementation, or null when there is no window.
    static UserInterface* current();
    // Installs (or, with null, removes) the implementation; the caller keeps ownership.
    static void install(UserInterface* ui);

    // The main window's title becomes "Cirrovane 4.17a" followed by a blank and text.
    virtual void setWindowTitle(const String& text) = 0;
    // The playback bar reloads its start and end frames from ":Clock0".
    virtual void updateFromClock() = 0;
    virtual void openAttributeEditor(DagNode* node) = 0;
    virtual void openCurveEditor(DagNode* node) = 0;
    // Asks the user for a file to write; the empty text when the user cancels.
    virtual String askSaveFileName(const String& caption, const String& filter) = 0;
    // A long computation keeps the window from redrawing the scene meanwhile (freeze) and
    // lets it go on afterwards (warmup). Windows that have nothing to freeze keep these.
    virtual void freeze() {}
    virtual void warmup() {}
    virtual bool isFrozen() const { return false; }
    // A progress dialog over the main window, with a label, a cancel button of that text and a
    // range 0 .. maximum; advancing it sets its value and lets the window handle pending events,
    // and answers false once the user has cancelled. Without a window there is nothing to show
    // and nothing is ever cancelled.
    virtual void openProgress(const String& label, const String& cancelText, int maximum) {}
    virtual bool advanceProgress(int value) { return true; }
    virtual void closeProgress() {}
    // The scene has changed (a command line ran, a scene file was read, an editor wrote a
    // value): the windows show it as it now is. Called in the middle of a simulation step too
    // (the simulation runs command lines), so an implementation only reads the scene and asks
    // for a redraw.
    virtual void showScene() {}

    // Forwarders that do nothing when no implementation is installed.
    static void showTitle(const String& text);
    static void refreshFromClock();
    static void editAttributes(DagNode* node);
    static void editCurves(DagNode* node);
    static String chooseSaveFile(const String& caption, const String& filter);
    static void freezeWindow();
    static void warmupWindow();
    static bool windowFrozen();
    static void showProgress(const String& label, const String& cancelText, int maximum);
    static bool stepProgress(int value);
    static void hideProgress();
    static void sceneChanged();
};
