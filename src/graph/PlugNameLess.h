#pragma once

#include "math/String.h"

#include <cstring>
#include <string_view>

// Orders plug names so that a map keyed by String can be searched with a view of the text
// (a const char* or a part of an element path) without building a String on the heap.
struct PlugNameLess {
    using is_transparent = void;

    static std::string_view view(const String& s) { return std::string_view(s.c_str()); }

    bool operator()(const String& a, const String& b) const { return view(a) < view(b); }
    bool operator()(const String& a, std::string_view b) const { return view(a) < b; }
    bool operator()(std::string_view a, const String& b) const { return a < view(b); }
};
