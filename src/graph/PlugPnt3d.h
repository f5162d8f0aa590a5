#pragma once

#include "graph/FixedCompoundPlug.h"

// "Pnt3d" plug (type id 8): one Pnt3d; its 3 components are "Double" element plugs.
class PlugPnt3d : public FixedCompoundPlug<Pnt3d, 3> {
public:
    static constexpr int id = 8;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugPnt3d(DataBlock* block) : FixedCompoundPlug(block) {}
    PlugPnt3d(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : FixedCompoundPlug(block, name, editable, stored, parent) {}

    const Pnt3d& getPnt3d() override { return pull(&Plug::getPnt3d); }
    void setPnt3d(const Pnt3d& value) override { store(value); }
    void evaluate() override { getPnt3d(); }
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
