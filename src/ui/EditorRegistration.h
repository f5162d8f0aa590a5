#pragma once

#include <vector>

class DataBlock;
class EditorWindow;

// The blocks an editor window has registered with. The window leaves every one of them at once
// when any of them closes it (its plugs or nodes are going away) and when it is destroyed, so no
// block is ever left holding a window that is gone, nor a window a block that is gone.
class EditorRegistration {
public:
    explicit EditorRegistration(EditorWindow* window);
    ~EditorRegistration();
    EditorRegistration(const EditorRegistration&) = delete;
    EditorRegistration& operator=(const EditorRegistration&) = delete;

    // Registers the window with block, once however often it is asked.
    void add(DataBlock* block);
    // Unregisters the window from every block it joined.
    void releaseAll();
    bool isRegistered() const { return !blocks_.empty(); }

private:
    EditorWindow* window_;
    std::vector<DataBlock*> blocks_;
};
