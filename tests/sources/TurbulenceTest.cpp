#include "SourcesTestRoot.h"
#include "support/BitDigest.h"
#include "support/GLFeedback.h"
#include "support/GLTestContext.h"
#include "support/TwistExpect.h"

#include "commands/Command.h"
#include "graph/DataBlock.h"
#include "graph/NShape.h"
#include "graph/Plug.h"
#include "math/Random.h"
#include "sources/NTurbulence.h"
#include "sources/TurbulenceField.h"
#include "vortex/FrozenSetField.h"
#include "vortex/NVortexSet.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The bits of every eddy, position and axis, in order.
std::string eddyBits(const TurbulenceField& field) {
    BitDigest digest;
    for (const TurbulenceEddy& e : field.eddies) {
        digest.add(&e.pos.x, 3);
        digest.add(&e.axis.x, 3);
    }
    return digest.text();
}

// What a step did with the eddies: held them where they were, moved them, or either (a box
// without a field).
enum class EddiesAfter { Held, Moved, Either };

void expectSameEddies(const TurbulenceField& actual, const TurbulenceField& expected) {
    ASSERT_EQ(actual.eddies.size(), expected.eddies.size());
    for (size_t i = 0; i < actual.eddies.size(); ++i) {
        EXPECT_EQ(actual.eddies[i].pos, expected.eddies[i].pos) << i;
        EXPECT_EQ(actual.eddies[i].axis, expected.eddies[i].axis) << i;
    }
}

// A root with ":Clock0", ":VortexSet0" and a turbulence node under its own transform.
class TurbulenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        SourcesTestRoot::registerTypes();
        DagNode::counterRegistry().clear();
        root = new SourcesTestRoot();
        root->init();
        DagNode::root() = root;
        DagNode::assignDefaultName(root);
        clock = run("new -type Clock -path :");
        set = run("new -type VortexSet -path :");
        turbulence = run("new -type Turbulence -path :");
        ASSERT_NE(clock, nullptr);
        ASSERT_NE(set, nullptr);
        ASSERT_NE(turbulence, nullptr);
    }
    void TearDown() override {
        delete root;
        DagNode::root() = nullptr;
    }

    DagNode* run(const std::string& line) { return Command::execute(String(line.c_str())); }
    const TurbulenceField& field() { return *static_cast<TurbulenceField*>(turbulence->plug("dtl")->data()); }
    void updateAt(int f) {
        clock->setInt("f", f);
        turbulence->plug("update")->update();
    }
    TwistLog rlogAt(const Pnt3d& x) {
        turbulence->setPnt3d("p", x);
        return turbulence->getTwistLog("rlog");
    }
    // The field a node with default settings has after an update at frame 0 from this seed.
    TurbulenceField freshFieldAdvanced(unsigned seed) {
        Random::srand(seed);
        TurbulenceField expected;
        expected.reset(32);
        expected.strength = 2.0;
        expected.radiusSquared = 0.25;
        expected.advance(clock->getDouble("dt"));
        return expected;
    }

    DagNode* root = nullptr;
    DagNode* clock = nullptr;
    DagNode* set = nullptr;
    DagNode* turbulence = nullptr;
};

TEST_F(TurbulenceTest, ANewNodeSitsUnderItsTransformWithItsPlugsInOrderAndTheClockLinked) {
    EXPECT_EQ(turbulence->typeId(), 84);
    EXPECT_EQ(turbulence->parent()->typeName(), "Transform");
    EXPECT_EQ(turbulence->parent()->parent(), root);
    const char* names[] = {"sel", "renderIn", "renderOut", "f", "dt", "radius", "strength", "size",
                           "repeat", "update", "matParent", "imatParent", "dtl", "p", "rlog"};
    const auto& plugs = turbulence->dataBlock()->plugs();
    ASSERT_EQ(plugs.size(), std::size(names));
    for (size_t i = 0; i < plugs.size(); ++i) EXPECT_EQ(plugs[i]->name(), names[i]) << i;
    EXPECT_EQ(turbulence->plug("dtl")->typeName(), "PlugTurbulence");
    EXPECT_EQ(turbulence->plug("dtl")->typeId(), 79);
    EXPECT_EQ(field().eddies.size(), 64u);
    clock->setInt("f", 7);
    clock->setDouble("dt", 0.25);
    EXPECT_EQ(turbulence->getInt("f"), 7);
    EXPECT_EQ(turbulence->getDouble("dt"), 0.25);
}

// The advance costs the square of the eddy count: a count typed by hand is bounded, and a
// setting that is not a finite number leaves the eddies where they are instead of at NaN.
TEST_F(TurbulenceTest, TheEddiesStayFewAndFiniteWhateverTheSettings) {
    run("set -path " + std::string(turbulence->path().c_str()) + ".size -value 100000000");
    ::testing::internal::CaptureStderr();
    updateAt(0);
    updateAt(1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("Warning: ") + turbulence->path().c_str() + ".size is 100000000; 256 is used.\n");
    EXPECT_EQ(field().eddies.size(), 256u);

    turbulence->setInt("size", 32);
    const double inf = std::numeric_limits<double>::infinity();
    for (const char* setting : {"dt", "strength", "radius"})
        for (double value : {std::nan(""), inf, -inf, 1e308, -1e308}) {
            clock->setDouble("dt", 1.0 / 24.0);
            turbulence->setDouble("strength", 2.0);
            turbulence->setDouble("radius", 0.5);
            updateAt(0);
            if (std::string(setting) == "dt")
                clock->setDouble("dt", value);
            else
                turbulence->setDouble(setting, value);
            ::testing::internal::CaptureStderr();
            for (int f = 2; f <= 4; ++f) updateAt(f);
            ::testing::internal::GetCapturedStderr();
            bool finite = true;
            for (const TurbulenceEddy& e : field().eddies)
                finite = finite && std::isfinite(e.pos.x + e.pos.y + e.pos.z + e.axis.x + e.axis.y + e.axis.z);
            EXPECT_TRUE(finite) << setting << " " << value;
            const TwistLog t = rlogAt(Pnt3d(0.3, 0.4, 0.6));
            EXPECT_TRUE(t.isFinite()) << setting << " " << value;
        }
}

TEST_F(TurbulenceTest, FramesBelowTwoResetTheEddiesAndLaterFramesAdvanceThem) {
    const TurbulenceField fresh = freshFieldAdvanced(5);
    Random::srand(5);
    updateAt(0);
    expectSameEddies(field(), fresh);
    EXPECT_EQ(field().strength, 2.0);
    EXPECT_EQ(field().radiusSquared, 0.25);

    // Frame 2 and later advance from where the field is, whichever way the clock went.
    TurbulenceField advanced = field();
    advanced.advance(clock->getDouble("dt"));
    updateAt(9);
    expectSameEddies(field(), advanced);
    advanced.advance(clock->getDouble("dt"));
    updateAt(3);
    expectSameEddies(field(), advanced);

    // A return to frame 1 starts afresh.
    Random::srand(5);
    updateAt(1);
    expectSameEddies(field(), fresh);

    // "size", "strength" and "radius" take effect at the next update.
    turbulence->setInt("size", 3);
    turbulence->setDouble("radius", 0.2);
    updateAt(0);
    EXPECT_EQ(field().eddies.size(), 3u);
    EXPECT_NEAR(field().radiusSquared, 0.04, 1e-15);
}

TEST_F(TurbulenceTest, TheFieldIsZeroOnAndOutsideTheCubeAndTheTiledFieldInside) {
    updateAt(0);
    // One tile, identity placement: the world field is the faded tile field.
    turbulence->setInt("repeat", 1);
    for (const Pnt3d& x : {Pnt3d(0.3, 0.4, 0.5), Pnt3d(0.9, 0.1, 0.6)})
        expectTwistNear(rlogAt(x), field().twistTiled(x, 1));
    for (const Pnt3d& x : {Pnt3d(0.0, 0.5, 0.5), Pnt3d(0.5, 1.0, 0.5), Pnt3d(0.5, 0.5, -0.1), Pnt3d(2, 2, 2)})
        EXPECT_EQ(rlogAt(x), TwistLog::zero()) << x.x << " " << x.y << " " << x.z;
}

TEST_F(TurbulenceTest, AMovedTurnedAndScaledBoxCarriesTheTileVelocityIntoTheWorld) {
    updateAt(0);
    DagNode* transform = turbulence->parent();
    transform->setDouble("tx", 1.0);
    transform->setDouble("ty", -2.0);
    transform->setDouble("tz", 0.5);
    transform->setDouble("rz", 30.0);
    transform->setDouble("rx", 20.0);
    for (const char* s : {"sx", "sy", "sz"}) transform->setDouble(s, 3.0);
    const Mat4d m = turbulence->getMat4d("matParent");
    const int repeat = 2;
    int nonZero = 0;
    for (const Pnt3d& q : {Pnt3d(0.3, 0.4, 0.45), Pnt3d(0.7, 0.2, 0.6), Pnt3d(0.55, 0.8, 0.35)}) {
        Pnt3d x = q;
        m.apply(x);
        const Pnt3d y = q * double(repeat);
        const Vec3d tileVelocity = field().twistTiled(y, repeat).velocity(y);
        // Tile space is the cube scaled by "repeat": its linear map is m's divided by repeat.
        Vec3d expected = tileVelocity / double(repeat);
        m.applyVector(expected);
        const Vec3d world = rlogAt(x).velocity(x);
        EXPECT_NEAR((world - expected).length(), 0.0, 1e-9);
        if (expected.length() > 0.0) ++nonZero;
    }
    EXPECT_GT(nonZero, 0);
}

TEST_F(TurbulenceTest, ABoxScaledToNothingSaysSoAndHasNoField) {
    updateAt(0);
    turbulence->parent()->setDouble("sy", 0.0);
    testing::internal::CaptureStderr();
    const TwistLog twist = rlogAt(Pnt3d(0.3, 0.0, 0.45));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Singular matrix"), std::string::npos);
    EXPECT_EQ(twist, TwistLog::zero());
}

TEST_F(TurbulenceTest, TheNoisyQueryOfTheVortexSetAddsTheTurbulence) {
    updateAt(0);
    const Pnt3d x(0.3, 0.4, 0.45);
    set->setPnt3d("ptotal", x);
    const TwistLog total = set->getTwistLog("rlogTotal");
    set->setPnt3d("pnoisy", x);
    const TwistLog noisy = set->getTwistLog("rlogNoisy");
    const TwistLog own = rlogAt(x);
    EXPECT_NE(own, TwistLog::zero());
    expectTwistNear(noisy, total + own);
    // Only the noisy query sees it.
    set->setPnt3d("ptotal", Pnt3d(0.7, 0.2, 0.6));
    set->setPnt3d("ptotal", x);
    expectTwistNear(set->getTwistLog("rlogTotal"), total);
}

// The set's frozen noisy query, which worker threads ask, gives the bits of its noisy plugs,
// value and Jacobian, with three overlapping boxes summed in the set's order, inside and outside
// them.
TEST_F(TurbulenceTest, TheFrozenNoisyQueryGivesTheBitsOfTheNoisyPlugs) {
    std::vector<DagNode*> boxes = {turbulence};
    for (double shift : {0.3, -0.2}) {
        DagNode* box = run("new -type Turbulence -path :");
        ASSERT_NE(box, nullptr);
        box->parent()->setDouble("tx", shift);
        box->parent()->setDouble("rz", 100.0 * shift);
        box->parent()->setDouble("sy", 1.0 + shift);
        boxes.push_back(box);
    }
    clock->setInt("f", 3);
    for (DagNode* box : boxes) box->plug("update")->update();
    const FrozenSetField* query = static_cast<NVortexSet*>(set)->freezeField();
    ASSERT_NE(query, nullptr);
    FrozenSetField::Scratch scratch;
    int moving = 0;
    for (double x = -0.25; x < 1.4; x += 0.15)
        for (double y = -0.1; y < 1.3; y += 0.2)
            for (double z : {-0.1, 0.35, 0.8}) {
                const Pnt3d p(x, y, z);
                const TwistLog value = query->noisy(p, scratch);
                const Mat3d jacobian = query->jacobian(FrozenSetField::Field::Noisy, p, value, scratch);
                set->setPnt3d("pnoisy", p);
                EXPECT_EQ(value, set->getTwistLog("rlogNoisy")) << x << " " << y << " " << z;
                EXPECT_EQ(jacobian, set->getMat3d("jacNoisy")) << x << " " << y << " " << z;
                moving += value != TwistLog::zero();
            }
    EXPECT_GT(moving, 20);
}

TEST_F(TurbulenceTest, AnUpdateRenewsTheFieldAtAnUnchangedPoint) {
    updateAt(0);
    const Pnt3d x(0.3, 0.4, 0.45);
    const TwistLog before = rlogAt(x);
    turbulence->setDouble("strength", 6.0);
    EXPECT_EQ(turbulence->getTwistLog("rlog"), before);  // the field uses the last update's strength
    updateAt(5);
    EXPECT_NE(turbulence->getTwistLog("rlog"), before);
}

TEST_F(TurbulenceTest, DrawingShowsTheBoxAndTheEddiesOfOneTileExceptInRenderModeTwo) {
    SKIP_WITHOUT_GL();
    turbulence->setInt("size", 3);
    updateAt(0);
    turbulence->setInt("renderIn", 0);
    turbulence->plug("renderOut")->markDirty();  // as every paint of the viewport does
    const GLFeedback fb = GLFeedback::capture([&] { turbulence->update("renderOut"); });
    ASSERT_EQ(fb.points.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Pnt3d expected = field().eddies[i].pos * 0.5;  // "repeat" 2: the tile at the origin corner
        EXPECT_NEAR((fb.points[i] - expected).length(), 0.0, 1e-5) << i;
    }
    // Twelve box edges in the unselected colour, then twelve tile edges in black.
    ASSERT_EQ(fb.lines.size(), 24u);
    EXPECT_NEAR(fb.lineColours[0].g, 0.5, 1e-3);
    EXPECT_NEAR(fb.lineColours[0].b, 1.0, 1e-3);
    EXPECT_NEAR(fb.lineColours[23].b, 0.0, 1e-3);
    GLint depth = 0;
    glGetIntegerv(GL_NAME_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 0);
    turbulence->setInt("renderIn", 2);
    const GLFeedback none = GLFeedback::capture([&] { turbulence->update("renderOut"); });
    EXPECT_TRUE(none.lines.empty());
    EXPECT_TRUE(none.points.empty());
}

}  // namespace

// Steps strong or long enough to carry eddies beyond the tiles next to their own, but not so far
// that the wrap, a tile a step, would not bring them back within a shot: the eddies move as that
// single wrap moves them, to the last bit (the digests are of the eddies as the box left them
// before any eddy was ever held), and nothing is said. The box held eddies at each of these, with
// a line that named the strength.
TEST_F(TurbulenceTest, EddiesTheWrapBringsBackWithinAShotMoveAsEverAndNothingIsSaid) {
    const std::string box = turbulence->path().c_str();
    const struct {
        const char* strength;
        double dt;
        int lastFrame;  // steps: frame 0 and those from 2 on
        const char* bits;
    } cases[] = {{"100", 1.0 / 24.0, 20, "d9f0e377dce641b6"},
                 {"1000", 1.0 / 24.0, 4, "7999f95f5719e48f"},
                 {"2", 10.0, 4, "bd3c203109824f4a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.strength << " " << c.dt);
        run("set -path " + box + ".strength -value " + c.strength);
        clock->setDouble("dt", c.dt);
        Random::srand(5);
        ::testing::internal::CaptureStderr();
        updateAt(0);
        for (int f = 2; f <= c.lastFrame; ++f) updateAt(f);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(eddyBits(field()), c.bits);
    }
}

// A step that would carry eddies farther out than any shot could bring them back holds them and
// says so when it begins, naming the setting that made the step so long (the strength, or the
// clock's time step); not again while it lasts, whatever the settings become, and again once the
// box acted and it began anew. Set back, the box acts again at once. A strength that is not finite
// is said the same way. The line came once for every value, and not again for a value said before.
TEST_F(TurbulenceTest, AStepThatWouldLoseEddiesForGoodHoldsThemAndIsSaidOnceAnEpisode) {
    const std::string box = turbulence->path().c_str();
    const double frame = 1.0 / 24.0;
    const std::string heldLine = " would carry eddies so far from their tile in a step that the wrap, a tile a step, "
                                 "would bring them back in no shot; those stand where they are, and the field "
                                 "flings what it reaches.\n";
    const struct {
        const char* strength;
        double dt;
        EddiesAfter eddies;
        std::string said;  // after the box's path
    } steps[] = {
        {"1e300", frame, EddiesAfter::Held, ".strength is 1e+300: its field" + heldLine},
        {"3e300", frame, EddiesAfter::Held, ""},
        {"1e301", frame, EddiesAfter::Held, ""},
        {"2", frame, EddiesAfter::Moved, ""},
        {"1e300", frame, EddiesAfter::Held, ".strength is 1e+300: its field" + heldLine},
        {"2", frame, EddiesAfter::Moved, ""},
        {"2", 1e300, EddiesAfter::Held, ": its time step, :Clock0.dt, is 1e+300, so its field" + heldLine},
        {"2", 2e300, EddiesAfter::Held, ""},
        {"2", frame, EddiesAfter::Moved, ""},
        {"inf", frame, EddiesAfter::Either, ".strength is inf; the turbulence box induces no field.\n"},
        {"nan", frame, EddiesAfter::Either, ""},
        {"2", frame, EddiesAfter::Moved, ""},
        {"-inf", frame, EddiesAfter::Either, ".strength is -inf; the turbulence box induces no field.\n"},
    };
    updateAt(0);
    int f = 2;
    for (const auto& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.strength << " " << s.dt << " at frame " << f);
        run("set -path " + box + ".strength -value " + s.strength);
        clock->setDouble("dt", s.dt);
        const TurbulenceField before = field();
        ::testing::internal::CaptureStderr();
        updateAt(f++);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), s.said.empty() ? "" : "Warning: " + box + s.said);
        if (s.eddies == EddiesAfter::Moved) {
            EXPECT_NE(eddyBits(field()), eddyBits(before));
            const TwistLog t = rlogAt(Pnt3d(0.3, 0.4, 0.6));
            EXPECT_TRUE(t.isFinite());
            EXPECT_NE(t, TwistLog::zero());
        } else if (s.eddies == EddiesAfter::Held) {
            expectSameEddies(field(), before);
        }
    }
}
