/*
 * Implements the step rule and the scene root's record of its steps. begin decides the kind and
 * publishes the record through a process-wide pointer, so of and sceneStartsAfresh answer with the
 * root's kind until finish. finish then clears the pointer and stores the frame and whether the
 * step started the animation or ran on.
 */
#include "scene/AnimationStep.h"

#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugInt.h"
#include "scene/PlugBounds.h"

namespace {

// The frame ":Clock0" stands at; 0 without a clock (a node made outside any scene).
int clockFrame() {
    DagNode* clock = DagNode::root() != nullptr ? DagNode::findNodeByPath(":Clock0") : nullptr;
    Plug* f = clock != nullptr ? clock->plug("f") : nullptr;
    // The clock's frame counts only when its "f" plug holds an int.
    return f != nullptr && f->typeId() == PlugInt::id ? f->getInt() : 0;
}

}  // namespace

AnimationStep::Kind AnimationStep::rule(int frame, int previousFrame, bool afresh, Before before) {
    const bool standsAtTheStart = previousFrame == 0 && before != Before::Run;
    // Worked: frame -3 after frame 0 with before Start sets entersAPreRoll, and standsAtTheStart
    // holds, so Restart; frame 0 after frame 5 with before Run starts again but does not stand at
    // the start, so Rewind.
    const bool entersAPreRoll = frame < 0 && previousFrame == 0 && before == Before::Start;
    const bool startsAgain = afresh || (frame == 0 && previousFrame >= 0) || entersAPreRoll;
    if (!startsAgain) return Kind::Ordinary;
    return standsAtTheStart ? Kind::Restart : Kind::Rewind;
}

const AnimationStep*& AnimationStep::stepping() {
    static const AnimationStep* inProgress = nullptr;
    return inProgress;
}

AnimationStep::Kind AnimationStep::of(int frame, int previousFrame) {
    if (const AnimationStep* scene = stepping()) return scene->kind_;
    return rule(frame, previousFrame, false, Before::Unknown);
}

bool AnimationStep::sceneStartsAfresh() {
    const AnimationStep* scene = stepping();
    return scene != nullptr && scene->kind_ != Kind::Ordinary;
}

bool AnimationStep::goesOnToTheNextFrame(int frame, int previousFrame) {
    // Widened so that a previousFrame at the int maximum does not overflow when 1 is added.
    const bool next = static_cast<long long>(frame) == static_cast<long long>(previousFrame) + 1;
    return next && of(frame, previousFrame) == Kind::Ordinary;
}

void AnimationStep::addPreviousFrame(DataBlock* block) {
    block->addInt(clockFrame(), -IntBound, IntBound, "fPrev", false, true);
}

void AnimationStep::assumePreviousFrame(int frame) {
    previousFrame_ = frame;
    before_ = Before::Unknown;
    known_ = true;
}

AnimationStep::Kind AnimationStep::begin(int frame, bool afresh) {
    frame_ = frame;
    kind_ = rule(frame, previousFrame_, afresh, before_);
    stepping() = this;
    return kind_;
}

void AnimationStep::finish() {
    if (stepping() == this) stepping() = nullptr;
    previousFrame_ = frame_;
    before_ = kind_ == Kind::Ordinary ? Before::Run : Before::Start;
    known_ = true;
}
