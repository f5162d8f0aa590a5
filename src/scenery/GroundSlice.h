#pragma once

#include "math/Mat4d.h"
#include "math/Pnt3d.h"

// The part of the ground plane z = 0 that lies inside a view frustum, for a ground that reaches
// to the far clipping plane from anywhere: a convex polygon of 3 to 6 vertices, counter-clockwise
// seen from +z, or empty. The frustum is given by its clip matrix, projection * model-view, in
// the frame whose z = 0 is the ground.
class GroundSlice {
public:
    static constexpr int maxVertices = 6;

    explicit GroundSlice(const Mat4d& clip);

    int count() const { return count_; }
    bool empty() const { return count_ == 0; }
    const Pnt3d& operator[](int k) const { return vertices_[k]; }

    // Frustum corner k (bit 0 top else bottom, bit 1 right else left, bit 2 far else near) of
    // the clip matrix; false when its three planes meet at no point.
    static bool corner(const Mat4d& clip, int k, Pnt3d& point);

private:
    void orderCounterClockwise();

    Pnt3d vertices_[maxVertices];
    int count_ = 0;
};
