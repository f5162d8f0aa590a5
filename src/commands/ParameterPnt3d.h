#pragma once

#include "commands/Parameter.h"

// "-name x y z": a point given as three numbers of the command language's form.
class ParameterPnt3d : public Parameter {
public:
    explicit ParameterPnt3d(const String& name);
    ParameterPnt3d(const Pnt3d& defaultValue, const String& name);
    ~ParameterPnt3d() override;

    bool parse(const String& args, String& message) override;
    const Pnt3d& getPnt3d() const override;
    String usageHint() const override;

private:
    Pnt3d default_{0.0, 0.0, 0.0};
    Pnt3d value_{0.0, 0.0, 0.0};
};
