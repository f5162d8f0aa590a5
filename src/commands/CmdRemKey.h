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

    // Removes the key at the current frame from a Double plug's curve.
    static bool removeKey(Plug* plug);

protected:
    const char* announcement() const override;
    void applyTo(Plug* plug) const override;
};
