#pragma once

// A window opened on a node (the attribute and curve editors of the user interface). The core
// only needs to close such windows when the plugs they show go away, so it knows this much.
class EditorWindow {
public:
    virtual ~EditorWindow() = default;
    // Hides the window; it is not destroyed. (Named apart from QWidget::close, which the UI
    // implementation calls.)
    virtual void closeWindow() = 0;
};
