#pragma once

#include "commands/Command.h"

class Plug;

// The commands that work on the keys of attributes at the current frame: "-path N.attr" names
// the attributes; without a usable path they work on the selection (selected point attributes,
// or else the "tx", "ty", "tz" of the Transform above each selected node).
class KeyCommand : public Command {
public:
    KeyCommand();
    ~KeyCommand() override;

    DagNode* run(const String& args) override;

protected:
    // The words written before the path when the path names the attributes.
    virtual const char* announcement() const = 0;
    // Whether applyTo can work on plug; writes the "Error: " line otherwise. Every attribute
    // is asked before any is changed, so a refused one leaves the scene as it was.
    virtual bool accepts(Plug* plug) const = 0;
    virtual void applyTo(Plug* plug) const = 0;
};
