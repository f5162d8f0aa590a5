/*
 * Records whether its flag appears; parsing always succeeds, leaves the message alone and sets the
 * value anew each time.
 */
#include "commands/ParameterSignal.h"

ParameterSignal::ParameterSignal(const String& name) : Parameter(name, false) {}

ParameterSignal::~ParameterSignal() = default;

bool ParameterSignal::parse(const String& args, String&) {
    value_ = findFlag(tokenize(args)) >= 0;
    return true;
}

bool ParameterSignal::getSignal() const { return value_; }

String ParameterSignal::usageHint() const { return String(""); }
