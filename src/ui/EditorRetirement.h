#pragma once

class QMainWindow;
class QWidget;

// What the editor windows share about going away. The program never deletes an editor window
// while it runs (closing one only hides it), but frees them all when the application quits.
// When a block closes a window because its plugs or nodes are going away, the window's
// contents, which point at those plugs and nodes, are silenced at once and freed soon after.
class EditorRetirement {
public:
    static void deleteAtQuit(QMainWindow* window);
    // Hides window for good: no signal of contents reaches a slot any more, and contents are
    // deleted once control is back in the event loop (the close may come from inside one of
    // their own handlers).
    static void retire(QMainWindow* window, QWidget* contents);
};
