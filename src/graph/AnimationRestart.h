#pragma once

// When a step starts the animation afresh. Frame 0 after frame 0 itself (Stop or Play at frame 0,
// the first step) or after a later frame (a return to the start) drops what the animation made;
// frame 0 after a negative frame is an ordinary step, so that what a pre-roll made at negative
// frames goes on into the shot.
class AnimationRestart {
public:
    static bool at(int frame, int previousFrame) { return frame == 0 && previousFrame >= 0; }
};
