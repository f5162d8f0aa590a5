/*
 * Declares the Mat3d plug, a FixedCompoundPlug holding one Mat3d whose nine components are Double
 * element plugs. getMat3d pulls the matrix through Plug::getMat3d, setMat3d stores it whole, and
 * evaluate only reads it. writeValue and readValue are defined out of line and handle its text
 * form one component at a time.
 */
#pragma once

#include "graph/FixedCompoundPlug.h"

// "Mat3d" plug (type id 11): one Mat3d; its 9 components are "Double" element plugs.
class PlugMat3d : public FixedCompoundPlug<Mat3d, 9> {
public:
    static constexpr int id = 11;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugMat3d(DataBlock* block) : FixedCompoundPlug(block) {}
    PlugMat3d(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : FixedCompoundPlug(block, name, editable, stored, parent) {}

    const Mat3d& getMat3d() override { return pull(&Plug::getMat3d); }
    void setMat3d(const Mat3d& value) override { store(value); }
    void evaluate() override { getMat3d(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    const String& elementTypeName() const override;
    void writeValue(std::ostream& out) const override;
    bool readValue(std::istream& in) override;
};
