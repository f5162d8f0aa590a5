#pragma once

#include "commands/Parameter.h"

// "-name digits": a non-negative decimal number that fits 32 bits; no sign, no point.
class ParameterInt : public Parameter {
public:
    explicit ParameterInt(const String& name);
    ParameterInt(int defaultValue, const String& name);
    ~ParameterInt() override;

    bool parse(const String& args, String& message) override;
    int getInt() const override;
    String usageHint() const override;

private:
    int default_ = 0;
    int value_ = 0;
};
