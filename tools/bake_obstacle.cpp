// Bakes the boundary matrix of an obstacle without the editor: an obstacle with its default
// settings reads the mesh file, and the "bakeobstacle" command writes its matrix, the file name
// coming from the command line where the editor would ask for it. This is how the default
// matrix file of data/ is made:
//
//     bake_obstacle data/obstacle.obs data/obstacle1.0_4x6.mat

#include "commands/Command.h"
#include "commands/CommandRegistration.h"
#include "commands/FileSizeLimitSignal.h"
#include "commands/UserInterface.h"
#include "graph/DagNode.h"
#include "graph/NShape.h"
#include "math/Pnt3d.h"
#include "scene/SceneRegistration.h"
#include "vortex/VortexRegistration.h"

#include <cstdio>

namespace {

// A root without a default scene: the obstacle needs no clock and no vortex set to bake.
class BakeRoot : public NShape {
public:
    int typeId() const override { return 9901; }
    const String& typeName() const override {
        static const String name("BakeRoot");
        return name;
    }
};

// Answers the file chooser with the name given on the command line.
class FixedFileName : public UserInterface {
public:
    explicit FixedFileName(const char* name) : name_(name) {}
    void setWindowTitle(const String&) override {}
    void updateFromClock() override {}
    void openAttributeEditor(DagNode*) override {}
    void openCurveEditor(DagNode*) override {}
    String askSaveFileName(const String&, const String&) override { return name_; }

private:
    String name_;
};

}  // namespace

int main(int argc, char** argv) {
    FileSizeLimitSignal::ignore();
    if (argc != 3) {
        std::fprintf(stderr, "Usage: %s <mesh file> <matrix file>\n", argc > 0 ? argv[0] : "bake_obstacle");
        return 2;
    }
    CommandRegistration::registerAll();
    SceneRegistration::registerAll();
    VortexRegistration::registerAll();
    BakeRoot* root = new BakeRoot;
    DagNode::root() = root;
    root->init();
    DagNode::assignDefaultName(root);
    DagNode* obstacle = Command::execute("new -type Obstacle -path :");
    if (obstacle == nullptr) return 1;
    obstacle->setString("meshfile", argv[1]);
    // The command bakes the empty matrix of an obstacle without a surface; a tool asked for the
    // matrix of a mesh stops instead when the mesh gives none.
    if (obstacle->getPnt3dArray("ssamples").empty()) {
        std::fprintf(stderr, "Error: %s gives the obstacle no surface to bake.\n", argv[1]);
        delete root;
        DagNode::root() = nullptr;
        return 1;
    }
    // The command names the written file here, and only when it was written.
    obstacle->setString("matrixfile", "");
    FixedFileName answer(argv[2]);
    UserInterface::install(&answer);
    Command::execute("bakeobstacle -obs " + obstacle->path());
    const bool baked = !obstacle->getString("matrixfile").empty();
    UserInterface::install(nullptr);
    delete root;
    DagNode::root() = nullptr;
    return baked ? 0 : 1;
}
