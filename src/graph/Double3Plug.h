#pragma once

#include "graph/EditorRange.h"
#include "graph/FixedCompoundPlug.h"
#include "graph/PlugText.h"

#include <ostream>

// The plugs of a value of three doubles (points, vectors, colours): three "Double" element plugs
// and one pair of editor bounds, written after the components in the value text.
template <class T>
class Double3Plug : public FixedCompoundPlug<T, 3>, public EditorRange<double> {
    using Compound = FixedCompoundPlug<T, 3>;

public:
    explicit Double3Plug(DataBlock* block) : Compound(block), EditorRange(defaultBound) {}
    Double3Plug(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : Compound(block, name, editable, stored, parent), EditorRange(defaultBound) {}

    const String& elementTypeName() const override {
        static const String name("Double");
        return name;
    }

    void writeValue(std::ostream& out) const override {
        this->writeComponents(out, Compound::Blanks::AfterEach);
        PlugText::writeNumber(out, min_);
        out << ' ';
        PlugText::writeNumber(out, max_);
    }

    bool readValue(std::istream& in) override {
        double n[5];
        if (!PlugText::readNumbers(in, n, 5)) return false;
        for (int i = 0; i < 3; ++i) *componentOf(this->value(), i) = n[i];
        min_ = n[3];
        max_ = n[4];
        return true;
    }

private:
    static constexpr double defaultBound = 1.7976931e308;
};
