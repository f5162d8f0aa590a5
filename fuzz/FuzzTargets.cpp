#include "FuzzTargets.h"

#include "CommandLineTarget.h"
#include "MatrixFileTarget.h"
#include "MeshFileTarget.h"
#include "SceneFileTarget.h"
#include "ViewFileTarget.h"

const std::vector<FuzzTarget>& FuzzTargets::all() {
    static const std::vector<FuzzTarget> targets = {
        {"scene", true, &SceneFileTarget::run},
        {"command", true, &CommandLineTarget::run},
        {"mesh", false, &MeshFileTarget::run},
        {"view", false, &ViewFileTarget::run},
        {"matrix", false, &MatrixFileTarget::run},
        // Still to come as one more row, a class beside these and a seed folder: "particles",
        // particle lists through the particle plugs' value reader (seeds: the lists of scenes
        // saved after smoke was emitted, which also join corpus/scene).
    };
    return targets;
}

const FuzzTarget* FuzzTargets::find(const std::string& name) {
    for (const FuzzTarget& target : all())
        if (name == target.name) return &target;
    return nullptr;
}
