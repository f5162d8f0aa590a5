#pragma once

#include "math/Pnt3d.h"
#include "math/Rgb3d.h"

#include <functional>
#include <vector>

// What a drawing sends down the pipeline, read back in feedback mode under a 2 x 2 viewport
// with identity matrices, so a world point p of the cube [-1, 1]^3 comes back as p itself.
struct GLFeedback {
    std::vector<std::vector<Pnt3d>> lines;  // each line segment, loop segments included
    std::vector<Pnt3d> points;
    // Each polygon's vertices, and the colour and alpha of its first vertex, in polygon order.
    std::vector<std::vector<Pnt3d>> polygons;
    std::vector<Rgb3d> polygonColours;
    std::vector<double> polygonAlphas;
    // The colour and alpha of each line's first vertex, in line order.
    std::vector<Rgb3d> lineColours;
    std::vector<double> lineAlphas;

    static GLFeedback capture(const std::function<void()>& draw);
};
