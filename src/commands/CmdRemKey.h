#pragma once

#include "commands/KeyCommand.h"

// "remkey -path N.attr": removes the key at the current frame from the attribute's curve; without a
// usable path it works on the selection as "setkey" does.
class CmdRemKey : public KeyCommand {
public:
    static const int id = 69;
    static const String& staticTypeName();
    static Command* create();

    CmdRemKey();
    ~CmdRemKey() override;

    int typeId() const override;
    const String& typeName() const override;

    // Removes the key at the current frame from a Double plug's curve; false (with an "Error: "
    // line, and nothing changed) when the plug is not one whose keys can be removed.
    static bool removeKey(Plug* plug);
    // Whether removeKey can work on the plug; writes the "Error: " line removeKey would write.
    static bool canRemoveKey(Plug* plug);

protected:
    const char* announcement() const override;
    bool accepts(Plug* plug) const override;
    void applyTo(Plug* plug) const override;
};
