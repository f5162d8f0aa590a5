#pragma once

#include "graph/Plug.h"
#include "ui/PlugRange.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>

// The building steps that the point, vector and colour rows share: a composite of three boxes
// over the whole double range, then narrowed to the plug's bounds and set to its value. The
// caller connects the composite last, so building writes nothing into the plug.
class AttrTriple {
public:
    static constexpr double fullRange = 1.7976931e308;

    template <class Box, class T>
    static Box* build(QWidget* owner, Plug* plug, const T& value) {
        auto* layout = new QHBoxLayout(owner);
        auto* box = new Box(-fullRange, fullRange, owner);
        double min = 0.0;
        double max = 0.0;
        PlugRange::doubleRange(plug, min, max);
        for (int i = 0; i < 3; ++i) box->box(i)->setRange(min, max);
        box->setValue(value);
        layout->addWidget(box);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->setSpacing(0);
        return box;
    }
};
