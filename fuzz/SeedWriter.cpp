// Writes the seed corpora that the program itself makes, into the fuzz folder given as the one
// argument (run under a display, from anywhere):
//   corpus/scene/<name>.crv  the scene that corpus/command/<name>.txt builds, played two frames
//                            and saved by "save" (default.crv: the default scene);
//   corpus/mesh/<name>.obs   the mesh files of data/;
//   corpus/view/<name>.vu    views saved by the viewport's View > Save;
//   corpus/matrix/<name>.mat the matrix files that the command seeds bake;
//   corpus/particles/<name>.txt the particle lists of those scenes, as the scene files hold them.
#include "FuzzFiles.h"
#include "FuzzProgram.h"

#include "commands/Command.h"
#include "commands/FileSizeLimitSignal.h"
#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "smoke/ParticleListPlug.h"
#include "ui/GLViewState.h"
#include "ui/MainWindow.h"
#include "ui/Trackball.h"
#include "ui/ViewFile.h"

#include <climits>
#include <iostream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The names in folder that end with ending, without it.
std::vector<std::string> stemsOf(const std::string& folder, const std::string& ending) {
    std::vector<std::string> stems;
    for (const std::string& name : FuzzFiles::namesIn(folder))
        if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            stems.push_back(name.substr(0, name.size() - ending.size()));
    return stems;
}

void saveScene(const std::string& path) { Command::execute(String(("save -file " + path).c_str())); }

// The value text of every particle list of the scene that holds particles.
void writeParticleLists(const std::string& stem) {
    std::list<DagNode*> nodes;
    DagNode::root()->collectTree(INT_MAX, nodes);
    int n = 0;
    for (DagNode* node : nodes)
        for (Plug* plug : node->dataBlock()->plugs()) {
            ParticleListPlug* list = ParticleListPlug::cast(plug);
            if (list == nullptr || list->input() != nullptr || list->list() == nullptr || list->list()->empty())
                continue;
            std::ostringstream text;
            list->writeValue(text);
            FuzzFiles::write(stem + (n++ == 0 ? "" : "-" + std::to_string(n)) + ".txt", text.str());
        }
}

void writeScenes(const std::string& fuzz) {
    FuzzProgram::reset();
    saveScene(fuzz + "/corpus/scene/default.crv");
    for (const std::string& name : stemsOf(fuzz + "/corpus/command", ".txt")) {
        if (name == "default") continue;
        FuzzProgram::reset();
        std::istringstream lines(FuzzFiles::read(fuzz + "/corpus/command/" + name + ".txt"));
        for (std::string line; std::getline(lines, line);) Command::execute(String(line.c_str()));
        // Long enough for emitted smoke to move, split and age.
        for (int i = 0; i < 3; ++i) FuzzProgram::playFrames();
        saveScene(fuzz + "/corpus/scene/" + name + ".crv");
        writeParticleLists(fuzz + "/corpus/particles/" + name);
        // The baking command writes where the file question was answered (FuzzProgram).
        const std::string baked = FuzzFiles::read("chosen.mat");
        if (!baked.empty()) FuzzFiles::write(fuzz + "/corpus/matrix/" + name + ".mat", baked);
    }
}

void copyMeshes(const std::string& fuzz) {
    const std::string data = FuzzProgram::dataFolder();
    for (const std::string& name : stemsOf(data, ".obs")) {
        FuzzFiles::write(fuzz + "/corpus/mesh/" + name + ".obs", FuzzFiles::read(data + "/" + name + ".obs"));
    }
}

void writeViews(const std::string& fuzz) {
    GLViewState state;
    Trackball view(&state);
    ViewFile::save(fuzz + "/corpus/view/default.vu", view);
    // Turned, moved and zoomed as a drag in the viewport leaves it.
    view.orientation = Quaternion(0.92, 0.2, -0.3, 0.1);
    view.centre = Pnt3d(1.5, -0.25, 3);
    view.roll = 0.4;
    view.distance = 2.75;
    view.zNear = 0.05;
    view.zFar = 250;
    view.scale = 1.3;
    view.extentX = 1.6;
    view.pointerRadius = 0.3;
    ViewFile::save(fuzz + "/corpus/view/turned.vu", view);
}

}  // namespace

int main(int argc, char** argv) {
    FileSizeLimitSignal::ignore();
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds <fuzz folder>" << std::endl;
        return 2;
    }
    const std::string fuzz = argv[1];
    FuzzProgram::start();
    writeScenes(fuzz);
    copyMeshes(fuzz);
    writeViews(fuzz);
    return 0;
}
