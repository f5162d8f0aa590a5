#pragma once

#include "graph/ValuePlug.h"

// "Double" plug (type id 4): one double.
class PlugDouble : public ValuePlug<double> {
public:
    static constexpr int id = 4;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugDouble(DataBlock* block) : ValuePlug(block) {}
    PlugDouble(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : ValuePlug(block, name, editable, stored, parent) {}

    double rawDouble() const override { return value(); }
    double getDouble() override {
        if (pullInput()) {
            value() = input()->getDouble();
            clearDirty();
        }
        return value();
    }
    // A NaN never equals anything, so writing one always stores and notifies.
    void setDouble(double v) override {
        if (value() == v) return;
        value() = v;
        setDirty();
    }
    void evaluate() override { getDouble(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void writeValue(std::ostream& out) const override;
    bool readValue(std::istream& in) override;

    // Bounds for the editors; never enforced.
    double min() const { return min_; }
    double max() const { return max_; }
    void setRange(double min, double max) {
        min_ = min;
        max_ = max;
    }

private:
    double min_ = -3.4028234663852886e38;
    double max_ = 3.4028234663852886e38;
};
