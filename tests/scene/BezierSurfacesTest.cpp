/*
 * Tests three node types built on Bezier curves: the Coons patch, the ExtrudedShape, and the
 * CurveConstraint. The CoonsPatch fixture makes curves with BezierFixture, links each curve's
 * "signal" to a patch input "curveK" and reads the sampled surface back through buildGrid. The
 * order is always the same: curves, then patch, then "rows" and "cols", then gridOf.
 * CoonsPatchDrawing adds an OpenGL context and counts feedback polygons and pick hits. The
 * CurveConstraint fixture links two lines to a constraint and moves the scene forward by setting
 * the frame on ":Clock0" and updating the root, which is the only point where the constraint
 * copies an end.
 */
#include "BezierFixture.h"
#include "support/GLTestContext.h"
#include "MatrixExpect.h"

#include "graph/Plug.h"
#include "scene/NCoonsPatch.h"
#include "support/ScratchPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using Points = std::vector<Pnt3d>;

class CoonsPatch : public BezierFixture {
protected:
    // A patch under the root on the four curves, in order.
    NCoonsPatch* patchOn(const std::vector<DagNode*>& curves) {
        // The static_cast relies on the "new" command returning the created node, which for type
        // CoonsPatch is an NCoonsPatch.
        auto* patch = static_cast<NCoonsPatch*>(run("new -type CoonsPatch -path :"));
        for (std::size_t k = 0; k < curves.size(); ++k)
            if (curves[k] != nullptr) DagNode::connect(curves[k], "signal", patch, ("curve" + std::to_string(k)).c_str());
        return patch;
    }
    // The loop of straight edges through the four corners.
    std::vector<DagNode*> straightLoop(const Points& corners) {
        std::vector<DagNode*> curves;
        // Edge k runs from corner k to corner k+1, and edge 3 wraps back to corner 0, so the four
        // edges meet head to tail. line gives each edge constant speed, so the parameter maps
        // linearly onto the edge.
        for (int k = 0; k < 4; ++k) curves.push_back(line(corners[std::size_t(k)], corners[std::size_t((k + 1) % 4)]));
        return curves;
    }
    // Holds the sampled surface in row-major order: point (i, j) is at index i * cols + j, so with
    // 5 rows and 3 cols point (4, 2) is entry 14. built is false when buildGrid refuses the
    // inputs, and then the vectors and sizes mean nothing.
    struct Grid {
        bool built = false;
        int rows = 0, cols = 0;
        std::vector<Pnt3d> points;
        std::vector<Vec3d> normals;
        const Pnt3d& at(int i, int j) const { return points[std::size_t(i * cols + j)]; }
        const Vec3d& normal(int i, int j) const { return normals[std::size_t(i * cols + j)]; }
    };
    Grid gridOf(NCoonsPatch* patch) {
        Grid g;
        // buildGrid writes back the rows and cols it actually used, and these can differ from the
        // plugs once they are clamped.
        g.built = patch->buildGrid(g.points, g.normals, g.rows, g.cols);
        return g;
    }
};

TEST_F(CoonsPatch, UnitSquareOfStraightUnitSpeedEdges) {
    NCoonsPatch* patch = patchOn(straightLoop({Pnt3d(0, 0, 0), Pnt3d(1, 0, 0), Pnt3d(1, 1, 0), Pnt3d(0, 1, 0)}));
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->parent(), root);
    patch->setInt("rows", 5);
    patch->setInt("cols", 3);
    const Grid g = gridOf(patch);
    ASSERT_TRUE(g.built);
    ASSERT_EQ(g.points.size(), 15u);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j) {
            SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
            // Row i follows s along edge 0, which here is the x axis, and column j follows t along
            // y. With 5 rows and 3 cols, point (2, 1) is (2/4, 1/2, 0) = (0.5, 0.5, 0). The
            // counterclockwise loop gives the +z normal.
            expectPntNear(g.at(i, j), Pnt3d(i / 4.0, j / 2.0, 0), 1e-12);
            expectVecNear(g.normal(i, j), Vec3d(0, 0, 1), 1e-9);
        }
}

// With straight edges the blend reduces to the bilinear interpolation of the corners, which
// only holds when the corner correction is right; a twisted quadrilateral shows it off the plane.
TEST_F(CoonsPatch, StraightEdgesGiveTheBilinearPatchOfTheCorners) {
    const Points K = {Pnt3d(0, 0, 0), Pnt3d(2, 0, 1), Pnt3d(2, 3, -1), Pnt3d(0, 2, 2)};
    NCoonsPatch* patch = patchOn(straightLoop(K));
    patch->setInt("rows", 4);
    patch->setInt("cols", 6);
    const Grid g = gridOf(patch);
    ASSERT_TRUE(g.built);
    for (int i = 0; i < g.rows; ++i)
        for (int j = 0; j < g.cols; ++j) {
            // Parameters run from 0 at the first sample to 1 at the last, so s = i / (rows - 1)
            // and t = j / (cols - 1).
            const double s = i / 3.0, t = j / 5.0;
            // K[1] is weighted by s(1 - t) because edge 0 goes from K[0] to K[1] as s goes from 0
            // to 1.
            const Pnt3d bilinear = (1 - s) * (1 - t) * K[0] + s * (1 - t) * K[1] + s * t * K[2] + (1 - s) * t * K[3];
            expectPntNear(g.at(i, j), bilinear, 1e-12);
        }
    // The first corner must match exactly, with zero tolerance; the other three corners only allow
    // rounding error.
    expectPntNear(g.at(0, 0), K[0], 0);
    expectPntNear(g.at(3, 0), K[1], 1e-15);
    expectPntNear(g.at(3, 5), K[2], 1e-15);
    expectPntNear(g.at(0, 5), K[3], 1e-15);
}

// Curved boundaries that meet head to tail are reproduced along the four edges of the grid.
TEST_F(CoonsPatch, EdgesInterpolateTheBoundaryCurves) {
    std::vector<DagNode*> c = {
        curveThrough({Pnt3d(0, 0, 0), Pnt3d(0.3, -0.5, 1), Pnt3d(0.7, 0.2, -1), Pnt3d(1, 0, 0)}),
        curveThrough({Pnt3d(1, 0, 0), Pnt3d(1.4, 0.5, 0.3), Pnt3d(1, 1, 0)}),
        curveThrough({Pnt3d(1, 1, 0), Pnt3d(0.6, 1.3, 0.5), Pnt3d(0.5, 1, 2), Pnt3d(0.3, 1.2, 0), Pnt3d(0, 1, 0)}),
        curveThrough({Pnt3d(0, 1, 0), Pnt3d(-0.5, 0.5, -0.5), Pnt3d(0, 0, 0)}),
    };
    NCoonsPatch* patch = patchOn(c);
    patch->setInt("rows", 7);
    patch->setInt("cols", 5);
    const Grid g = gridOf(patch);
    ASSERT_TRUE(g.built);
    for (int i = 0; i < 7; ++i) {
        const double s = i / 6.0;
        // On the t = 1 row, curve2 is read backwards because it runs from the s = 1 corner to the
        // s = 0 corner.
        expectPntNear(g.at(i, 0), pointAt(c[0], s), 1e-12);        // t = 0: curve0
        expectPntNear(g.at(i, 4), pointAt(c[2], 1 - s), 1e-12);    // t = 1: curve2 backwards
    }
    for (int j = 0; j < 5; ++j) {
        const double t = j / 4.0;
        expectPntNear(g.at(6, j), pointAt(c[1], t), 1e-12);        // s = 1: curve1
        expectPntNear(g.at(0, j), pointAt(c[3], 1 - t), 1e-12);    // s = 0: curve3 backwards
    }
    // Curved, off-plane edges still give every sample a nonzero normal.
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 5; ++j) EXPECT_GT(g.normal(i, j).length(), 0.0);
}

// Inputs a patch cannot use leave it without a surface, never with a crash or an
// unbounded allocation.
TEST_F(CoonsPatch, UnusableInputsBuildNoGrid) {
    std::vector<DagNode*> loop = straightLoop({Pnt3d(0, 0, 0), Pnt3d(1, 0, 0), Pnt3d(1, 1, 0), Pnt3d(0, 1, 0)});
    // Input curve2 is left unlinked, so the boundary has only three curves.
    NCoonsPatch* patch = patchOn({loop[0], loop[1], nullptr, loop[3]});
    EXPECT_FALSE(gridOf(patch).built);

    DagNode* aim = run("new -type ConstraintAim -path :");  // a "signal" that is no curve
    DagNode::connect(aim, "signal", patch, "curve2");
    // A linked node that is not a Bezier curve counts as missing.
    EXPECT_FALSE(gridOf(patch).built);

    DagNode::connect(loop[2], "signal", patch, "curve2");
    EXPECT_TRUE(gridOf(patch).built);
    run("delete -path " + std::string(loop[2]->path().c_str()));
    // Deleting a linked curve node returns the patch to having no grid.
    EXPECT_FALSE(gridOf(patch).built);
}

TEST_F(CoonsPatch, GridSizeIsBounded) {
    NCoonsPatch* patch = patchOn(straightLoop({Pnt3d(0, 0, 0), Pnt3d(1, 0, 0), Pnt3d(1, 1, 0), Pnt3d(0, 1, 0)}));
    // Either side below 2, including 0 and negatives, gives no grid. A huge row count is clamped
    // to NCoonsPatch::MaxSide instead of being allocated.
    const struct {
        int rows, cols;
        bool built;
        int usedRows, usedCols;
    } cases[] = {{1, 16, false, 0, 0}, {16, 0, false, 0, 0},   {-4, 16, false, 0, 0},
                 {2, 2, true, 2, 2},   {2147483647, 2, true, NCoonsPatch::MaxSide, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols));
        patch->setInt("rows", c.rows);
        patch->setInt("cols", c.cols);
        const Grid g = gridOf(patch);
        EXPECT_EQ(g.built, c.built);
        if (!c.built) continue;
        EXPECT_EQ(g.rows, c.usedRows);
        EXPECT_EQ(g.cols, c.usedCols);
        // Even a clamped grid ends at the far corner (1, 1, 0), so clamping changes the sampling
        // density, not the extent of the surface.
        expectPntNear(g.at(g.rows - 1, g.cols - 1), Pnt3d(1, 1, 0), 1e-12);
    }
}

// Coincident curves and curves shrunk to a point give flat or empty normals, never NaN.
TEST_F(CoonsPatch, DegenerateBoundariesStayFinite) {
    // In the first loop every curve collapses to the point (1, 1, 1), with 4, 3, 5 and 3 control
    // points. In the second loop the curves run back and forth over one segment, so the patch has
    // no area.
    const std::vector<std::vector<DagNode*>> loops = {
        {curveThrough(Points(4, Pnt3d(1, 1, 1))), curveThrough(Points(3, Pnt3d(1, 1, 1))),
         curveThrough(Points(5, Pnt3d(1, 1, 1))), curveThrough(Points(3, Pnt3d(1, 1, 1)))},
        {line(Pnt3d(0, 0, 0), Pnt3d(1, 0, 0)), line(Pnt3d(1, 0, 0), Pnt3d(0, 0, 0)),
         line(Pnt3d(0, 0, 0), Pnt3d(1, 0, 0)), line(Pnt3d(1, 0, 0), Pnt3d(0, 0, 0))},
    };
    for (const auto& loop : loops) {
        const Grid g = gridOf(patchOn(loop));
        ASSERT_TRUE(g.built);
        for (std::size_t k = 0; k < g.points.size(); ++k) {
            // Adding the three components gives a non-finite sum if any one of them is NaN or
            // infinite, so a single check covers the whole vector.
            EXPECT_TRUE(std::isfinite(g.points[k].x + g.points[k].y + g.points[k].z)) << k;
            EXPECT_TRUE(std::isfinite(g.normals[k].x + g.normals[k].y + g.normals[k].z)) << k;
        }
    }
}

class CoonsPatchDrawing : public CoonsPatch {
protected:
    void SetUp() override {
        CoonsPatch::SetUp();
        // Without a display the test is skipped, and later steps never touch OpenGL.
        if (!GLTestContext::makeCurrent()) GTEST_SKIP() << "no OpenGL display";
        GLTestContext::resetMatrices();
        // Halves the scene so the unit square drawn by every test here stays inside the view.
        glScaled(0.5, 0.5, 0.5);
        loop = straightLoop({Pnt3d(0, 0, 0), Pnt3d(1, 0, 0), Pnt3d(1, 1, 0), Pnt3d(0, 1, 0)});
        patch = patchOn(loop);
    }
    std::vector<std::vector<unsigned>> patchHits() {
        // Render mode 1 is the pick pass; each hit is returned as its list of names.
        return GLTestContext::pickHits([&] { drawIn(patch, 1); });
    }
    int polygons(int rows, int cols) {
        patch->setInt("rows", rows);
        patch->setInt("cols", cols);
        // Sets the grid size and then counts the polygons that a render-mode-0 draw hands to
        // feedback.
        return feedbackCounts([&] { drawIn(patch, 0); }).polygons;
    }
    std::vector<DagNode*> loop;
    NCoonsPatch* patch = nullptr;
};

TEST_F(CoonsPatchDrawing, QuadStripsOverTheGrid) {
    // The curves' own queries by parameter are the user's: a draw leaves them as they stand.
    for (int k = 0; k < 4; ++k) loop[k]->setDouble("u", 0.125 * (k + 1));
    // A 2 x 2 grid spans one cell, so this count is the cost of one quad.
    const int oneQuad = polygons(2, 2);  // one strip of four vertices
    ASSERT_GT(oneQuad, 0);
    // A 3 x 5 grid has 2 row gaps times 4 column gaps, which is 8 quads.
    EXPECT_EQ(polygons(3, 5), 8 * oneQuad);
    // Drawing samples the curves without moving their user-set "u".
    for (int k = 0; k < 4; ++k) EXPECT_EQ(loop[k]->getDouble("u"), 0.125 * (k + 1)) << k;
    // a single row spans nothing: no strip
    EXPECT_EQ(polygons(1, 5), 0);
    // A negative column count draws nothing, just like a single row does.
    EXPECT_EQ(polygons(5, -1), 0);
}

TEST_F(CoonsPatchDrawing, SelectedOrIncompletePatchesStayOutOfPicking) {
    // One hit is expected, whose last name is the patch's index.
    const std::vector<unsigned> names = {0, 69, unsigned(patch->index())};
    EXPECT_EQ(patchHits(), std::vector<std::vector<unsigned>>{names});
    patch->setInt("sel", 1);
    EXPECT_TRUE(patchHits().empty());
    // A selected patch drops out of picking but still produces polygons.
    EXPECT_GT(feedbackCounts([&] { drawIn(patch, 0); }).polygons, 0);  // still drawn for the eye
    patch->setInt("sel", 0);
    // Unlinking curve2 makes the patch incomplete, so it yields no hit.
    DagNode::disconnect(loop[2], "signal", patch, "curve2");
    EXPECT_TRUE(patchHits().empty());
}

class ExtrudedShape : public CoonsPatch {};

// Corners of the unit square in the plane x = 0. Edge e runs from EdgeStarts[e] to EdgeStarts[(e +
// 1) % 4].
const Points EdgeStarts = {Pnt3d(0, 0, 0), Pnt3d(0, 0, 1), Pnt3d(0, 1, 1), Pnt3d(0, 1, 0)};

TEST_F(ExtrudedShape, FourStraightEdgesAroundTheUnitSquare) {
    DagNode* shape = run("new -type ExtrudedShape -path :");
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(childNames(shape), (std::vector<std::string>{"Bezier3d0", "Bezier3d1", "Bezier3d2", "Bezier3d3"}));
    // the second, identical render link of each curve replaces the first one
    std::size_t warnings = 0;
    // The next search starts at at + 1, so each warning is counted once. The count of 4 is one
    // warning per curve.
    for (std::size_t at = lastErrors.find("Warning: input of "); at != std::string::npos;
         at = lastErrors.find("Warning: input of ", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 4u);

    std::vector<DagNode*> edges(shape->children().begin(), shape->children().end());
    for (int e = 0; e < 4; ++e) {
        SCOPED_TRACE(e);
        const Pnt3d from = EdgeStarts[std::size_t(e)], to = EdgeStarts[std::size_t((e + 1) % 4)];
        // Each edge's render input is linked to the shape itself.
        EXPECT_EQ(edges[std::size_t(e)]->plug("renderIn")->inputNode(), shape);
        expectPntNear(pointAt(edges[std::size_t(e)], 0.5), from + 0.5 * (to - from), 1e-15);
        expectPntNear(edges[std::size_t(e)]->getPnt3d("following"), from + 0.25 * (to - from), 0);
        EXPECT_EQ(edges[std::size_t(e)]->getPnt3d("back"), to);
        EXPECT_NEAR(edges[std::size_t(e)]->getDouble("ltot"), 1.0, 1e-12);
    }

    // as the boundary of a patch: the unit square of the plane x = 0, facing -x
    NCoonsPatch* patch = patchOn(edges);
    patch->setInt("rows", 3);
    patch->setInt("cols", 4);
    const Grid g = gridOf(patch);
    ASSERT_TRUE(g.built);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            // Edge 0 runs along z, so s = i / 2 gives z, and t = j / 3 gives y. Point (2, 3) is
            // (0, 1, 1).
            expectPntNear(g.at(i, j), Pnt3d(0, j / 3.0, i / 2.0), 1e-12);
            expectVecNear(g.normal(i, j), Vec3d(-1, 0, 0), 1e-9);
        }
}

TEST_F(ExtrudedShape, DrawingDrawsTheCurvesUnderTheShapesName) {
    SKIP_WITHOUT_GL();
    DagNode* shape = run("new -type ExtrudedShape -path :");
    GLTestContext::resetMatrices();
    glScaled(0.5, 0.5, 0.5);
    const auto hits = GLTestContext::pickHits([&] { drawIn(shape, 1); });
    std::set<unsigned> curves;
    for (const auto& hit : hits)
        if (hit.size() >= 6 && hit[0] == 0 && hit[1] == 67 && hit[3] == 0 && hit[4] == 65) curves.insert(hit[5]);
    EXPECT_EQ(curves, (std::set<unsigned>{0, 1, 2, 3}));
}

// Curves, a patch on them and a constraint between two of them come back from a scene file
// with their points and links.
TEST_F(ExtrudedShape, SceneFileKeepsCurvesPatchAndConstraint) {
    DagNode* shape = run("new -type ExtrudedShape -path :");
    std::vector<DagNode*> edges(shape->children().begin(), shape->children().end());
    // Resampling edge 1 to 7 points and moving its "following" handle bends it, so the file must
    // carry more than the four default edges.
    edges[1]->setInt("n", 7);
    edges[1]->setPnt3d("following", Pnt3d(0, 0.5, 1.5));
    // A copy taken before saving, to compare against after loading.
    const Points bent = edges[1]->getPnt3dArray("ci");
    NCoonsPatch* patch = patchOn(edges);
    patch->setInt("rows", 4);
    const Grid before = gridOf(patch);
    DagNode* constraint = run("new -type CurveConstraint -path :");
    // With front0 false, the constraint copies the back of curve0 into the end of curve1 that
    // front1 selects.
    constraint->setBool("front0", false);
    DagNode::connect(edges[0], "signal", constraint, "curve0");
    DagNode::connect(edges[2], "signal", constraint, "curve1");

    const std::string shapePath = shape->path().c_str();
    const std::string file = scratch::path("bezier_surfaces.crv");
    run("save -file " + file);
    ASSERT_EQ(lastErrors, "");
    run("newscene");
    run("load -file " + file);
    ASSERT_EQ(lastErrors, "");
    std::remove(file.c_str());

    DagNode* loadedShape = node(shapePath.c_str());
    ASSERT_NE(loadedShape, nullptr);
    ASSERT_EQ(loadedShape->children().size(), 4u);
    // The second child is the bent edge, which relies on load keeping the child order.
    DagNode* loadedBent = *std::next(loadedShape->children().begin());
    // the file keeps six significant digits
    const Points loadedPoints = loadedBent->getPnt3dArray("ci");
    ASSERT_EQ(loadedPoints.size(), bent.size());
    for (std::size_t k = 0; k < bent.size(); ++k) expectPntNear(loadedPoints[k], bent[k], 1e-6);
    // After newscene and load, the patch is found by its default name.
    auto* loadedPatch = static_cast<NCoonsPatch*>(node(":CoonsPatch0"));
    ASSERT_NE(loadedPatch, nullptr);
    const Grid after = gridOf(loadedPatch);
    ASSERT_TRUE(after.built);
    EXPECT_EQ(after.rows, 4);
    // The grid is rebuilt from control points that were rounded in the file, hence the looser
    // tolerance.
    for (std::size_t k = 0; k < before.points.size(); ++k) expectPntNear(after.points[k], before.points[k], 1e-5);

    DagNode* third = *std::next(loadedShape->children().begin(), 2);
    node(":Clock0")->setInt("f", 5);
    root->update("update");
    // A frame step after loading copies edge 0's back, (0, 0, 1), over edge 2's own front, (0, 1,
    // 1). This shows the constraint's links survived the file.
    EXPECT_EQ(third->getPnt3d("front"), Pnt3d(0, 0, 1));  // the back of the first edge
}

// The source runs from (1, 2, 3) to (4, 5, 6) and the follower from (0, 0, 0) to (0, 0, 10),
// linked as curve0 and curve1.
class CurveConstraint : public BezierFixture {
protected:
    void SetUp() override {
        BezierFixture::SetUp();
        source = line(Pnt3d(1, 2, 3), Pnt3d(4, 5, 6));
        follower = line(Pnt3d(0, 0, 0), Pnt3d(0, 0, 10));
        constraint = run("new -type CurveConstraint -path :");
        DagNode::connect(source, "signal", constraint, "curve0");
        DagNode::connect(follower, "signal", constraint, "curve1");
    }
    void stepTo(int frame) {
        // The constraint copies only when the clock's frame changes, so repeating a frame copies
        // nothing.
        node(":Clock0")->setInt("f", frame);
        root->update("update");
    }
    DagNode* source = nullptr;
    DagNode* follower = nullptr;
    DagNode* constraint = nullptr;
};

TEST_F(CurveConstraint, CopiesTheChosenEndOnEachFrameStep) {
    // A new constraint links its "f" to the scene clock without being asked.
    EXPECT_EQ(constraint->plug("f")->inputNode(), node(":Clock0"));
    const struct {
        bool front0, front1;
        const char* target;
        Pnt3d expected;
    } cases[] = {{true, true, "front", Pnt3d(1, 2, 3)},
                 {false, true, "front", Pnt3d(4, 5, 6)},
                 {false, false, "back", Pnt3d(4, 5, 6)},
                 {true, false, "back", Pnt3d(1, 2, 3)}};
    int frame = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.front0) + std::to_string(c.front1));
        // Resetting both follower ends keeps the previous case's copy from posing as this case's
        // result.
        follower->setPnt3d("front", Pnt3d(0, 0, 0));
        follower->setPnt3d("back", Pnt3d(0, 0, 10));
        constraint->setBool("front0", c.front0);
        constraint->setBool("front1", c.front1);
        stepTo(++frame);
        EXPECT_EQ(follower->getPnt3d(c.target), c.expected);
        // The follower is a three-point line, so its back is control point 2.
        EXPECT_EQ(follower->getPnt3dArray("ci")[c.front1 ? 0 : 2], c.expected);  // the end point follows
    }
}

TEST_F(CurveConstraint, FollowsTheSourceAtTheNextStepOnly) {
    stepTo(1);
    source->setPnt3d("front", Pnt3d(9, 9, 9));
    // Moving the source copies nothing until the next step.
    EXPECT_EQ(follower->getPnt3d("front"), Pnt3d(1, 2, 3));
    stepTo(1);  // the same frame: no step
    EXPECT_EQ(follower->getPnt3d("front"), Pnt3d(1, 2, 3));
    stepTo(2);
    EXPECT_EQ(follower->getPnt3d("front"), Pnt3d(9, 9, 9));
}

TEST_F(CurveConstraint, MissingOrForeignCurvesCopyNothing) {
    DagNode::disconnect(source, "signal", constraint, "curve0");
    stepTo(1);
    // Without curve0 the follower keeps its own front.
    EXPECT_EQ(follower->getPnt3d("front"), Pnt3d(0, 0, 0));

    DagNode* aim = run("new -type ConstraintAim -path :");
    DagNode::connect(aim, "signal", constraint, "curve0");
    stepTo(2);
    EXPECT_EQ(follower->getPnt3d("front"), Pnt3d(0, 0, 0));
    DagNode::connect(aim, "signal", constraint, "curve1");
    DagNode::connect(source, "signal", constraint, "curve0");
    stepTo(3);
    // A non-curve on curve1 also blocks the copy, even though curve0 is a real curve again.
    EXPECT_EQ(follower->getPnt3d("front"), Pnt3d(0, 0, 0));
}

// A handle the user linked follows its link: the constraint copies nothing into it, which would
// write the link's source, and says so once while it stays linked.
TEST_F(CurveConstraint, LeavesALinkedEndToItsLinkAndSaysSoOnce) {
    DagNode* locator = run("new -type Locator -path :");
    ASSERT_NE(locator, nullptr);
    // The locator is placed through its parent transform, so its "pos" is (0.3, 0.6, 0).
    locator->parent()->setDouble("tx", 0.3);
    locator->parent()->setDouble("ty", 0.6);
    ASSERT_EQ(locator->getPnt3d("pos"), Pnt3d(0.3, 0.6, 0));
    run("connect -src " + std::string(locator->path().c_str()) + ".pos -dst " + std::string(follower->path().c_str()) + ".front");
    ASSERT_EQ(lastErrors, "");
    const std::string line = "Warning: " + std::string(constraint->path().c_str()) + " copies no end into " +
                             std::string(follower->path().c_str()) + ".front, which follows its link.\n";
    for (int frame = 1; frame <= 3; ++frame) {
        testing::internal::CaptureStderr();
        stepTo(frame);
        // The warning is printed on the first frame of the link only.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), frame == 1 ? line : "") << frame;
        EXPECT_EQ(locator->getPnt3d("pos"), Pnt3d(0.3, 0.6, 0)) << frame;
        EXPECT_EQ(follower->getPnt3d("front"), Pnt3d(0.3, 0.6, 0)) << frame;
    }
    // Unlinked, the end is the constraint's again; linked again, it is said again.
    DagNode::disconnect(locator, "pos", follower, "front");
    stepTo(4);
    // Once unlinked, the next step copies the source front again.
    EXPECT_EQ(follower->getPnt3d("front"), Pnt3d(1, 2, 3));
    DagNode::connect(locator, "pos", follower, "front");
    testing::internal::CaptureStderr();
    stepTo(5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
}

TEST_F(CurveConstraint, WithoutAClockItIsMadeButNeverLinked) {
    // Deleting the clock leaves the new constraint with nothing to link "f" to.
    run("delete -path :Clock0");
    DagNode* lone = run("new -type CurveConstraint -path :");
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->plug("f")->input(), nullptr);
    EXPECT_TRUE(lastErrors.empty()) << lastErrors;
}

TEST_F(CoonsPatchDrawing, NodesReadWithoutPlugsTheyUseDrawAndStepWithoutThem) {
    // The file decides a loaded node's plugs: a damaged one may lack any plug the curve, the
    // patch or the constraint reads, and must still load, draw, pick and step.
    DagNode* constraint = run("new -type CurveConstraint -path :");
    DagNode::connect(loop[0], "signal", constraint, "curve0");
    DagNode::connect(loop[1], "signal", constraint, "curve1");
    const std::string file = scratch::path("bezier_without_plugs.crv");
    run("save -file " + file);
    std::string saved;
    {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) saved.append(buffer, got);
        std::fclose(f);
    }
    const char* const renamings[][2] = {
        {"  u u ", "  v v "}, {"  pu pu ", "  qu qu "}, {"  tu tu ", "  su su "},
        {"  ci ci ", "  cj cj "}, {"  front front ", "  fr fr "}, {"  curve0 curve0 ", "  cx cx "},
    };
    for (const auto& r : renamings) {
        std::string damaged = saved;
        // The search resumes at the spot just replaced. This ends only because no replacement
        // contains its search text.
        for (std::size_t at = damaged.find(r[0]); at != std::string::npos; at = damaged.find(r[0], at))
            damaged.replace(at, std::string(r[0]).size(), r[1]);
        // The name must occur in the file; otherwise the case would damage nothing.
        ASSERT_NE(damaged, saved) << r[0];
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(damaged.data(), 1, damaged.size(), f);
        std::fclose(f);
        run("load -file " + file);
        // Each damaged file must load, draw, pick, step and give a length without failing.
        ASSERT_NE(node(":Bezier3d0"), nullptr) << r[0] << ": " << lastErrors;
        drawIn(root, 0);
        GLTestContext::pickHits([&] { drawIn(root, 1); });
        node(":Clock0")->setInt("f", node(":Clock0")->getInt("f") + 1);
        root->update("update");
        node(":Bezier3d0")->getDouble("ltot");
    }
    std::remove(file.c_str());
}

}  // namespace
