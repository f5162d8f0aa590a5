#pragma once

class Plug;

// The editor bounds a plug declares (its min and max). A plug without bounds answers the whole
// range of the type.
class PlugRange {
public:
    static void intRange(Plug* plug, int& min, int& max);
    static void doubleRange(Plug* plug, double& min, double& max);
};
