/*
 * Implements "save": the scene below the root is written in full to a string and passed to
 * SafeFileWriter, and the window title shows the file name only when the write succeeds.
 */
#include "commands/CmdSave.h"

#include "commands/SafeFileWriter.h"
#include "commands/UserInterface.h"
#include "graph/DagNode.h"
#include "graph/SceneFile.h"

#include <iostream>
#include <locale>
#include <sstream>

const String& CmdSave::staticTypeName() {
    static const String name("save");
    return name;
}

Command* CmdSave::create() { return new CmdSave(); }

CmdSave::~CmdSave() = default;

int CmdSave::typeId() const { return id; }

const String& CmdSave::typeName() const { return staticTypeName(); }

CmdSave::CmdSave() { addStringParameter("file", 0); }

DagNode* CmdSave::run(const String& args) {
    if (parseOrReport(args)) saveFile(stringParameter("file"));
    return nullptr;
}

bool CmdSave::saveFile(const String& file) {
    DagNode* root = DagNode::root();
    if (root == nullptr) {
        std::cerr << "Error: there is no scene to save." << std::endl;
        return false;
    }
    // The whole text is made first: the file on disk is replaced only by a complete scene.
    std::ostringstream text;
    // The classic locale makes numbers in the text independent of the user's locale, so the
    // decimal separator is always a point.
    text.imbue(std::locale::classic());
    SceneFile::write(text, root);
    std::string error;
    // A failed stream is reported like a failed write, but SafeFileWriter is not called, so error
    // stays empty and the message ends after the colon.
    if (!text || !SafeFileWriter::write(file.c_str(), text.str(), error)) {
        std::cerr << "Error: cannot write " << file << ": " << error << std::endl;
        return false;
    }
    // The title changes only after a successful write, so a failed save leaves the previous title
    // in place.
    UserInterface::showTitle(String(": ") + file);
    return true;
}
