#include "RingFixture.h"

#include "graph/Plug.h"
#include "graph/PlugBBox3d.h"
#include "graph/SceneFile.h"
#include "math/Pnt2d.h"

#include <cmath>
#include <sstream>

namespace {

class RingFileTest : public RingTest {
protected:
    void SetUp() override {
        RingTest::SetUp();
        Plug::registerType(PlugBBox3d::staticTypeName(), PlugBBox3d::create);
    }
    // Rewrites the value of an array plug in a scene text, with its per-element link list.
    static void replaceArray(std::string& text, const std::string& name, const std::string& value,
                             const std::string& elements) {
        const std::size_t header = text.find(" " + name + " " + name + " ");
        ASSERT_NE(header, std::string::npos) << name;
        std::size_t begin = header + 2 * name.size() + 3;
        for (int field = 0; field < 2; ++field) begin = text.find(' ', begin) + 1;  // flags, index
        const std::size_t end = text.find("  ", begin);
        text.replace(begin, end - begin, value);
        const std::size_t open = text.find('{', begin);
        const std::size_t close = text.find('}', open);
        text.replace(open, close - open + 1, elements);
    }
    // The scene as text, and that text loaded over it (true when it loaded; errors holds what the
    // load wrote).
    std::string sceneText() const {
        std::ostringstream out;
        SceneFile::write(out, root);
        return out.str();
    }
    bool load(const std::string& text, std::string& errors) {
        std::istringstream in(text);
        ::testing::internal::CaptureStderr();
        const bool loaded = SceneFile::load(in, root);
        errors = ::testing::internal::GetCapturedStderr();
        return loaded;
    }
};

TEST_F(RingFileTest, HarmonicsAndPinchOfBadSizesFromAFileAreHandledSafely) {
    NVortexRing* ring = newRing();
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    ring->getIntArray("strangling");
    std::string text = sceneText();
    replaceArray(text, "cx", "0", "{}");
    replaceArray(text, "cy", "3 1.5707963267948966 0.5 0 0 0 0", "{0,\n0,\n0}");
    replaceArray(text, "strangling", "2 0 77", "{0,\n0}");
    std::string errors;
    ASSERT_TRUE(load(text, errors)) << errors;

    NVortexRing* read = dynamic_cast<NVortexRing*>(node(":VortexSet0:VortexRing0"));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->getPnt2dArray("cx").empty());
    EXPECT_EQ(read->getPnt2dArray("cy").size(), 3u);
    read->setInt("nbMotionHarmonics", 3);
    expectPointNear(read->shapePoint(1.5707963267948966), Pnt3d(0, 1, 0), 1e-12);
    EXPECT_EQ(read->splitIfStrangled(), nullptr);
    // The next step refits the shape with arrays of the declared size.
    node(":Clock0")->setInt("f", 1);  // the loaded clock, not the one the fixture made
    read->update("update");
    for (const char* axis : {"cx", "cy", "cz"}) EXPECT_EQ(read->getPnt2dArray(axis).size(), 3u) << axis;
    // A harmonic count no ring could use is fitted only as far as the samples tell harmonics apart.
    read->setInt("nbMotionHarmonics", 2147483647);
    node(":Clock0")->setInt("f", 2);
    read->update("update");
    EXPECT_EQ(read->getPnt2dArray("cx").size(), std::size_t(NVortexRing::harmonicsCarried(12)));
    for (const Pnt3d& s : read->getPnt3dArray("motionSamples"))
        EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z));
}


}  // namespace

namespace {

// Refused links of a ring's own plugs, through its elements or into the samples its step both
// reads and writes: the saved scene is as it was to the byte.
TEST_F(RingFileTest, ARefusedLinkOfARingLeavesTheSavedSceneAsItWas) {
    NVortexRing* ring = newRing();
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    ring->getPnt3dArray("motionSamples");
    const std::string before = sceneText();
    for (const char* line : {"connect -src :VortexSet0:VortexRing0.motionSamples.3 -dst :VortexSet0:VortexRing0.center",
                             "connect -src :VortexSet0:VortexRing0.motionSamples.3.x -dst :VortexSet0:VortexRing0.center.y",
                             "connect -src :VortexSet0:VortexRing0.motionSamples.2 -dst :VortexSet0:VortexRing0.motionSamples.5.z",
                             "connect -src :VortexSet0:VortexRing0.textureSamples -dst :VortexSet0:VortexRing0.motionSamples"}) {
        run(line);
        EXPECT_EQ(lastErrors.rfind("Error: ", 0), 0u) << line << ": " << lastErrors;
        EXPECT_EQ(sceneText(), before) << line;
    }
}

}  // namespace
