#pragma once

#include "graph/EditorRange.h"
#include "graph/PlugText.h"
#include "graph/ScalarPlug.h"

#include <ostream>

// The int and double plugs: one number and the editors' bounds for it, "value min max" in the
// value text.
template <class T>
class RangedScalarPlug : public ScalarPlug<T>, public EditorRange<T> {
public:
    void writeValue(std::ostream& out) const override {
        PlugText::writeComponent(out, this->value());
        out << ' ';
        PlugText::writeComponent(out, this->min_);
        out << ' ';
        PlugText::writeComponent(out, this->max_);
    }

    bool readValue(std::istream& in) override {
        T n[3];
        if (!PlugText::readComponents(in, n, 3)) return false;
        this->value() = n[0];
        this->min_ = n[1];
        this->max_ = n[2];
        return true;
    }

protected:
    // The bounds start as -bound and bound.
    RangedScalarPlug(DataBlock* block, T bound) : ScalarPlug<T>(block), EditorRange<T>(bound) {}
    RangedScalarPlug(DataBlock* block, const String& name, bool editable, bool stored,
                     Plug* parent, T bound)
        : ScalarPlug<T>(block, name, editable, stored, parent), EditorRange<T>(bound) {}
};
