#include "commands/CmdLoad.h"

#include "commands/UserInterface.h"
#include "graph/DagNode.h"
#include "graph/SceneFile.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The whole file, or what could be read of it. A file that cannot be opened or read (a
// directory, say) reads as empty, which the version check reports.
std::string fileContent(const String& file) {
    std::string content;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return content;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, got);
    std::fclose(f);
    return content;
}

}  // namespace

const String& CmdLoad::staticTypeName() {
    static const String name("load");
    return name;
}

Command* CmdLoad::create() { return new CmdLoad(); }

CmdLoad::~CmdLoad() = default;

int CmdLoad::typeId() const { return id; }

const String& CmdLoad::typeName() const { return staticTypeName(); }

CmdLoad::CmdLoad() { addStringParameter("file", 0); }

DagNode* CmdLoad::run(const String& args) {
    if (parseOrReport(args)) loadFile(stringParameter("file"));
    return nullptr;
}

bool CmdLoad::loadFile(const String& file) {
    DagNode* root = DagNode::root();
    if (root == nullptr) {
        std::cerr << "Error: there is no scene to load into." << std::endl;
        return false;
    }
    std::istringstream in(fileContent(file));
    if (!SceneFile::load(in, root)) return false;
    UserInterface::showTitle(String(": ") + file);
    UserInterface::refreshFromClock();
    return true;
}
