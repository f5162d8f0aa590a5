#pragma once

#include "SceneryTestScene.h"

#include <functional>
#include <vector>

// What a draw sends down the pipeline, lines included, in a 100 x 100 viewport (needs a current
// GL context): each primitive with its vertices' window positions, colours and texture
// coordinates.
struct FeedbackPrimitive {
    bool isLine = false;
    std::vector<FeedbackVertex> vertices;
};

std::vector<FeedbackPrimitive> feedbackPrimitives(const std::function<void()>& draw);

// The primitives whose first vertex has the colour (r, g, b, a).
std::vector<FeedbackPrimitive> inColour(const std::vector<FeedbackPrimitive>& all, double r, double g, double b,
                                        double a);
