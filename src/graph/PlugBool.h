#pragma once

#include "graph/ValuePlug.h"

// "Bool" plug (type id 2): one bool.
class PlugBool : public ValuePlug<bool> {
public:
    static constexpr int id = 2;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugBool(DataBlock* block) : ValuePlug(block) {}
    PlugBool(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : ValuePlug(block, name, editable, stored, parent) {}

    bool rawBool() const override { return value(); }
    bool getBool() override {
        if (pullInput()) {
            value() = input()->getBool();
            clearDirty();
        }
        return value();
    }
    // A NaN never equals anything, so writing one always stores and notifies.
    void setBool(bool v) override {
        if (value() == v) return;
        value() = v;
        setDirty();
    }
    void evaluate() override { getBool(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void writeValue(std::ostream& out) const override;
    bool readValue(std::istream& in) override;
};
