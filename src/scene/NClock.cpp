#include "scene/NClock.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/PlugBounds.h"

const String& NClock::staticTypeName() {
    static const String name("Clock");
    return name;
}

DagNode* NClock::create() { return new NClock(); }

void NClock::init() {
    DataBlock* block = dataBlock();
    block->addInt(0, -IntBound, IntBound, "sf", true, true);
    block->addInt(100, -IntBound, IntBound, "ef", true, true);
    block->addInt(0, -IntBound, IntBound, "f", true, true);
    block->addDouble(0.0, 0.0, DoubleBound, "fd", true, true);
    block->addDouble(1.0 / 24.0, 0.0, DoubleBound, "dt", true, true);
    block->addDouble(24.0, 0.0, DoubleBound, "efps", true, true);
    block->affects("f", "fd");
}

void NClock::compute(Plug* plug) {
    if (plug->name() == "fd") setDouble("fd", getInt("f"));
}

// Asked of the path, as the playback finds its clock: a scene being read answers as it will
// when it stands.
Plug::Writer NClock::writerOf(const Plug* plug) const {
    if ((plug->name() == "f" || plug->name() == "efps") && path() == ":Clock0") return Plug::Writer::Playback;
    return DagNode::writerOf(plug);
}
