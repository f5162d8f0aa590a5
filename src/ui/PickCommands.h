#pragma once

#include "math/Pnt3d.h"
#include "math/String.h"

// The command lines that picking and dragging in the viewport issue. Numbers are written in
// the C conventions whatever the user's locale, since the command language reads them so.
class PickCommands {
public:
    // "select -level <0|1> [-multiple ]-path <path>": level 1 (plugs) with Ctrl, -multiple
    // (add or remove) with Shift.
    static String selectLine(bool plugLevel, bool multiple, const String& path);
    // The drag's first move over an unselected node.
    static String selectNodeLine(const String& path);
    // "translate -p0 x y z -p1 x y z", each number as printf's %e writes it.
    static String translateLine(const Pnt3d& p0, const Pnt3d& p1);
    // One number as %e in the C locale (a decimal point before the exponent, always).
    static String exponent(double value);
};
