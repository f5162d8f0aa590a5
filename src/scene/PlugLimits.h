#pragma once

#include <string>

class DagNode;
class Plug;

// What a node does with a plug value that it cannot work with as it stands: "set" and scene
// files store any number, so a count that sizes work is bounded and a value that would put a
// NaN or an infinity into the node's state is skipped. Each such case is reported as one
// "Warning: " line naming the node and the plug, once for as long as the value stays the same,
// not at every frame.
class PlugLimits {
public:
    // value, or the nearest bound when it lies outside lo .. hi.
    static int clamp(const DagNode* node, const char* plug, int value, int lo, int hi);
    // The same for a double; a NaN counts as below lo.
    static double clamp(const DagNode* node, const char* plug, double value, double lo, double hi);
    // Whether value is a finite number; when not, "Warning: <path>.<plug> is <value>; " +
    // consequence, once.
    static bool finite(const DagNode* node, const char* plug, double value, const char* consequence);
    // The same for the value of a plug, told of the plug that holds the setting: the source its
    // connections take it from (":Clock0.dt" for a ring's "dt"), so that the many nodes that
    // share one setting say its fault once between them, and again only when it changes.
    static bool finite(const Plug* plug, double value, const char* consequence);
    // "Warning: <path>.<plug> is <value>; " + consequence, told of the plug that holds the
    // setting as `finite` tells it: for a legal setting that each of many nodes would otherwise
    // report as a fault of its own.
    static void warnOfSetting(const Plug* plug, double value, const char* consequence);
    // "Warning: <path>" + text, once for this node, key and text.
    static void warnOnce(const DagNode* node, const char* key, const std::string& text);
    // "Error: <path>" + text, the same way: for a fault that stops what the node does.
    static void errorOnce(const DagNode* node, const char* key, const std::string& text);
    // The case of this node and key is over: when it comes back, it is reported again.
    static void forget(const DagNode* node, const char* key);
    // "Warning: <path>" + text when a case of this node and key begins, and not again while it
    // lasts, however its text changes meanwhile (a source whose values keep moving out of what it
    // can act at is one case), until forget ends it: the next case is said anew.
    static void warnOnceAnEpisode(const DagNode* node, const char* key, const std::string& text);
    // Whether a setting leaves its node unable to act (out); told of the node and the plug as
    // "Warning: <path>.<plug> is <value>; " + consequence once an episode: when it goes out, and
    // again only after a look that found it back.
    static bool outOnceAnEpisode(const DagNode* node, const char* plug, double value, bool out,
                                 const char* consequence);
    // The plug that holds the setting a plug takes through its connections, as a path and a name
    // (":Clock0.dt" for a turbulence box's "dt").
    static std::string settingName(const Plug* plug);
    // A number as these lines write it (whatever the locale), for lines that name a setting's
    // value: a changed value makes a new line.
    static std::string number(double value);
};
