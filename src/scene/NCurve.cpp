#include "scene/NCurve.h"

#include "commands/CurveKeys.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/PlugBounds.h"

const String& NCurve::staticTypeName() {
    static const String name("Curve");
    return name;
}

DagNode* NCurve::create() { return new NCurve(); }

void NCurve::init() {
    DataBlock* block = dataBlock();
    block->addInt(0, 0, IntBound, "sel", false, true);
    block->addPnt2dList("ci", true, true);
    block->addDouble(0.0, -DoubleBound, DoubleBound, "x", true, true);
    block->addDouble(0.0, -DoubleBound, DoubleBound, "y", true, true);
    block->affects("ci", "y");
    block->affects("x", "y");
}

void NCurve::compute(Plug* plug) {
    if (!(plug->name() == "y")) return;
    const double x = getDouble("x");
    double y = 0.0;
    if (interpolateKeys(getPnt2dList("ci"), x, y)) setDouble("y", y);
}

// The key commands edit the list through the same two operations, so a key set from the
// command line and one set from the curve editor land in the same place.
void NCurve::setKey(DagNode* curve, const Pnt2d& key) { CurveKeys::setKey(curve, key); }

void NCurve::removeKey(DagNode* curve, double x) { CurveKeys::removeKey(curve, x); }
