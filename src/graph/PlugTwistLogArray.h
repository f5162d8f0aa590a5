/*
 * Declares the array plug whose value is a vector of TwistLog, reached whole or one item at a
 * time. Every accessor forwards to the ArrayPlug base, handing it the matching Plug getter or
 * setter, so reads of the whole array and of single items take the base's path. evaluate only
 * reads the array, which brings a dirty value up to date.
 */
#pragma once

#include "graph/ArrayPlug.h"
#include "math/TwistLog.h"

// "TwistLogArray" plug (type id 19): a sequence of TwistLog; item i is a "TwistLog" element plug.
class PlugTwistLogArray : public ArrayPlug<TwistLog, 6> {
public:
    static constexpr int id = 19;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugTwistLogArray(DataBlock* block) : ArrayPlug(block) {}
    PlugTwistLogArray(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : ArrayPlug(block, name, editable, stored, parent) {}

    const std::vector<TwistLog>& getTwistLogArray() override { return pull(&Plug::getTwistLogArray); }
    void setTwistLogArray(const std::vector<TwistLog>& value) override { store(value); }
    // Item access passes the getter and setter of the element type, not those of the whole array.
    const TwistLog& getTwistLogArrayAt(int i) override { return itemAt(i, &Plug::getTwistLog); }
    void setTwistLogArrayAt(int i, const TwistLog& value) override {
        setItemAt(i, value, &Plug::setTwistLog);
    }
    void evaluate() override { getTwistLogArray(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    // Defined out of line; TPlug makes item plugs from this name.
    const String& elementTypeName() const override;
};
