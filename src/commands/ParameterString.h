#pragma once

#include "commands/Parameter.h"

// "-name word": one word taken as it is (it may begin with a dash). Absent, it stands for the
// path of the selIndex-th selected node when selIndex >= 1 and that many nodes are selected.
class ParameterString : public Parameter {
public:
    ParameterString(const String& name, int selIndex);
    ParameterString(const String& defaultValue, const String& name, int selIndex);
    ~ParameterString() override;

    bool parse(const String& args, String& message) override;
    String getString() const override;
    String usageHint() const override;

    int selIndex() const { return selIndex_; }

private:
    bool takeSelectedPath();

    String default_;
    String value_;
    int selIndex_;
};
