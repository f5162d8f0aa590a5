/*
 * Keeps the fixed table of fuzz targets, each with a name, whether it needs a display and its
 * entry point, and looks targets up by name.
 */
#include "FuzzTargets.h"

#include "CommandLineTarget.h"
#include "MatrixFileTarget.h"
#include "MeshFileTarget.h"
#include "ParticleListTarget.h"
#include "SceneFileTarget.h"
#include "ViewFileTarget.h"

const std::vector<FuzzTarget>& FuzzTargets::all() {
    // Built on the first call and const afterwards, so the pointers that find returns stay valid
    // for the life of the process.
    static const std::vector<FuzzTarget> targets = {
        {"scene", true, &SceneFileTarget::run},
        {"command", true, &CommandLineTarget::run},
        {"mesh", false, &MeshFileTarget::run},
        {"view", false, &ViewFileTarget::run},
        {"matrix", false, &MatrixFileTarget::run},
        {"particles", false, &ParticleListTarget::run},
    };
    return targets;
}

const FuzzTarget* FuzzTargets::find(const std::string& name) {
    for (const FuzzTarget& target : all())
        if (name == target.name) return &target;
    return nullptr;
}
