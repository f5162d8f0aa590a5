#pragma once

#include "commands/KeyCommand.h"

// "setkey -path N.attr": keys the attribute at the current frame, making its curve the first
// time. Without a usable path it keys the selection: selected point attributes, or else the
// "tx", "ty", "tz" of the Transform above each selected node.
class CmdSetKey : public KeyCommand {
public:
    static const int id = 68;
    static const String& staticTypeName();
    static Command* create();

    CmdSetKey();
    ~CmdSetKey() override;

    int typeId() const override;
    const String& typeName() const override;

    // Keys one Double plug at the current frame; false (with an "Error: " line, and nothing
    // changed) when it cannot.
    static bool setKey(Plug* plug);
    // Whether setKey can key the plug; writes the "Error: " line setKey would write.
    static bool canKey(Plug* plug);

protected:
    const char* announcement() const override;
    bool accepts(Plug* plug) const override;
    void applyTo(Plug* plug) const override;
};
