/*
 * Supplies the scenery tests with their helpers. These are a map of named in-memory images that
 * readTestImage serves to MeshTexture, a gradient image maker, a feedback-mode capture of drawn
 * polygons, and the SceneryTest fixture. SetUp registers the node types once per program, installs
 * the reader and builds a fresh NScene. TearDown deletes that scene, clears the reader and empties
 * the image map, so images set in one test do not reach the next.
 */
#include "SceneryTestScene.h"

#include "commands/Command.h"
#include "commands/CommandRegistration.h"
#include "scene/SceneRegistration.h"
#include "scenery/SceneryRegistration.h"

#include <GL/gl.h>

#include <list>

namespace {

bool readTestImage(const String& fileName, TextureImage& image, std::string&) {
    const auto found = testImages().find(fileName.c_str());
    // An unknown name returns false and leaves the error string untouched.
    if (found == testImages().end()) return false;
    image = found->second;
    return true;
}

void registerOnce() {
    // A function-local static is initialised only once, so registration runs a single time however
    // many fixtures set up.
    static const bool done = [] {
        CommandRegistration::registerAll();
        SceneRegistration::registerAll();
        SceneryRegistration::registerAll();
        return true;
    }();
    (void)done;
}

}  // namespace

std::map<std::string, TextureImage>& testImages() {
    static std::map<std::string, TextureImage> images;
    return images;
}

TextureImage gradientImage(int width, int height) {
    TextureImage image;
    image.width = width;
    image.height = height;
    image.depth = 32;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.bits.insert(image.bits.end(), {static_cast<unsigned char>(x), static_cast<unsigned char>(y),
                                                 7, 255});
    return image;
}

std::vector<std::vector<FeedbackVertex>> feedbackPolygons(const std::function<void()>& draw) {
    // The buffer is static so its 65536 floats are not on the stack. glFeedbackBuffer is given its
    // size as a count of floats.
    static GLfloat buffer[1 << 16];
    const int perVertex = 11;  // GL_3D_COLOR_TEXTURE in RGBA mode: xyz, rgba, strq
    glViewport(0, 0, 100, 100);
    glFeedbackBuffer(sizeof(buffer) / sizeof(buffer[0]), GL_3D_COLOR_TEXTURE, buffer);
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns how many floats were written. On overflow that number is
    // negative, so the loop yields no polygons.
    const GLint count = glRenderMode(GL_RENDER);
    std::vector<std::vector<FeedbackVertex>> polygons;
    for (GLint k = 0; k < count;) {
        const GLint token = GLint(buffer[k++]);
        // The length of any other token's record is not handled here, so parsing cannot go on and
        // stops with a failure.
        if (token != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        const int n = int(buffer[k++]);
        std::vector<FeedbackVertex> polygon;
        for (int v = 0; v < n; ++v, k += perVertex) {
            const GLfloat* f = buffer + k;
            // Position, colour and s, t are kept; r and q of each texture coordinate are skipped.
            polygon.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]});
        }
        polygons.push_back(polygon);
    }
    return polygons;
}

void SceneryTest::SetUp() {
    registerOnce();
    MeshTexture::setImageReader(readTestImage);
    // Clearing the counters makes default names restart, so the scene's nodes get the same names
    // in every test, such as :Sky0.
    DagNode::counterRegistry().clear();
    root = new NScene();
    ::testing::internal::CaptureStderr();
    root->init();
    // Whatever root->init() prints is kept in lastErrors for the tests to check.
    lastErrors = ::testing::internal::GetCapturedStderr();
    DagNode::assignDefaultName(root);
}

void SceneryTest::TearDown() {
    delete root;
    root = nullptr;
    // The global root is cleared after deleting the scene, so no test sees a deleted root.
    DagNode::root() = nullptr;
    MeshTexture::setImageReader(nullptr);
    testImages().clear();
}

DagNode* SceneryTest::firstCamera() const {
    std::list<DagNode*> cameras;
    root->findDescendantsByType("Camera", cameras);
    return cameras.empty() ? nullptr : cameras.front();
}

DagNode* SceneryTest::run(const std::string& line) {
    ::testing::internal::CaptureStderr();
    DagNode* result = Command::execute(String(line.c_str()));
    lastErrors = ::testing::internal::GetCapturedStderr();
    return result;
}
