/*
 * Declares the plug for one String on the value base. Reading, writing and the text form are
 * defined in the source, and evaluate only reads the value.
 */
#pragma once

#include "graph/ValuePlug.h"

// "String" plug (type id 5): one String; a String without characters counts as "".
class PlugString : public ValuePlug<String> {
public:
    static constexpr int id = 5;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugString(DataBlock* block) : ValuePlug(block) {}
    PlugString(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : ValuePlug(block, name, editable, stored, parent) {}

    const String& getString() override;
    void setString(const String& value) override;
    void assign(const void* value) override;
    void evaluate() override { getString(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void writeValue(std::ostream& out) const override;
    bool readValue(std::istream& in) override;

protected:
    // Storage made here starts as the empty text, which writeValue writes as "0 ".
    String* newStorage() const override { return new String(""); }
};
