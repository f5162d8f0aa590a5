#pragma once

#include "graph/Plug.h"
#include "math/Pnt3d.h"
#include "math/TwistLog.h"
#include "vortex/FrozenSetField.h"

#include <vector>

// The total field that carries a vortex ring's motion samples in its step, as the vortex set's
// "rlogTotal" answers it: asked through the set's total query plugs ("ptotal", then
// "rlogTotal"), one point after the other on the graph's thread; or read from the set's frozen
// field (FrozenSetField) on any of its pool's threads, worker naming the asking thread so that
// each keeps scratch space of its own.
//
// Which is which: a FrozenSourceField is one source's field, frozen; a FreezableSource is a node
// that can freeze its own; a FrozenSetField is the vortex set's whole field, frozen; a RingFlow
// is what a ring's step asks, through the plugs or through a FrozenSetField.
class RingFlow {
public:
    RingFlow(Plug* point, Plug* field) : point_(point), field_(field) {}
    RingFlow(const FrozenSetField& frozen, std::vector<FrozenSetField::Scratch>& scratch)
        : frozen_(&frozen), scratch_(&scratch) {}
    // Whether there is a field to ask: a frozen one, or both plugs.
    bool complete() const { return frozen_ != nullptr || (point_ != nullptr && field_ != nullptr); }
    TwistLog at(const Pnt3d& x, int worker) const {
        if (frozen_) return frozen_->total(x, (*scratch_)[std::size_t(worker)]);
        point_->setPnt3d(x);
        return field_->getTwistLog();
    }

private:
    Plug* point_ = nullptr;
    Plug* field_ = nullptr;
    const FrozenSetField* frozen_ = nullptr;
    std::vector<FrozenSetField::Scratch>* scratch_ = nullptr;
};
