#pragma once

#include "commands/Command.h"

#include <cstddef>

// "load -file F": replaces the scene below the root by the one in F. The file is checked whole
// before anything is replaced, so a file that fails anywhere leaves the scene as it was.
class CmdLoad : public Command {
public:
    static const int id = 66;
    static const String& staticTypeName();
    static Command* create();

    CmdLoad();
    ~CmdLoad() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;

    // Longest file that "load" reads: far more than any scene holds. Only regular files are
    // read; anything else (a directory, a device, a FIFO) is refused without waiting on it.
    static const std::size_t maximumFileSize = std::size_t(1) << 30;

    // What "load -file" does, for a file name taken whole (it may hold blanks): true when
    // the scene was replaced.
    static bool loadFile(const String& file);
    // The same with the file's content in memory, file naming it for the window title.
    static bool loadText(const char* text, std::size_t size, const String& file);
};
