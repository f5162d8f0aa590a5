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

PlugTurbulence::~PlugTurbulence() {
    detachForDestruction();
    releaseOwned();
}

void PlugTurbulence::releaseOwned() {
    if (parent() == nullptr) delete static_cast<TurbulenceField*>(value_);
}

void PlugTurbulence::freeData() {
    releaseOwned();
    value_ = nullptr;
}

void PlugTurbulence::allocData() {
    if (parent() != nullptr || value_ != nullptr) return;
    TurbulenceField* field = new TurbulenceField();
    field->reset(TurbulenceField::InitialCount);
    value_ = field;
}

void PlugTurbulence::assign(const void* value) {
    const TurbulenceField* source = static_cast<const TurbulenceField*>(value);
    TurbulenceField* target = static_cast<TurbulenceField*>(value_);
    if (!source || !target || source == target) return;
    *target = *source;
}
