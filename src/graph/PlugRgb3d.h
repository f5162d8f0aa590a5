#pragma once

#include "graph/FixedCompoundPlug.h"

// "Rgb3d" plug (type id 10): one Rgb3d; its 3 components are "Double" element plugs.
class PlugRgb3d : public FixedCompoundPlug<Rgb3d, 3> {
public:
    static constexpr int id = 10;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugRgb3d(DataBlock* block) : FixedCompoundPlug(block) {}
    PlugRgb3d(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : FixedCompoundPlug(block, name, editable, stored, parent) {}

    const Rgb3d& getRgb3d() override { return pull(&Plug::getRgb3d); }
    void setRgb3d(const Rgb3d& value) override { store(value); }
    void evaluate() override { getRgb3d(); }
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
