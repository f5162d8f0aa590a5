#pragma once

#include "graph/FixedCompoundPlug.h"

// "Mat4d" plug (type id 13): one Mat4d; its 16 components are "Double" element plugs.
class PlugMat4d : public FixedCompoundPlug<Mat4d, 16> {
public:
    static constexpr int id = 13;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugMat4d(DataBlock* block) : FixedCompoundPlug(block) {}
    PlugMat4d(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : FixedCompoundPlug(block, name, editable, stored, parent) {}

    const Mat4d& getMat4d() override { return pull(&Plug::getMat4d); }
    void setMat4d(const Mat4d& value) override { store(value); }
    void evaluate() override { getMat4d(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    const String& elementTypeName() const override;
    void writeValue(std::ostream& out) const override;
    bool readValue(std::istream& in) override;

protected:
    // A zero matrix, not the unset numbers of a default Mat4d.
    Mat4d* newStorage() const override { return new Mat4d(Mat4d::zero()); }
};
