/*
 * A vector parameter: ParameterTriple parses it and handles its default, and getVec3d answers the
 * value held.
 */
#include "commands/ParameterVec3d.h"

ParameterVec3d::ParameterVec3d(const String& name) : ParameterTriple(name) {}

ParameterVec3d::ParameterVec3d(const Vec3d& defaultValue, const String& name)
    : ParameterTriple(defaultValue, name) {}

ParameterVec3d::~ParameterVec3d() = default;

const Vec3d& ParameterVec3d::getVec3d() const { return value_; }
