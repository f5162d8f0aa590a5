/*
 * Declares the DoubleArray plug over ArrayPlug<double>, routing the Plug array interface through
 * pull and store.
 */
#pragma once

#include "graph/ArrayPlug.h"

// "DoubleArray" plug (type id 15): a sequence of double; item i is a "Double" element plug.
class PlugDoubleArray : public ArrayPlug<double> {
public:
    static constexpr int id = 15;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugDoubleArray(DataBlock* block) : ArrayPlug(block) {}
    PlugDoubleArray(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : ArrayPlug(block, name, editable, stored, parent) {}

    // Reading pulls through Plug::getDoubleArray, and setDoubleArray hands the whole vector to
    // store, so no single item is written here.
    const std::vector<double>& getDoubleArray() override { return pull(&Plug::getDoubleArray); }
    void setDoubleArray(const std::vector<double>& value) override { store(value); }
    void evaluate() override { getDoubleArray(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    const String& elementTypeName() const override;
};
