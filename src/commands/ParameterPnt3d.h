#pragma once

#include "commands/ParameterTriple.h"

// "-name x y z": a point given as three numbers of the command language's form.
class ParameterPnt3d : public ParameterTriple<Pnt3d> {
public:
    explicit ParameterPnt3d(const String& name);
    ParameterPnt3d(const Pnt3d& defaultValue, const String& name);
    ~ParameterPnt3d() override;

    const Pnt3d& getPnt3d() const override;
};
