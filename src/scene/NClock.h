#pragma once

#include "graph/DagNode.h"

// The scene's time, reached by every other node as ":Clock0": the current frame "f" (also as
// the double "fd" that keyframe curves read), the animation's range "sf" .. "ef", the time
// step "dt" and the measured playback rate "efps". The playback bar writes it.
class NClock : public DagNode {
public:
    static const int id = 45;
    static const String& staticTypeName();  // "Clock"
    static DagNode* create();

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;
    // The frame and the measured rate of the scene's clock (":Clock0"), which the playback bar
    // steps and measures; another clock is an ordinary node that nothing writes.
    Plug::Writer writerOf(const Plug* plug) const override;
};
