#pragma once

#include "graph/DagNode.h"
#include "scene/MeshTexture.h"
#include "scene/NScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Images the test reader hands out by file name, in place of image files and codecs. The
// reader is installed by SceneryTest; a name it does not hold cannot be read.
std::map<std::string, TextureImage>& testImages();
// A 32-bit image of width x height whose pixel (x, y) is (b, g, r, a) = (x, y, 7, 255).
TextureImage gradientImage(int width, int height);

// One vertex of a feedback pass: window position, colour, texture coordinate.
struct FeedbackVertex {
    double x, y, z;
    double r, g, b, a;
    double s, t;
};

// The polygons (as vertex lists) that draw sends down the pipeline, in a 100 x 100 viewport;
// needs a current GL context.
std::vector<std::vector<FeedbackVertex>> feedbackPolygons(const std::function<void()>& draw);

// A fresh root with the default scene, with the commands, the scene's and the scenery's node
// types registered (once per program) and the test image reader installed.
class SceneryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static DagNode* node(const char* path) { return DagNode::findNodeByPath(path); }
    // The camera of the default scene (the first in pre-order).
    DagNode* firstCamera() const;
    // Runs a command line, with its standard error captured into lastErrors.
    DagNode* run(const std::string& line);
    std::string lastErrors;

    NScene* root = nullptr;
};
