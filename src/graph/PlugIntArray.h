/*
 * Declares the IntArray plug, an ArrayPlug of int. getIntArray pulls the vector through
 * Plug::getIntArray, setIntArray stores the whole vector, and evaluate only reads it.
 */
#pragma once

#include "graph/ArrayPlug.h"

// "IntArray" plug (type id 14): a sequence of int; item i is a "Int" element plug.
class PlugIntArray : public ArrayPlug<int> {
public:
    static constexpr int id = 14;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugIntArray(DataBlock* block) : ArrayPlug(block) {}
    PlugIntArray(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : ArrayPlug(block, name, editable, stored, parent) {}

    const std::vector<int>& getIntArray() override { return pull(&Plug::getIntArray); }
    void setIntArray(const std::vector<int>& value) override { store(value); }
    void evaluate() override { getIntArray(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    // Defined out of line, where it returns Int.
    const String& elementTypeName() const override;
};
