/*
 * Reads a plug's editor bounds when the plug also derives from EditorRange of that type. Otherwise
 * it answers the type's full span.
 */
#include "ui/PlugRange.h"

#include "graph/EditorRange.h"
#include "graph/Plug.h"

#include <limits>

void PlugRange::intRange(Plug* plug, int& min, int& max) {
    if (auto* range = dynamic_cast<EditorRange<int>*>(plug)) {
        min = range->min();
        max = range->max();
        return;
    }
    min = std::numeric_limits<int>::min();
    max = std::numeric_limits<int>::max();
}

void PlugRange::doubleRange(Plug* plug, double& min, double& max) {
    if (auto* range = dynamic_cast<EditorRange<double>*>(plug)) {
        min = range->min();
        max = range->max();
        return;
    }
    // The lower bound is the negated max, since numeric_limits<double>::min() is the smallest
    // positive double and not the most negative one.
    min = -std::numeric_limits<double>::max();
    max = std::numeric_limits<double>::max();
}
