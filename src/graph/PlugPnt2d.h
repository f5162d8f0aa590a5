/*
 * Declares the plug for one Pnt2d as a fixed compound of two components. The getter passes the
 * virtual reader Plug::getPnt2d to pull, and the setter hands the value to store. evaluate only
 * calls the getter, so a read is all it takes to bring the plug up to date.
 */
#pragma once

#include "graph/FixedCompoundPlug.h"

// "Pnt2d" plug (type id 6): one Pnt2d; its 2 components are "Double" element plugs.
class PlugPnt2d : public FixedCompoundPlug<Pnt2d, 2> {
public:
    static constexpr int id = 6;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    // The one-argument form is what create uses. The named form also sets the name, the editable
    // and stored flags, and the parent plug.
    explicit PlugPnt2d(DataBlock* block) : FixedCompoundPlug(block) {}
    PlugPnt2d(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : FixedCompoundPlug(block, name, editable, stored, parent) {}

    const Pnt2d& getPnt2d() override { return pull(&Plug::getPnt2d); }
    void setPnt2d(const Pnt2d& value) override { store(value); }
    void evaluate() override { getPnt2d(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    const String& elementTypeName() const override;
    void writeValue(std::ostream& out) const override;
    bool readValue(std::istream& in) override;
};
