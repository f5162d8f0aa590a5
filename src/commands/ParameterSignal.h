#pragma once

#include "commands/Parameter.h"

// A flag without value: true when "-name" is on the line. It never makes a command fail.
class ParameterSignal : public Parameter {
public:
    explicit ParameterSignal(const String& name);
    ~ParameterSignal() override;

    bool parse(const String& args, String& message) override;
    bool getSignal() const override;
    String usageHint() const override;

private:
    bool value_ = false;
};
