#pragma once

#include "commands/Parameter.h"

// "-name x y z": a vector given as three numbers of the command language's form.
class ParameterVec3d : public Parameter {
public:
    explicit ParameterVec3d(const String& name);
    ParameterVec3d(const Vec3d& defaultValue, const String& name);
    ~ParameterVec3d() override;

    bool parse(const String& args, String& message) override;
    const Vec3d& getVec3d() const override;
    String usageHint() const override;

private:
    Vec3d default_{0.0, 0.0, 0.0};
    Vec3d value_{0.0, 0.0, 0.0};
};
