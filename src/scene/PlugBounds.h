#pragma once

// The declared bounds of the scene's plugs. They guide the attribute editor; values are not
// clamped to them.
constexpr int IntBound = 2147483647;
constexpr double DoubleBound = 1.7976931e308;
