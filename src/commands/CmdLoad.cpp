/*
 * Implements load in two steps that other code may call directly. loadFile reads the file into
 * memory under a size limit. loadText parses that text into the existing root with SceneFile::load
 * and, on success, updates the window title, the clock display and the scene views. run only
 * parses -file and ignores the result.
 */
#include "commands/CmdLoad.h"

#include "commands/MemoryInput.h"
#include "commands/RegularFileReader.h"
#include "commands/UserInterface.h"
#include "graph/DagNode.h"
#include "graph/SceneFile.h"

#include <iostream>
#include <string>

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
    std::string content;
    const RegularFileReader::Status status = RegularFileReader::read(file.c_str(), maximumFileSize, content);
    // A file that cannot be opened reads as empty, which the version check reports.
    if (status != RegularFileReader::Status::Read && status != RegularFileReader::Status::CannotOpen) {
        std::cerr << "Error: " << file << " "
                  << RegularFileReader::reason(status, maximumFileSize, "scene file") << "." << std::endl;
        return false;
    }
    return loadText(content.data(), content.size(), file);
}

bool CmdLoad::loadText(const char* text, std::size_t size, const String& file) {
    DagNode* root = DagNode::root();
    if (root == nullptr) {
        std::cerr << "Error: there is no scene to load into." << std::endl;
        return false;
    }
    MemoryInput in(text, size);
    if (!SceneFile::load(in, root)) return false;
    // The title and the views change only after SceneFile::load succeeds, so a failed load leaves
    // them as they were.
    UserInterface::showTitle(String(": ") + file);
    UserInterface::refreshFromClock();
    UserInterface::sceneChanged();
    return true;
}
