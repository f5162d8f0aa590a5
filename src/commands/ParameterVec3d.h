#pragma once

#include "commands/ParameterTriple.h"

// "-name x y z": a vector given as three numbers of the command language's form.
class ParameterVec3d : public ParameterTriple<Vec3d> {
public:
    explicit ParameterVec3d(const String& name);
    ParameterVec3d(const Vec3d& defaultValue, const String& name);
    ~ParameterVec3d() override;

    const Vec3d& getVec3d() const override;
};
