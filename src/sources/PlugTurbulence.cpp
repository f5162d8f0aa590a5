/*
 * Gives the eddy plug its type name and factory. Fresh storage starts with the initial eddy count,
 * and assign copies a whole field over the plug's own.
 */
#include "sources/PlugTurbulence.h"

const String& PlugTurbulence::staticTypeName() {
    static const String name("PlugTurbulence");
    return name;
}

Plug* PlugTurbulence::create(DataBlock* block) {
    PlugTurbulence* plug = new PlugTurbulence(block);
    plug->allocData();
    return plug;
}

TurbulenceField* PlugTurbulence::newStorage() const {
    TurbulenceField* field = new TurbulenceField();
    field->reset(TurbulenceField::InitialCount);
    return field;
}

void PlugTurbulence::assign(const void* value) {
    const TurbulenceField* source = static_cast<const TurbulenceField*>(value);
    TurbulenceField* target = static_cast<TurbulenceField*>(value_);
    // A null source or target, or an assignment to itself, leaves the eddies untouched.
    if (!source || !target || source == target) return;
    *target = *source;
}
