#pragma once

class FrozenSourceField;

// A node whose "p" -> "rlog" field can be taken as it stands, so that the vortex set's queries
// may ask it on any thread while the scene holds still (a step's particles, on the worker pool).
// The obstacle and the turbulence boxes are such nodes.
//
// Which is which: a FrozenSourceField is one source's field, frozen; a FreezableSource is a node
// that can freeze its own; a FrozenSetField is the vortex set's whole field, frozen; a RingFlow
// is what a ring's step asks, through the plugs or through a FrozenSetField.
class FreezableSource {
public:
    virtual ~FreezableSource() = default;
    // The field as the node's "rlog" would answer it now, its plugs brought up to date first;
    // null when the node cannot answer without its plugs (one missing in a damaged file). Valid
    // until the node or its inputs change.
    virtual const FrozenSourceField* freezeField() = 0;
};
