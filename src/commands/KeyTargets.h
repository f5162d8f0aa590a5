#pragma once

#include "math/String.h"

#include <vector>

class DagNode;
class Plug;

// Which Double plugs "setkey" and "remkey" work on. An explicit path names one plug (a colour
// stands for its three components); without a path, each selected node offers the components
// of its selected point attributes, or, when it has none, the translation of its Transform.
class KeyTargets {
public:
    // The plugs named by path; false, after an "Error: " line, when no plug has the path or
    // the plug is neither a Double nor a colour. The element plugs the lookups made go to made,
    // for a refused line to take back (a failed lookup takes back its own).
    static bool fromPath(const String& path, std::vector<Plug*>& targets, std::vector<Plug*>& made);
    // Takes back the element plugs of made, the last made first.
    static void withdraw(std::vector<Plug*>& made);
    // Takes back those of made that nothing links, below them included (a remkey of what was
    // never keyed), the last made first: a line that links nothing adds nothing to the scene.
    static void withdrawUnlinked(std::vector<Plug*>& made);
    static std::vector<Plug*> fromSelection();

    static bool isKeyable(const Plug* plug);
    // Keyable, else false after an "Error: " line.
    static bool checkKeyable(const Plug* plug);
    // ":Clock0", or null after an "Error: " line.
    static DagNode* findClock();
    // The curve that drives plug, null when nothing drives it. refused is set (after an
    // "Error: " line) when the plug is driven by a node that is not a curve.
    static DagNode* drivingCurve(Plug* plug, bool& refused);
};
