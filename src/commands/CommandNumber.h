#pragma once

#include <string>

// Number conversions of the command language. They follow the C numeric conventions whatever
// the process locale (the windowing toolkit sets the locale from the environment, and a
// decimal comma must never change what a command line means), and they refuse integers that
// do not fit 32 bits instead of wrapping them.
class CommandNumber {
public:
    // The point-parameter form: [-] digits* [ . digits* [ (e|E) [+|-] digits+ ] ].
    // "-" and "." alone are numbers (they read as 0); an exponent needs the point.
    static bool isPointNumber(const std::string& token);

    // The text converted as strtod does in the C locale (leading white space skipped, the
    // longest valid prefix read, 0 when there is none).
    static double toDouble(const char* text);

    // A token of the digits 0 to 9 only, whose value fits a 32-bit signed int.
    static bool digitsToInt(const std::string& token, int& value);

    // The text converted as atoi reads it (leading white space, an optional sign, the leading
    // digits; 0 when there are none). False when the value does not fit a 32-bit signed int.
    static bool leadingInt(const char* text, int& value);
};
