#pragma once

#include "graph/Plug.h"
#include "vortex/RingFlow.h"

// The flow asked through the vortex set's total query plugs ("ptotal", then "rlogTotal"), one
// point after the other: on the thread of the graph only.
class PlugRingFlow : public RingFlow {
public:
    PlugRingFlow(Plug* point, Plug* field) : point_(point), field_(field) {}
    bool complete() const { return point_ != nullptr && field_ != nullptr; }
    TwistLog at(const Pnt3d& x, int) const override {
        point_->setPnt3d(x);
        return field_->getTwistLog();
    }

private:
    Plug* point_;
    Plug* field_;
};
