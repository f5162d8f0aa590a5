#pragma once

#include "graph/ValuePlug.h"
#include "sources/TurbulenceField.h"

// Node-specific plug "PlugTurbulence" (type id 79): the eddies of a turbulence node, owned by
// the plug. They are remade at the start of every animation, so they have no text form: a
// loaded plug keeps the 64 eddies made with it.
class PlugTurbulence : public ValuePlug<TurbulenceField> {
public:
    static constexpr int id = 79;
    static const String& staticTypeName();  // "PlugTurbulence"
    static Plug* create(DataBlock* block);

    explicit PlugTurbulence(DataBlock* block) : ValuePlug(block) {}

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    // Copies the eddies in order with the strength and the squared radius.
    void assign(const void* value) override;
    void writeValue(std::ostream&) const override {}
    bool readValue(std::istream&) override { return true; }

protected:
    TurbulenceField* newStorage() const override;
};
