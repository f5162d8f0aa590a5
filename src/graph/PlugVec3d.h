/*
 * Declares the plug of one Vec3d on the Double3Plug base: reads go through pull with
 * Plug::getVec3d, writes through store, and evaluate reads the value only so that a dirty one is
 * brought up to date.
 */
#pragma once

#include "graph/Double3Plug.h"

// "Vec3d" plug (type id 9): one Vec3d; its 3 components are "Double" element plugs.
class PlugVec3d : public Double3Plug<Vec3d> {
public:
    static constexpr int id = 9;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugVec3d(DataBlock* block) : Double3Plug(block) {}
    PlugVec3d(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : Double3Plug(block, name, editable, stored, parent) {}

    const Vec3d& getVec3d() override { return pull(&Plug::getVec3d); }
    void setVec3d(const Vec3d& value) override { store(value); }
    void evaluate() override { getVec3d(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
};
