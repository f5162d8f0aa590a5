// Writes the seed corpora that the program itself makes, into the fuzz folder given as the one
// argument (run under a display, from anywhere):
//   corpus/scene/<name>.crv  the scene that corpus/command/<name>.txt builds, played two frames
//                            and saved by "save" (default.crv: the default scene);
//   corpus/mesh/<name>.obs   the mesh files of data/;
//   corpus/view/<name>.vu    views saved by the viewport's View > Save;
//   corpus/matrix/<name>.mat the matrix files that the command seeds bake.
#include "FuzzProgram.h"

#include "commands/Command.h"
#include "ui/GLViewState.h"
#include "ui/MainWindow.h"
#include "ui/Trackball.h"
#include "ui/ViewFile.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> filesEndingWith(const std::string& folder, const std::string& ending) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                names.push_back(name.substr(0, name.size() - ending.size()));
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void saveScene(const std::string& path) { Command::execute(String(("save -file " + path).c_str())); }

void writeScenes(const std::string& fuzz) {
    FuzzProgram::reset();
    saveScene(fuzz + "/corpus/scene/default.crv");
    for (const std::string& name : filesEndingWith(fuzz + "/corpus/command", ".txt")) {
        if (name == "default") continue;
        FuzzProgram::reset();
        std::istringstream lines(readText(fuzz + "/corpus/command/" + name + ".txt"));
        for (std::string line; std::getline(lines, line);) Command::execute(String(line.c_str()));
        FuzzProgram::playFrames();
        saveScene(fuzz + "/corpus/scene/" + name + ".crv");
        // The baking command writes where the file question was answered (FuzzProgram).
        const std::string baked = readText("chosen.mat");
        if (!baked.empty()) std::ofstream(fuzz + "/corpus/matrix/" + name + ".mat", std::ios::binary) << baked;
    }
}

void copyMeshes(const std::string& fuzz) {
    const std::string data = FuzzProgram::dataFolder();
    for (const std::string& name : filesEndingWith(data, ".obs")) {
        std::ofstream(fuzz + "/corpus/mesh/" + name + ".obs", std::ios::binary) << readText(data + "/" + name + ".obs");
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
