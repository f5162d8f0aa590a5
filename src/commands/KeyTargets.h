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
    // the plug is neither a Double nor a colour.
    static bool fromPath(const String& path, std::vector<Plug*>& targets);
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
