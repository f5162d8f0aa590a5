// Lazy pull evaluation and pushed dirtiness: what is computed, when, and how often.

#include "TestNode.h"

#include "graph/Plug.h"
#include "math/Pnt3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using plugtest::TestNode;

namespace {

// "in" affects "out" = 2 * in; "p" affects "len" = |p|.
class EvaluationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataBlock& b = node.block();
        b.addDouble(1.0, -10, 10, "in", true, true);
        b.addDouble(0.0, -10, 10, "out", false, false);
        b.addPnt3d(Pnt3d(3, 4, 0), "p", true, true);
        b.addDouble(0.0, 0, 100, "len", false, false);
        b.affects("in", "out");
        b.affects("p", "len");
        node.onCompute = [this](Plug* plug) {
            if (plug->name() == "out") plug->setDouble(2.0 * node.getDouble("in"));
            if (plug->name() == "len") plug->setDouble(node.getPnt3d("p").length());
        };
    }

    TestNode node;
};

TEST_F(EvaluationTest, ComputesOnFirstReadOnlyAndAfterAChange)
{
    EXPECT_TRUE(node.block().plug("out")->isDirty());  // declared outputs start dirty
    EXPECT_EQ(node.getDouble("out"), 2.0);
    EXPECT_EQ(node.getDouble("out"), 2.0);
    EXPECT_EQ(node.computeCount("out"), 1);

    node.setDouble("in", 1.0);  // unchanged: nothing dirtied
    EXPECT_FALSE(node.block().plug("out")->isDirty());
    EXPECT_EQ(node.getDouble("out"), 2.0);
    EXPECT_EQ(node.computeCount("out"), 1);

    node.setDouble("in", 3.0);
    EXPECT_TRUE(node.block().plug("out")->isDirty());
    EXPECT_FALSE(node.block().plug("in")->isDirty());  // the written plug keeps its flag
    EXPECT_EQ(node.getDouble("out"), 6.0);
    EXPECT_EQ(node.computeCount("out"), 2);
}

TEST_F(EvaluationTest, NaNAlwaysDirtiesAndSignalsAlwaysNotify)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    node.getDouble("out");
    node.setDouble("in", nan);
    EXPECT_TRUE(node.block().plug("out")->isDirty());
    node.getDouble("out");
    node.setDouble("in", nan);  // NaN never equals the stored NaN
    EXPECT_TRUE(node.block().plug("out")->isDirty());
    EXPECT_TRUE(std::isnan(node.getDouble("out")));

    node.getDouble("len");
    node.setPnt3d("p", Pnt3d(3, 4, nan));
    EXPECT_TRUE(node.block().plug("len")->isDirty());

    DataBlock& b = node.block();
    b.addSignal("sig", false, false);
    b.addSignal("react", false, false);
    b.affects("sig", "react");
    node.update("react");
    EXPECT_EQ(node.computeCount("react"), 1);
    node.update("react");
    EXPECT_EQ(node.computeCount("react"), 1);
    node.setSignal("sig");
    node.setSignal("sig");
    node.update("react");
    EXPECT_EQ(node.computeCount("react"), 2);
}

TEST_F(EvaluationTest, ElementWriteDirtiesTheCompoundsDependents)
{
    EXPECT_EQ(node.getDouble("len"), 5.0);
    node.setDouble("p.y", 4.0);  // unchanged component
    EXPECT_FALSE(node.block().plug("len")->isDirty());
    node.setDouble("p.z", 12.0);
    EXPECT_TRUE(node.block().plug("len")->isDirty());
    EXPECT_EQ(node.getPnt3d("p").z, 12.0);
    EXPECT_EQ(node.getDouble("len"), 13.0);
}

TEST_F(EvaluationTest, DirtinessTravelsAcrossConnectionsAndStopsAtDirtyPlugs)
{
    TestNode other("Other");
    DataBlock& o = other.block();
    o.addDouble(0.0, -10, 10, "x", false, false);
    o.addDouble(0.0, -10, 10, "y", false, false);
    o.affects("x", "y");
    other.onCompute = [&](Plug* plug) {
        if (plug->name() == "y") plug->setDouble(other.getDouble("x") + 1.0);
    };
    ASSERT_TRUE(Plug::connect(node.block().plug("out"), o.plug("x")));
    EXPECT_EQ(other.getDouble("y"), 3.0);  // pulls out through the connection
    EXPECT_EQ(node.computeCount("out"), 1);

    node.setDouble("in", 2.0);
    EXPECT_TRUE(o.plug("x")->isDirty());
    EXPECT_TRUE(o.plug("y")->isDirty());
    EXPECT_EQ(other.getDouble("y"), 5.0);

    // A dirty plug ends propagation: what lies behind it stays as it was.
    o.plug("y")->clearDirty();
    node.block().plug("out")->markDirty();
    node.setDouble("in", 4.0);
    EXPECT_FALSE(o.plug("x")->isDirty());
    EXPECT_FALSE(o.plug("y")->isDirty());
}

TEST_F(EvaluationTest, ElementWithItsOwnInputCopiesItIntoItsCompound)
{
    ASSERT_TRUE(Plug::connect(node.block().plug("out"), node.block().plug("p.y")));
    EXPECT_EQ(node.block().plug("p.y")->input(), node.block().plug("out"));
    // A whole read of the clean compound still reads its element plugs.
    EXPECT_EQ(node.getPnt3d("p"), Pnt3d(3, 2, 0));
    node.setDouble("in", 4.0);
    EXPECT_EQ(node.getPnt3d("p"), Pnt3d(3, 8, 0));
    EXPECT_EQ(node.computeCount("out"), 2);
    EXPECT_EQ(node.getDouble("len"), std::sqrt(73.0));
}

TEST_F(EvaluationTest, ReadingWhileComputingGivesTheStoredValue)
{
    int reentered = 0;
    node.onCompute = [&](Plug* plug) {
        if (plug->name() != "out") return;
        node.getDouble("out");  // would recurse without the Computing flag
        ++reentered;
        plug->setDouble(7.0);
    };
    EXPECT_EQ(node.getDouble("out"), 7.0);
    EXPECT_EQ(reentered, 1);
    EXPECT_FALSE(node.block().plug("out")->isComputing());
}

TEST_F(EvaluationTest, WrongTypeAccessReportsAndLeavesThePlug)
{
    node.getDouble("out");
    testing::internal::CaptureStderr();
    EXPECT_EQ(node.getInt("in"), 0);
    node.block().setInt("in", 5);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: Plug in cannot be read as a Int."), std::string::npos);
    EXPECT_NE(err.find("Error: Plug in cannot be written as a Int."), std::string::npos) << err;
    EXPECT_EQ(node.getDouble("in"), 1.0);
    // A failed write still notifies.
    EXPECT_TRUE(node.block().plug("out")->isDirty());
}

}  // namespace
