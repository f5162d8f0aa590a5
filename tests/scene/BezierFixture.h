#pragma once

#include "SceneTestSupport.h"

#include "math/Pnt3d.h"

#include <GL/gl.h>

#include <functional>
#include <string>
#include <vector>

// A scene with helpers to lay out Bezier curves by their control points.
class BezierFixture : public SceneTest {
protected:
    // A new curve under the root whose control points are exactly points (3 .. 256 of them):
    // the curve is evaluated once first, so the handles written next are not overwritten by
    // the handles derived from the initial points.
    DagNode* curveThrough(const std::vector<Pnt3d>& points) {
        DagNode* curve = run("new -type Bezier3d -path :");
        curve->getPnt3dArray("ci");
        const int n = static_cast<int>(points.size());
        curve->setInt("n", n);
        curve->getPnt3dArray("ci");  // resampled to n points
        for (int k = 2; k < n - 2; ++k) curve->setPnt3dArrayAt("ci", k, points[static_cast<std::size_t>(k)]);
        curve->setPnt3d("front", points[0]);
        curve->setPnt3d("following", points[1]);
        curve->setPnt3d("preceding", points[static_cast<std::size_t>(n - 2)]);
        curve->setPnt3d("back", points[static_cast<std::size_t>(n - 1)]);
        curve->getPnt3dArray("ci");
        return curve;
    }
    // A straight curve from a to b traversed at constant speed.
    DagNode* line(const Pnt3d& a, const Pnt3d& b) {
        const Pnt3d mid = a + 0.5 * (b - a);
        return curveThrough({a, mid, b});
    }
    Pnt3d pointAt(DagNode* curve, double u) {
        curve->setDouble("u", u);
        return curve->getPnt3d("pu");
    }
    Vec3d tangentAt(DagNode* curve, double u) {
        curve->setDouble("u", u);
        return curve->getVec3d("tu");
    }
    // Draws node in render mode mode (through the root's "renderIn").
    void drawIn(DagNode* node, int mode) {
        root->setInt("renderIn", mode);
        root->setSignal("renderIn");
        node->update("renderOut");
    }
};

// What a feedback pass over draw hands on for rasterising.
struct FeedbackCounts {
    int points = 0;
    int lines = 0;
    int polygons = 0;
};

inline FeedbackCounts feedbackCounts(const std::function<void()>& draw) {
    static GLfloat buffer[1 << 20];
    glFeedbackBuffer(sizeof(buffer) / sizeof(buffer[0]), GL_3D, buffer);
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint size = glRenderMode(GL_RENDER);
    FeedbackCounts counts;
    for (GLint i = 0; i < size;) {
        const GLint token = static_cast<GLint>(buffer[i++]);
        if (token == GL_POINT_TOKEN) {
            ++counts.points;
            i += 3;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            ++counts.lines;
            i += 6;
        } else if (token == GL_POLYGON_TOKEN) {
            ++counts.polygons;
            i += 1 + 3 * static_cast<GLint>(buffer[i]);
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 1;
        } else {
            i += 3;  // pixel tokens
        }
    }
    return counts;
}
