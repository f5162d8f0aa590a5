/*
 * A point parameter: ParameterTriple parses it and handles its default, and getPnt3d answers the
 * value held.
 */
#include "commands/ParameterPnt3d.h"

ParameterPnt3d::ParameterPnt3d(const String& name) : ParameterTriple(name) {}

ParameterPnt3d::ParameterPnt3d(const Pnt3d& defaultValue, const String& name)
    : ParameterTriple(defaultValue, name) {}

ParameterPnt3d::~ParameterPnt3d() = default;

const Pnt3d& ParameterPnt3d::getPnt3d() const { return value_; }
