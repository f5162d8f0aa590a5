/*
 * Builds the command lines for viewport picking and dragging as plain strings. Every number goes
 * through one formatter that ignores the user's locale.
 */
#include "ui/PickCommands.h"

#include <ios>
#include <locale>
#include <sstream>

String PickCommands::selectLine(bool plugLevel, bool multiple, const String& path)
{
    String line = String("select -level ") + (plugLevel ? "1" : "0") + " ";
    if (multiple) line += "-multiple ";
    return line + "-path " + path;
}

String PickCommands::selectNodeLine(const String& path) { return String("select -level 0 -path ") + path; }

String PickCommands::exponent(double value)
{
    std::ostringstream out;
    // The classic locale keeps the decimal point whatever the global locale is, so 0.5 is written
    // as 5.000000e-01 and never as 5,000000e-01.
    out.imbue(std::locale::classic());
    out << std::scientific;
    out.precision(6);
    out << value;
    return String(out.str().c_str());
}

String PickCommands::translateLine(const Pnt3d& p0, const Pnt3d& p1)
{
    return String("translate -p0 ") + exponent(p0.x) + " " + exponent(p0.y) + " " + exponent(p0.z) +
           " -p1 " + exponent(p1.x) + " " + exponent(p1.y) + " " + exponent(p1.z);
}
