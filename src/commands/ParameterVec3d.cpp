#include "commands/ParameterVec3d.h"

ParameterVec3d::ParameterVec3d(const String& name) : Parameter(name, false) {}

ParameterVec3d::ParameterVec3d(const Vec3d& defaultValue, const String& name)
    : Parameter(name, true), default_(defaultValue) {}

ParameterVec3d::~ParameterVec3d() = default;

bool ParameterVec3d::parse(const String& args, String& message) {
    const Tokens tokens = tokenize(args);
    const int flag = findFlag(tokens);
    if (flag >= 0) {
        double xyz[3];
        if (!readTriple(tokens, flag, xyz)) return false;  // usage alone, no message
        value_ = Vec3d(xyz[0], xyz[1], xyz[2]);
        return true;
    }
    if (hasDefault()) {
        value_ = default_;
        return true;
    }
    reportMissing(message);
    return false;
}

const Vec3d& ParameterVec3d::getVec3d() const { return value_; }

String ParameterVec3d::usageHint() const { return String("<x, y, z>"); }
