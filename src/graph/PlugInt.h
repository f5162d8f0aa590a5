#pragma once

#include "graph/ValuePlug.h"

// "Int" plug (type id 3): one int.
class PlugInt : public ValuePlug<int> {
public:
    static constexpr int id = 3;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugInt(DataBlock* block) : ValuePlug(block) {}
    PlugInt(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : ValuePlug(block, name, editable, stored, parent) {}

    int rawInt() const override { return value(); }
    int getInt() override {
        if (pullInput()) {
            value() = input()->getInt();
            clearDirty();
        }
        return value();
    }
    // A NaN never equals anything, so writing one always stores and notifies.
    void setInt(int v) override {
        if (value() == v) return;
        value() = v;
        setDirty();
    }
    void evaluate() override { getInt(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void writeValue(std::ostream& out) const override;
    bool readValue(std::istream& in) override;

    // Bounds for the editors; never enforced.
    int min() const { return min_; }
    int max() const { return max_; }
    void setRange(int min, int max) {
        min_ = min;
        max_ = max;
    }

private:
    int min_ = -2147483647;
    int max_ = 2147483647;
};
