#include "commands/ParameterPnt3d.h"

ParameterPnt3d::ParameterPnt3d(const String& name) : Parameter(name, false) {}

ParameterPnt3d::ParameterPnt3d(const Pnt3d& defaultValue, const String& name)
    : Parameter(name, true), default_(defaultValue) {}

ParameterPnt3d::~ParameterPnt3d() = default;

bool ParameterPnt3d::parse(const String& args, String& message) {
    const Tokens tokens = tokenize(args);
    const int flag = findFlag(tokens);
    if (flag >= 0) {
        double xyz[3];
        if (!readTriple(tokens, flag, xyz)) return false;  // usage alone, no message
        value_ = Pnt3d(xyz[0], xyz[1], xyz[2]);
        return true;
    }
    if (hasDefault()) {
        value_ = default_;
        return true;
    }
    reportMissing(message);
    return false;
}

const Pnt3d& ParameterPnt3d::getPnt3d() const { return value_; }

String ParameterPnt3d::usageHint() const { return String("<x, y, z>"); }
