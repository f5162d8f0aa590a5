/*
 * An integer parameter: when its flag is present, the value comes from the word after it and never
 * from the default; only an absent flag uses the default or reports the parameter as missing.
 */
#include "commands/ParameterInt.h"

#include "commands/CommandNumber.h"

ParameterInt::ParameterInt(const String& name) : Parameter(name, false) {}

ParameterInt::ParameterInt(int defaultValue, const String& name)
    : Parameter(name, true), default_(defaultValue) {}

ParameterInt::~ParameterInt() = default;

bool ParameterInt::parse(const String& args, String& message) {
    const Tokens tokens = tokenize(args);
    const int flag = findFlag(tokens);
    if (flag >= 0) {
        // An unusable value fails without a message: the report shows the usage alone.
        const std::size_t valueAt = static_cast<std::size_t>(flag) + 1;
        // A flag last on the line, or a word that digitsToInt rejects, fails.
        return valueAt < tokens.size() && CommandNumber::digitsToInt(tokens[valueAt], value_);
    }
    if (hasDefault()) {
        value_ = default_;
        return true;
    }
    reportMissing(message);
    return false;
}

int ParameterInt::getInt() const { return value_; }

String ParameterInt::usageHint() const { return String("<int>"); }
