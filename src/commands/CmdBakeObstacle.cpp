#include "commands/CmdBakeObstacle.h"

#include "commands/MatrixFile.h"
#include "commands/SafeFileWriter.h"
#include "commands/UserInterface.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "math/MatMNd.h"

#include <cstring>
#include <iostream>

namespace {

// The computed matrix, when the obstacle offers one that fits its samples and centres: one whose
// computation was refused has none. An obstacle without a surface has the empty one of its no
// samples and no centres.
const MatMNd* bakedMatrix(DagNode* obstacle) {
    Plug* matrix = obstacle->plug("v2vComputed");
    Plug* samples = obstacle->plug("ssamples");
    Plug* centres = obstacle->plug("ccenters");
    if (!matrix || !samples || !centres || matrix->typeName() != "PlugMatMNd") return nullptr;
    const MatMNd* m = static_cast<const MatMNd*>(matrix->data());
    if (m == nullptr) return nullptr;
    const std::size_t s = samples->getPnt3dArray().size();
    const std::size_t c = centres->getPnt3dArray().size();
    if (std::size_t(m->rows()) != 3 * c || std::size_t(m->cols()) != 3 * s) return nullptr;
    return m;
}

}  // namespace

const String& CmdBakeObstacle::staticTypeName() {
    static const String name("bakeobstacle");
    return name;
}

Command* CmdBakeObstacle::create() { return new CmdBakeObstacle(); }

CmdBakeObstacle::~CmdBakeObstacle() = default;

int CmdBakeObstacle::typeId() const { return id; }

const String& CmdBakeObstacle::typeName() const { return staticTypeName(); }

CmdBakeObstacle::CmdBakeObstacle() { addStringParameter("obs", 1); }

String CmdBakeObstacle::withMatrixExtension(const String& chosen) {
    if (std::strstr(chosen.c_str(), ".mat") != nullptr) return chosen;
    return chosen + ".mat";
}

DagNode* CmdBakeObstacle::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    DagNode* obstacle = DagNode::findNodeByPath(stringParameter("obs"));
    if (obstacle == nullptr || obstacle->typeName() != "Obstacle") {
        std::cerr << "Error: please specify an Obstacle." << std::endl;
        return nullptr;
    }
    const String chosen = UserInterface::chooseSaveFile("save file dialog", "matrix (*.mat)");
    if (chosen.empty()) {
        std::cerr << "Error: no file specified." << std::endl;
        return nullptr;
    }
    const String name = withMatrixExtension(chosen);
    // Nothing is computed before the file is known to be writable; nothing is created on disk
    // before the matrix is there to be written.
    std::string reason;
    if (!SafeFileWriter::check(name.c_str(), reason)) {
        std::cerr << "Error: please specify a file." << std::endl;
        return nullptr;
    }
    const MatMNd* matrix = bakedMatrix(obstacle);
    if (matrix == nullptr) {
        std::cerr << "Error: " << obstacle->path() << " has no boundary matrix to bake." << std::endl;
        return nullptr;
    }
    if (!SafeFileWriter::write(name.c_str(), MatrixFile::encode(*matrix), reason)) {
        std::cerr << "Error: " << name << " could not be written: " << reason << "." << std::endl;
        return nullptr;
    }
    obstacle->setString("matrixfile", name);
    // Baked again into the file it already names, the obstacle must still read it afresh.
    if (Plug* file = obstacle->plug("matrixfile")) file->setDirty();
    return nullptr;
}
