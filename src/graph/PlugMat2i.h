/*
 * Declares the Mat2i plug, a FixedCompoundPlug holding one Mat2i whose four components are Int
 * element plugs. getMat2i pulls the matrix through Plug::getMat2i, setMat2i stores it whole, and
 * evaluate only reads it. writeValue and readValue are defined out of line and handle its text
 * form one component at a time.
 */
#pragma once

#include "graph/FixedCompoundPlug.h"

// "Mat2i" plug (type id 7): one Mat2i; its 4 components are "Int" element plugs.
class PlugMat2i : public FixedCompoundPlug<Mat2i, 4> {
public:
    static constexpr int id = 7;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugMat2i(DataBlock* block) : FixedCompoundPlug(block) {}
    PlugMat2i(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : FixedCompoundPlug(block, name, editable, stored, parent) {}

    const Mat2i& getMat2i() override { return pull(&Plug::getMat2i); }
    void setMat2i(const Mat2i& value) override { store(value); }
    void evaluate() override { getMat2i(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    const String& elementTypeName() const override;
    void writeValue(std::ostream& out) const override;
    bool readValue(std::istream& in) override;
};
