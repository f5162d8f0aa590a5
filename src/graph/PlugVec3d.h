#pragma once

#include "graph/FixedCompoundPlug.h"

// "Vec3d" plug (type id 9): one Vec3d; its 3 components are "Double" element plugs.
class PlugVec3d : public FixedCompoundPlug<Vec3d, 3> {
public:
    static constexpr int id = 9;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugVec3d(DataBlock* block) : FixedCompoundPlug(block) {}
    PlugVec3d(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : FixedCompoundPlug(block, name, editable, stored, parent) {}

    const Vec3d& getVec3d() override { return pull(&Plug::getVec3d); }
    void setVec3d(const Vec3d& value) override { store(value); }
    void evaluate() override { getVec3d(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    const String& elementTypeName() const override;
    void writeValue(std::ostream& out) const override;
    bool readValue(std::istream& in) override;

    // Bounds for the editors (one pair for all components); never enforced.
    double min() const { return min_; }
    double max() const { return max_; }
    void setRange(double min, double max) {
        min_ = min;
        max_ = max;
    }

private:
    double min_ = -1.7976931e308;
    double max_ = 1.7976931e308;
};
