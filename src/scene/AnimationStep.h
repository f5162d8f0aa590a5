#pragma once

class DataBlock;

// What a step of the animation does with what the steps before it made: the one rule that every
// node stepped once a frame follows. There are three kinds of step:
//
// - Ordinary: the animation goes on from where it stands. A step forward, a jump either way to a
//   frame other than 0, and a pre-roll (the frames before 0) running on into frame 0.
// - Restart: the animation starts again from the scene as it stands, where nothing has run since
//   it last started (Stop or Play at frame 0 again, the first step of a scene): what the
//   animation made goes (smoke, the emission clocks, shed vortices, the rings the emitters made,
//   which they make again), the rings the user placed stay and stand as placed for that step.
// - Rewind: the animation starts again after a run: everything it made or moved goes, the rings
//   the user placed too.
//
// A step to frame 0 from frame 0 is a Restart, or a Rewind when a pre-roll ran into frame 0;
// from a later frame it is a Rewind; from an earlier (negative) frame it is Ordinary. A step
// back before frame 0 from a frame 0 where the animation has just started is a Restart: the
// pre-roll starts from the scene as the user made it. Any other step is Ordinary, unless it was
// asked to start afresh: Stop and Render All Frames start the animation afresh wherever the
// clock stands (NScene::startAfreshAt), with a Restart where nothing has run since the last
// start and a Rewind otherwise, so that a shot gives the same frames however it is reached.
//
// The scene root decides the kind once for each of its steps (NScene::step) and every node asks
// it here, so that all of them take the same kind of step, one added a moment ago included. A
// node stepped on its own, outside the root's step, judges from its own frames by the same rule.
// The noise node keeps a rule of its own on top: it also starts afresh at every step to frame 0
// and every step back.
class AnimationStep {
public:
    enum class Kind { Ordinary, Restart, Rewind };
    // What is known of the step to the previous frame: nothing (a node on its own, a scene just
    // read), that it started the animation, or that it went on with it.
    enum class Before { Unknown, Start, Run };

    // The rule, for a step to frame after a step to previousFrame. afresh: the step was asked to
    // start afresh.
    static Kind rule(int frame, int previousFrame, bool afresh, Before before);

    // The kind of step that a node whose last step went to previousFrame (its "fPrev") takes to
    // frame: the scene's kind while the root steps, the rule from the node's own frames else.
    static Kind of(int frame, int previousFrame);
    static bool startsAfresh(int frame, int previousFrame) { return of(frame, previousFrame) != Kind::Ordinary; }
    // Whether the root's step in progress starts afresh (false outside one): for a node that
    // keeps no frame of its own.
    static bool sceneStartsAfresh();
    // Whether the step to frame goes on to the frame after previousFrame: an Ordinary step of
    // one frame forward. Only after such steps (at an unchanged time step) does a clock that a
    // node keeps of its own (the smoke emitters' emission clock) stand where it would had the
    // animation run frame by frame from its start; after any other step (a fresh start, a jump
    // either way) the node sets it to the scene's time again, so that the animation goes on as
    // if it had never jumped.
    static bool goesOnToTheNextFrame(int frame, int previousFrame);

    // Declares a node's "fPrev", the frame of its last step. A node made now counts the frame
    // the clock stands at as its last step, so that its next step is the one the nodes already
    // there take. A node read from a file never runs this: it keeps the frame the file stored.
    static void addPreviousFrame(DataBlock* block);

    // ---- The scene root's record of its own steps (NScene holds one) ----

    // Whether the record knows the frame of the root's last step: not before the first step,
    // nor after a file replaced the scene.
    bool knowsPreviousFrame() const { return known_; }
    // Takes the frame the scene's nodes last stepped to, not knowing how they got there (the
    // scene stands as it was made or read).
    void assumePreviousFrame(int frame);
    void forget() { known_ = false; }
    // Decides the kind of the root's step to frame; the nodes get it from `of` until `finish`.
    Kind begin(int frame, bool afresh);
    void finish();

private:
    static const AnimationStep*& stepping();

    int previousFrame_ = 0;
    bool known_ = false;
    Before before_ = Before::Unknown;
    int frame_ = 0;
    Kind kind_ = Kind::Ordinary;
};
