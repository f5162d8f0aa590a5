#include "UiTestScene.h"

#include "commands/Command.h"
#include "graph/DagNode.h"
#include "scene/MeshTexture.h"
#include "support/FileFaults.h"
#include "ui/QtTextureImage.h"
#include "ui/RenderEditor.h"
#include "ui/RenderWidget.h"
#include "ui/SceneGLWidget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testing::HasSubstr;

class QtTextureImageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(directory.isValid()); }
    std::string file(const char* name) const { return directory.filePath(name).toStdString(); }
    static void writeFile(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    QTemporaryDir directory;
};

// The bytes are read as every reader reads its file, then decoded: the format comes from the
// content, whatever the name says.
TEST_F(QtTextureImageTest, AnImageIsDecodedFromTheBytesOfItsFile) {
    QImage source(3, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) source.setPixel(x, y, qRgba(40 * x, 100 * y, 7, 255));
    ASSERT_TRUE(source.save(QString::fromStdString(file("picture.img")), "PNG"));
    TextureImage image;
    std::string reason;
    ASSERT_TRUE(QtTextureImage::read(file("picture.img").c_str(), image, reason));
    EXPECT_EQ(reason, "");
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.depth, 32);
    ASSERT_EQ(image.bits.size(), 24u);
    // Pixel (2, 1) in memory order B, G, R, A.
    EXPECT_EQ(image.bits[20], 7);
    EXPECT_EQ(image.bits[21], 100);
    EXPECT_EQ(image.bits[22], 80);
    EXPECT_EQ(image.bits[23], 255);
}

// What is not a regular file is refused at once and says why, as is a file larger than any
// image; a missing file or one that holds no image gives no image, for the caller to report.
TEST_F(QtTextureImageTest, WhatIsNotARegularFileOrTooLargeIsRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo(file("fifo.jpg").c_str(), 0600), 0);
    ASSERT_TRUE(QDir(directory.path()).mkdir("folder.jpg"));
    writeFile(file("garbage.jpg"), "not an image at all");
    writeFile(file("huge.jpg"), "");
    ASSERT_EQ(truncate(file("huge.jpg").c_str(), off_t(QtTextureImage::maximumFileSize) + 1), 0);  // sparse
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {file("fifo.jpg"), "is not a regular file"},
        {file("folder.jpg"), "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {file("huge.jpg"), "is larger than 256 MB, more than any image file holds"},
        {file("missing.jpg"), ""},
        {file("garbage.jpg"), ""},
    };
    const filefaults::Watchdog watchdog(60, "reading an image from a FIFO");
    for (const auto& c : cases) {
        TextureImage image;
        std::string reason = "before";
        EXPECT_FALSE(QtTextureImage::read(c.path.c_str(), image, reason)) << c.path;
        EXPECT_EQ(reason, c.reason) << c.path;
    }
}

// A scene file whose image plugs (the sky's backdrop, both image layers, a ground plane's and a
// mesh's texture) name a FIFO loads, and the viewport and a final render draw it without the
// images, each refused with its reason, instead of hanging at the first draw.
TEST_F(QtTextureImageTest, ASceneWhoseImagesNameAFifoLoadsAndDraws) {
    ASSERT_EQ(MeshTexture::imageReader(), &QtTextureImage::read);
    UiTestScene scene;
    const std::string fifo = file("fifo.jpg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    DagNode* plane = Command::execute("new -type Plane -path :");
    DagNode* mesh = Command::execute("new -type Mesh -path :");
    ASSERT_NE(plane, nullptr);
    ASSERT_NE(mesh, nullptr);
    mesh->setString("meshFile", "");
    const struct {
        DagNode* node;
        const char* plug;
    } imagePlugs[] = {{DagNode::findNodeByPath(":Sky0"), "matteBg"},
                      {DagNode::findNodeByPath(":ImageLayer0"), "matteFg"},
                      {DagNode::findNodeByPath(":ImageLayer1"), "matteFg"},
                      {plane, "texFilename"},
                      {mesh, "texFile"}};
    for (const auto& p : imagePlugs) {
        ASSERT_NE(p.node, nullptr) << p.plug;
        p.node->setString(p.plug, fifo.c_str());
    }
    const std::string sceneFile = file("fifo-images.crv");
    Command::execute(String("save -file ") + sceneFile.c_str());

    const filefaults::Watchdog watchdog(120, "a scene whose images name a FIFO");
    testing::internal::CaptureStderr();
    Command::execute(String("load -file ") + sceneFile.c_str());
    static auto* kept = new std::vector<std::unique_ptr<QWidget>>();  // kept, as the GL driver wants
    auto viewport = std::make_unique<SceneGLWidget>();
    viewport->resize(400, 300);
    viewport->show();
    const bool exposed = QTest::qWaitForWindowExposed(viewport.get());
    viewport->grabFramebuffer();
    auto editor = std::make_unique<RenderEditor>();
    editor->show();
    const bool editorExposed = QTest::qWaitForWindowExposed(editor.get());
    editor->renderWidget()->renderFrame();
    const bool rendered = editor->renderWidget()->lastFrameRendered();
    const std::string errors = testing::internal::GetCapturedStderr();
    viewport->hide();
    editor->hide();
    kept->push_back(std::move(viewport));
    kept->push_back(std::move(editor));

    ASSERT_TRUE(exposed);
    ASSERT_TRUE(editorExposed);
    EXPECT_TRUE(rendered);
    const struct {
        const char* path;
        const char* plug;
    } loaded[] = {{":Sky0", "matteBg"}, {":ImageLayer0", "matteFg"}, {":ImageLayer1", "matteFg"}};
    for (const auto& l : loaded) {
        DagNode* node = DagNode::findNodeByPath(l.path);
        ASSERT_NE(node, nullptr) << l.path;
        EXPECT_EQ(node->getString(l.plug), String(fifo.c_str())) << l.path;
    }
    EXPECT_THAT(errors, HasSubstr("Error: image file " + fifo + " is not a regular file.\n"));
    EXPECT_THAT(errors, HasSubstr("Error: texture image " + fifo + " is not a regular file.\n"));
}

}  // namespace
