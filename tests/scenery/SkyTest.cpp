/*
 * Tests the sky. SkyGrid's math gives a view direction a colour between up, horizon and down,
 * finds the far-face corners of a Frustum, fills a grid table and places a background image.
 * PlugSky stores a grid as text and copies it. The Sky node of the default scene draws through its
 * camera. The node tests give the first camera the unit-cube frustum; each draw sets the root's
 * render mode, signals the root and then the camera, and captures the sky's polygons in feedback
 * mode.
 */
#include "SceneryTestScene.h"
#include "support/GLTestContext.h"

#include "graph/Plug.h"
#include "scene/Frustum.h"
#include "scenery/PlugSky.h"
#include "scenery/SkyGrid.h"
#include "support/ScratchPath.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

const Rgb3d Up(0.78, 0.87, 0.92);
const Rgb3d Horizon(0.56, 0.74, 0.84);
const Rgb3d Down(0.3, 0.2, 0.1);

// Only sizeHorizon changes between cases; the three colours are fixed so the expected blends can
// be written from them.
SkyGrid::Colors colors(double sizeHorizon) {
    SkyGrid::Colors c;
    c.up = Up;
    c.horizon = Horizon;
    c.down = Down;
    c.sizeHorizon = sizeHorizon;
    return c;
}

void expectColor(const Rgb3d& actual, const Rgb3d& expected, double tolerance = 1e-12) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
}

// The frustum of the cube [-1, 1]^3 seen from the origin looking down -z: far face at z = 1.
Frustum unitCube() { return Frustum::fromMatrices(Mat4d::identity(), Mat4d::identity()); }

TEST(SkyGradient, ColourFollowsTheAngleToUp) {
    const Vec3d up(0, 0, 1);
    // At 45 degrees sin^2 and cos^2 are both 0.5. The weight is therefore 0.5 for the upward case
    // and the downward one alike.
    const double t45 = 1.0 - 0.5;  // sin^2 45 degrees with sizeHorizon 2
    const struct {
        Vec3d direction;
        double sizeHorizon;
        Rgb3d expected;
    } cases[] = {
        {Vec3d(0, 0, 1), 2.0, Up},
        {Vec3d(1, 0, 0), 2.0, Horizon},  // s = 0 takes the lower branch with t = 1
        {Vec3d(0, 0, -1), 2.0, Down},
        {Vec3d(0, std::sqrt(0.5), std::sqrt(0.5)), 2.0, Up + (Horizon - Up) * t45},
        {Vec3d(0, std::sqrt(0.5), -std::sqrt(0.5)), 2.0, Down + (Horizon - Down) * t45},
        {Vec3d(0, std::sqrt(0.5), std::sqrt(0.5)), 0.0, Up},
        {Vec3d(1, 0, 0), 0.0, Down},
    };
    for (const auto& c : cases) {
        // Each case is labelled by its sizeHorizon in failure output; the cases that share a
        // sizeHorizon are told apart by their expected colour.
        SCOPED_TRACE(c.sizeHorizon);
        expectColor(SkyGrid::colorOf(c.direction, up, colors(c.sizeHorizon)), c.expected);
    }
}

TEST(SkyGradient, FarFaceCornersComeFromThePlanesAndDegenerateOnesAreTheOrigin) {
    // With identity matrices the far face is z = 1 of the cube. Each corner meets one side plane,
    // one vertical plane and the far plane.
    const SkyGrid::FarFace face = SkyGrid::farFace(unitCube());
    EXPECT_EQ(face.leftBottom, Pnt3d(-1, -1, 1));
    EXPECT_EQ(face.leftTop, Pnt3d(-1, 1, 1));
    EXPECT_EQ(face.rightBottom, Pnt3d(1, -1, 1));
    // A default Frustum has no planes to meet, and each corner checked comes back as the origin.
    const SkyGrid::FarFace zero = SkyGrid::farFace(Frustum());
    EXPECT_EQ(zero.leftBottom, Pnt3d(0, 0, 0));
    EXPECT_EQ(zero.rightBottom, Pnt3d(0, 0, 0));
}

TEST(SkyGradient, GridRecordsLieAtTheFarEndAndCarryTheirDirectionsColour) {
    PlugSky::Table table;
    // This builds an 8 x 8 grid over the unit cube's far face, with up along +z and a horizon size
    // of 2.
    SkyGrid::fill(table, 8, SkyGrid::farFace(unitCube()), Vec3d(0, 0, 1), colors(2.0));
    ASSERT_EQ(table.width(), 8);
    ASSERT_EQ(table.height(), 8);
    // Record (i, j) sits at index j * width + i: column i from the left, row j from the bottom.
    const SkyRecord& r = table.data()[2 * 8 + 7];
    // Columns and rows step by 2/7: column 7 is x = -1 + 2 * 7 / 7 = 1, and row 2 is y = -1 + 4/7.
    // Every record shares z = -0.9999.
    EXPECT_EQ(r.position, Vec3d(1.0, 2.0 * 2 / 7 - 1.0, -0.9999));
    const SkyRecord& corner = table(0, 0);
    EXPECT_EQ(corner.position, Vec3d(-1, -1, -0.9999));
    // Direction (-1, -1, 1) / sqrt 3: s = 1 / sqrt 3, t = 2 / 3.
    expectColor(corner.color, Up + (Horizon - Up) * (2.0 / 3.0));
    // The reserved fields of a filled record are left at zero.
    for (double reserved : corner.reserved) EXPECT_EQ(reserved, 0.0);
}

TEST(SkyGradient, DegenerateFrustumGivesTheHorizonColourEverywhere) {
    PlugSky::Table table;
    SkyGrid::fill(table, 8, SkyGrid::farFace(Frustum()), Vec3d(0, 0, 1), colors(2.0));
    // Every corner is the origin, so no direction can be formed. Every record must still get the
    // horizon colour, and a NaN would fail the comparison.
    for (std::size_t k = 0; k < table.size(); ++k) expectColor(table.data()[k].color, Horizon);
}

TEST(SkyGradient, ShrinkingKeepsTheArrayAndResolutionsAreBounded) {
    PlugSky::Table table;
    SkyGrid::fill(table, 10, SkyGrid::farFace(unitCube()), Vec3d(0, 0, 1), colors(2.0));
    // The array address is kept to check that the smaller fill reuses it.
    const SkyRecord* array = table.data();
    SkyGrid::fill(table, 8, SkyGrid::farFace(unitCube()), Vec3d(0, 0, 1), colors(2.0));
    EXPECT_EQ(table.data(), array);
    EXPECT_EQ(table.width(), 8);
    for (int n : {1, 0, -5}) {
        SkyGrid::fill(table, n, SkyGrid::farFace(unitCube()), Vec3d(0, 0, 1), colors(2.0));
        // Resolutions of 1, 0 and -5 all become 2 per side, and every colour stays a number.
        EXPECT_EQ(table.width(), 2);
        for (std::size_t k = 0; k < table.size(); ++k) EXPECT_FALSE(std::isnan(table.data()[k].color.r));
    }
    // The low-resolution grid is rebuilt at every paint: a hand-set resolution cannot make
    // that take seconds.
    SkyGrid::fill(table, 2147483647, SkyGrid::farFace(unitCube()), Vec3d(0, 0, 1), colors(2.0));
    // The largest int is capped at 128 per side.
    EXPECT_EQ(table.width(), 128);
}

TEST(SkyImagePlacement, UnscrolledShowsTheImageOnceUpright) {
    const SkyGrid::Placement p =
        SkyGrid::placement(false, Pnt3d(5, 0, 0), Pnt3d(0, 0, 0), Vec3d(0, 0, 1), 0.5, 0.5);
    EXPECT_DOUBLE_EQ(p.s(0.0), 0.0);
    EXPECT_DOUBLE_EQ(p.t(0.0), 1.0);  // bottom-left
    EXPECT_DOUBLE_EQ(p.s(1.0), 1.0);
    EXPECT_DOUBLE_EQ(p.t(1.0), 0.0);  // top-right
}

TEST(SkyImagePlacement, ScrolledWindowFollowsHeadingAndPitch) {
    const Vec3d up(0, 0, 1);
    const SkyGrid::Placement level = SkyGrid::placement(true, Pnt3d(0, 5, 0), Pnt3d(0, 0, 0), up, 0.5, 0.5);
    EXPECT_DOUBLE_EQ(level.voff, 0.5);
    // The eye is on +y of the target with a level view, so voff is half and uoff a quarter turn.
    EXPECT_DOUBLE_EQ(level.uoff, 0.25);  // eye on +y: a quarter turn
    EXPECT_DOUBLE_EQ(level.t(0.0) - level.t(1.0), 0.5);  // half the image height up the screen
    // Scales of 0.5 make the view cover half the image in each direction.
    EXPECT_DOUBLE_EQ(level.s(1.0) - level.s(0.0), 0.5);
    const SkyGrid::Placement down = SkyGrid::placement(true, Pnt3d(0, 0, 5), Pnt3d(0, 0, 0), up, 1, 1);
    // An eye above, looking down, gives voff 1; an eye below, looking up, gives 0.
    EXPECT_DOUBLE_EQ(down.voff, 1.0);
    const SkyGrid::Placement upward = SkyGrid::placement(true, Pnt3d(0, 0, -5), Pnt3d(0, 0, 0), up, 1, 1);
    EXPECT_DOUBLE_EQ(upward.voff, 0.0);
    // An up vector longer than one must not drive acos out of its domain.
    const SkyGrid::Placement longUp =
        SkyGrid::placement(true, Pnt3d(0, 0, 5), Pnt3d(0, 0, 0), Vec3d(0, 0, 3), 1, 1);
    // An up vector of length 3 would give a cosine of 3 if used without normalising; the result
    // must still be a number.
    EXPECT_FALSE(std::isnan(longUp.voff));
}

// ---- the plug ---------------------------------------------------------------------------------

std::string written(const PlugSky& plug) {
    std::ostringstream out;
    plug.writeValue(out);
    return out.str();
}

TEST(PlugSkyText, EmptyTableWritesTwoZerosAndReadsBackEmpty) {
    std::unique_ptr<Plug> plug(PlugSky::create(nullptr));
    PlugSky& sky = static_cast<PlugSky&>(*plug);
    // Width and height are each followed by a space, even for an empty table.
    EXPECT_EQ(written(sky), "0 0 ");
    std::istringstream in("0 0 ");
    ASSERT_TRUE(sky.readValue(in));
    EXPECT_EQ(sky.value().size(), 0u);
    // Reading a 0 x 0 table frees the array, so data() is null.
    EXPECT_EQ(sky.value().data(), nullptr);
}

TEST(PlugSkyText, RecordsRoundTripToSixDigits) {
    std::unique_ptr<Plug> plug(PlugSky::create(nullptr));
    PlugSky& sky = static_cast<PlugSky&>(*plug);
    sky.value().allocate(2, 1);
    sky.value()(0, 0) = SkyRecord{{1, 2, 3}, Vec3d(-1, -1, -0.9999), Rgb3d(0.78, 0.87, 0.123456789)};
    sky.value()(1, 0) = SkyRecord{{0, 0, 0}, Vec3d(1, -1, -0.9999), Rgb3d(0.5, 0.25, 1)};
    const std::string text = written(sky);
    // Each record writes three reserved values, three for position and three for colour. Default
    // stream precision is six significant digits, so 0.123456789 is written as 0.123457.
    EXPECT_EQ(text, "2 1 1 2 3 -1 -1 -0.9999 0.78 0.87 0.123457 0 0 0 1 -1 -0.9999 0.5 0.25 1 ");
    std::unique_ptr<Plug> copy(PlugSky::create(nullptr));
    PlugSky& back = static_cast<PlugSky&>(*copy);
    std::istringstream in(text);
    ASSERT_TRUE(back.readValue(in));
    // Writing the read-back table gives the same text, so six-digit values survive a round trip
    // unchanged.
    EXPECT_EQ(written(back), text);
    EXPECT_EQ(back.value()(1, 0).position, Vec3d(1, -1, -0.9999));
}

TEST(PlugSkyText, DamagedTextIsReportedAndKeepsTheTable) {
    const char* damaged[] = {"2 2 1 2 3", "-1 4 ", "3 x ", "1 1 1 2 3 4 5 6 7 8 oops ",
                             "2000000 2000000 0 0 0 0 0 0 0 0 0 "};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        std::unique_ptr<Plug> plug(PlugSky::create(nullptr));
        PlugSky& sky = static_cast<PlugSky&>(*plug);
        sky.value().allocate(1, 1);
        std::istringstream in(text);
        CaptureStderr();
        EXPECT_FALSE(sky.readValue(in));
        EXPECT_NE(GetCapturedStderr().find("Error: "), std::string::npos);
        // Each failure prints an "Error: " line and keeps the 1 x 1 table that was there before.
        EXPECT_EQ(sky.value().width(), 1);
    }
}

TEST(PlugSkyText, AssignCopiesTheSourceTable) {
    std::unique_ptr<Plug> a(PlugSky::create(nullptr));
    std::unique_ptr<Plug> b(PlugSky::create(nullptr));
    PlugSky& source = static_cast<PlugSky&>(*a);
    source.value().allocate(3, 3);
    source.value()(2, 2).color = Rgb3d(0.1, 0.2, 0.3);
    // assign takes a pointer to a Table. The copy gets its own array, holding the same records.
    b->assign(&source.value());
    const PlugSky::Table& copy = static_cast<PlugSky&>(*b).value();
    ASSERT_EQ(copy.width(), 3);
    EXPECT_NE(copy.data(), source.value().data());
    EXPECT_EQ(copy(2, 2).color, Rgb3d(0.1, 0.2, 0.3));
}

// ---- the node ---------------------------------------------------------------------------------

class SkyNode : public SceneryTest {
protected:
    void SetUp() override {
        SceneryTest::SetUp();
        // :Sky0 is the sky that root->init() creates by default; the fixture requires both it and
        // a camera.
        sky = node(":Sky0");
        camera = firstCamera();
        ASSERT_NE(sky, nullptr);
        ASSERT_NE(camera, nullptr);
        Frustum cube = unitCube();
        // The unit-cube frustum makes the drawn grid match the far face used by the SkyGrid tests.
        camera->setData("frustum", &cube);
    }
    // One draw in render mode mode, as the root's pass does it, after a camera signal.
    std::vector<std::vector<FeedbackVertex>> drawn(int mode) {
        // The tests use render mode 0 for interactive drawing, 1 for picking and 2 for the final
        // render.
        root->setInt("renderIn", mode);
        root->setSignal("renderIn");  // as every paint does
        camera->setSignal("signal");
        // The root signal comes first and the camera signal after it; only after a camera signal
        // does the sky pick up changed settings, as SettingsWaitForTheNextCameraSignal shows.
        return feedbackPolygons([this] { sky->update("renderOut"); });
    }
    // The columns of the grid a drawing shows: its vertices' distinct window x.
    static int columnsDrawn(const std::vector<std::vector<FeedbackVertex>>& polygons) {
        std::set<long> columns;
        for (const auto& polygon : polygons)
            for (const FeedbackVertex& v : polygon) columns.insert(std::lround(v.x * 16.0));
        return static_cast<int>(columns.size());
    }
    const PlugSky::Table& table(const char* name) {
        // data() of a sky plug points at its Table, which is read here without copying.
        return *static_cast<const PlugSky::Table*>(sky->plug(name)->data());
    }

    DagNode* sky = nullptr;
    DagNode* camera = nullptr;
};

TEST_F(SkyNode, FollowsTheFirstCameraAndItsParentsRenderMode) {
    EXPECT_EQ(sky->plug("camera")->inputNode(), camera);
    EXPECT_EQ(sky->plug("renderIn")->inputNode(), root);
    // None of the messages printed while the scene was built may mention the sky.
    EXPECT_EQ(lastErrors.find("Sky"), std::string::npos) << lastErrors;
}

TEST_F(SkyNode, InteractiveDrawCompilesTheGradientGridBehindEverything) {
    SKIP_WITHOUT_GL();
    const auto polygons = drawn(0);
    // The default grid has 8 columns of vertices across the viewport.
    EXPECT_EQ(columnsDrawn(polygons), 8);
    // 7 strips of 7 quads: 49 quads, however the pipeline splits them.
    double area = 0.0;
    for (const auto& polygon : polygons) {
        for (const FeedbackVertex& v : polygon) {
            // Every vertex lands at the same window depth, near the far end of the [0, 1] depth
            // range.
            EXPECT_NEAR(v.z, 0.99995, 1e-5);
        }
        // Each polygon's area is summed as a fan of triangles from its first vertex. A total equal
        // to the 100 x 100 viewport means no gaps and no overlaps.
        for (std::size_t k = 1; k + 1 < polygon.size(); ++k)
            area += 0.5 * std::fabs((polygon[k].x - polygon[0].x) * (polygon[k + 1].y - polygon[0].y) -
                                    (polygon[k + 1].x - polygon[0].x) * (polygon[k].y - polygon[0].y));
    }
    EXPECT_NEAR(area, 100.0 * 100.0, 1.0);
    // The bottom-left vertex carries its direction's colour.
    bool foundCorner = false;
    for (const auto& polygon : polygons)
        for (const FeedbackVertex& v : polygon)
            if (v.x < 0.5 && v.y < 0.5) {
                foundCorner = true;
                // This is the bottom-left record's colour from the grid test, 0.78 + (0.56 - 0.78)
                // * 2/3. Feedback returns floats, hence the 1e-3 tolerance.
                EXPECT_NEAR(v.r, 0.78 + (0.56 - 0.78) * 2.0 / 3.0, 1e-3);
            }
    EXPECT_TRUE(foundCorner);
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    // The sky draw must leave depth writes switched on for whatever is drawn after it.
    EXPECT_TRUE(depthWrites);
}

TEST_F(SkyNode, PickingDrawsNothingNoSkyDrawsNothingButBothSignal) {
    SKIP_WITHOUT_GL();
    // Picking mode captures no polygons.
    EXPECT_TRUE(drawn(1).empty());
    sky->setBool("noSky", true);
    EXPECT_TRUE(drawn(0).empty());
    // With noSky set, nothing is drawn, yet renderOut is left clean.
    EXPECT_FALSE(sky->plug("renderOut")->isDirty());
}

TEST_F(SkyNode, FinalRenderUsesTheFullSizeImageInteractiveTheSmallCopy) {
    SKIP_WITHOUT_GL();
    testImages()["sky.img"] = gradientImage(40, 30);
    sky->setString("matteBg", "sky.img");
    // The interactive draw comes first, so both the low-resolution and full-size textures exist
    // when they are queried.
    drawn(0);
    EXPECT_FALSE(drawn(2).empty());
    GLint width = 0;
    GLint height = 0;
    glBindTexture(GL_TEXTURE_2D, GLuint(sky->getInt("texnameLores")));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    // The interactive texture is resampled to 256 x 256, while the final-render texture keeps the
    // image's own 40 x 30.
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 256);
    glBindTexture(GL_TEXTURE_2D, GLuint(sky->getInt("texnameHires")));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
}

TEST_F(SkyNode, TexturedGridMapsTheImageUprightOverTheViewport) {
    SKIP_WITHOUT_GL();
    testImages()["sky.img"] = gradientImage(4, 4);
    sky->setString("matteBg", "sky.img");
    const auto polygons = drawn(0);
    ASSERT_FALSE(polygons.empty());
    for (const auto& polygon : polygons)
        for (const FeedbackVertex& v : polygon) {
            // A white vertex colour shows the texture unchanged. s follows window x and t runs
            // from 1 at the bottom to 0 at the top, as in the unscrolled placement.
            EXPECT_NEAR(v.r, 1.0, 1e-6);  // white under the texture
            EXPECT_NEAR(v.s, v.x / 100.0, 1e-4);
            EXPECT_NEAR(v.t, 1.0 - v.y / 100.0, 1e-4);
        }
}

TEST_F(SkyNode, MissingImageAfterAValidOneFallsBackToTheGradientWithOneErrorLine) {
    SKIP_WITHOUT_GL();
    testImages()["sky.img"] = gradientImage(4, 4);
    sky->setString("matteBg", "sky.img");
    drawn(0);
    const GLuint old = GLuint(sky->getInt("texnameLores"));
    ASSERT_NE(old, 0u);
    sky->setString("matteBg", "missing.img");
    CaptureStderr();
    drawn(0);
    // Two draws after the bad name, but only one error line is expected in the captured output.
    drawn(0);
    const std::string errors = GetCapturedStderr();
    EXPECT_EQ(sky->getInt("texnameLores"), 0);
    EXPECT_FALSE(glIsTexture(old));
    EXPECT_EQ(errors, "Error: image file missing.img cannot be read.\n");
    const auto polygons = drawn(0);
    ASSERT_FALSE(polygons.empty());
    // A red below 0.99 means the first vertex is not white, so the gradient colours are back.
    EXPECT_LT(polygons.front().front().r, 0.99);  // gradient colours again
}

TEST_F(SkyNode, SettingsWaitForTheNextCameraSignal) {
    SKIP_WITHOUT_GL();
    drawn(0);
    sky->setInt("resolution", 4);
    // Setting the resolution does not dirty the display list at once.
    EXPECT_FALSE(sky->plug("listLores")->isDirty());
    root->setSignal("renderIn");  // a paint without a camera signal draws the list it has
    // A paint without a camera signal still draws the old 8-column list.
    EXPECT_EQ(columnsDrawn(feedbackPolygons([this] { sky->update("renderOut"); })), 8);
    // After a camera signal, the grid is rebuilt with 4 columns.
    EXPECT_EQ(columnsDrawn(drawn(0)), 4);
}

// The grids and display lists belong to the drawing, made in its GL context: what the scene saves
// is the same whether a picture was drawn or not.
TEST_F(SkyNode, DrawingLeavesTheSavedGridsAndListsAsTheSceneHadThem) {
    SKIP_WITHOUT_GL();
    drawn(0);
    // Both an interactive and a final draw run before the saved plugs are checked.
    drawn(2);
    for (const char* grid : {"skyLores", "skyHires"}) {
        std::ostringstream out;
        sky->plug(grid)->writeValue(out);
        EXPECT_EQ(out.str(), "0 0 ") << grid;
    }
    // Both display list names read back as 0 after drawing.
    EXPECT_EQ(sky->plug("listLores")->rawInt(), 0);
    EXPECT_EQ(sky->plug("listHires")->rawInt(), 0);
}

TEST_F(SkyNode, SceneFileKeepsGridSettingsAndCameraButNotTextures) {
    // The grid is filled directly through the plug's data, so the save must write whatever the
    // table holds.
    PlugSky::Table& grid = *static_cast<PlugSky::Table*>(sky->plug("skyLores")->data());
    grid.allocate(3, 2);
    grid(2, 1) = SkyRecord{{0, 0, 0}, Vec3d(1, 1, -0.9999), Rgb3d(0.25, 0.5, 0.75)};
    sky->setString("matteBg", "sky picture.jpg");
    sky->setInt("resolution", 12);
    // The scene is saved to a scratch path, a new scene is made, the file is loaded back and then
    // removed.
    const std::string file = scratch::path("h22_sky.crv");
    run("save -file " + file);
    ASSERT_EQ(lastErrors, "");
    run("newscene");
    run("load -file " + file);
    ASSERT_EQ(lastErrors, "");
    std::remove(file.c_str());
    sky = node(":Sky0");
    ASSERT_NE(sky, nullptr);
    const PlugSky::Table& back = table("skyLores");
    ASSERT_EQ(back.width(), 3);
    ASSERT_EQ(back.height(), 2);
    // The hand-set record, the file name with its space, the resolution and the camera link all
    // come back after loading.
    EXPECT_EQ(back(2, 1).color, Rgb3d(0.25, 0.5, 0.75));
    EXPECT_EQ(sky->getString("matteBg"), "sky picture.jpg");
    EXPECT_EQ(sky->getInt("resolution"), 12);
    EXPECT_EQ(sky->plug("camera")->inputNode(), firstCamera());
    // Texture names are not restored; texnameLores is dirty, so the next draw makes a new texture.
    EXPECT_TRUE(sky->plug("texnameLores")->isDirty());
}

}  // namespace
