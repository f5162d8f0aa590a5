#pragma once

#include <limits>

// The numbers that are not finite, as hostile plugs and files hold them.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
