#pragma once

#include "graph/Plug.h"

// "Signal" plug (type id 1): no value. Writing it (setSignal) dirties its dependents every time;
// reading it (update) pulls its input or has its node compute it. All signal plugs share one
// process-wide value reference, which stays empty: connections only link signals to signals.
class PlugSignal : public Plug {
public:
    static constexpr int id = 1;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugSignal(DataBlock* block) : Plug(block) {}
    PlugSignal(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : Plug(block, name, editable, stored, parent) {}
    ~PlugSignal() override { detachForDestruction(); }

    void update() override { Plug::update(); }
    void setSignal() override { setDirty(); }
    int numElements() const override { return 0; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void freeData() override {}
    void allocData() override {}
    void** dataRef() override;
    void shareData(Plug*) override {}
    void assign(const void*) override {}
    void writeValue(std::ostream&) const override {}
    bool readValue(std::istream&) override { return true; }
};
