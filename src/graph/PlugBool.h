/*
 * Declares the Bool plug over ScalarPlug<bool>, with raw, pulling and storing accessors for the
 * Plug bool interface.
 */
#pragma once

#include "graph/ScalarPlug.h"

// "Bool" plug (type id 2): one bool.
class PlugBool : public ScalarPlug<bool> {
public:
    static constexpr int id = 2;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugBool(DataBlock* block) : ScalarPlug(block) {}
    PlugBool(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : ScalarPlug(block, name, editable, stored, parent) {}

    // Unlike getBool, this skips pull and only notes the read before returning the held value.
    bool rawBool() const override
    {
        noteRead();
        return value();
    }
    bool getBool() override { return pull(&Plug::getBool); }
    void setBool(bool v) override { store(v); }
    // Evaluating is a read: getBool does the pulling, and its result is dropped.
    void evaluate() override { getBool(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void writeValue(std::ostream& out) const override;
    bool readValue(std::istream& in) override;
};
