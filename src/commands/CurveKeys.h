#pragma once

class DagNode;
class PlugPnt2dList;
struct Pnt2d;

// The key edits of a keyframe curve: its keys live in its "ci" key list, kept in ascending
// time. The curve node itself belongs to a later layer, so the commands that key attributes
// edit the list here, and the curve node can share these two operations. Both mark what the
// keys feed (the curve's "y" and the plug it drives) for recomputation.
class CurveKeys {
public:
    // The key list of a node of type "Curve", or null when node is not such a curve.
    static PlugPnt2dList* keyList(DagNode* node);

    // Inserts key in time order: at the front when its time is at most the first key's, at the
    // back when it is at least the last key's, else before the first later-or-equal key. An
    // existing key is never replaced, so keying one time twice gives two keys.
    static void setKey(DagNode* curve, const Pnt2d& key);
    // Erases the first key whose time is exactly x; nothing when there is none.
    static void removeKey(DagNode* curve, double x);
};
