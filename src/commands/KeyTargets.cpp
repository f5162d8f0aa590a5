#include "commands/KeyTargets.h"

#include "commands/CurveKeys.h"
#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugDouble.h"
#include "graph/PlugPnt3d.h"
#include "graph/PlugRgb3d.h"

#include <iostream>
#include <list>

namespace {

void collectSelectedPointComponents(DagNode* node, std::vector<Plug*>& targets) {
    for (Plug* plug : node->dataBlock()->plugs()) {
        std::list<Plug*> points;
        plug->collectByType(PlugPnt3d::id, points);
        for (Plug* point : points) {
            if (!point->isSelected()) continue;
            std::list<Plug*> components;
            point->collectByType(PlugDouble::id, components);
            targets.insert(targets.end(), components.begin(), components.end());
        }
    }
}

void collectParentTranslation(DagNode* node, std::vector<Plug*>& targets) {
    DagNode* parent = node->parent();
    if (parent == nullptr || parent->typeName() != "Transform") return;
    for (const char* name : {"tx", "ty", "tz"}) {
        if (Plug* plug = parent->plug(name)) targets.push_back(plug);
    }
}

}  // namespace

bool KeyTargets::isKeyable(const Plug* plug) { return plug->typeId() == PlugDouble::id; }

bool KeyTargets::checkKeyable(const Plug* plug) {
    if (isKeyable(plug)) return true;
    std::cerr << "Error: " << plug->describe() << " cannot be keyed." << std::endl;
    return false;
}

DagNode* KeyTargets::findClock() {
    DagNode* clock = DagNode::findNodeByPath(":Clock0");
    if (clock == nullptr) std::cerr << "Error: :Clock0 does not exist." << std::endl;
    return clock;
}

DagNode* KeyTargets::drivingCurve(Plug* plug, bool& refused) {
    refused = false;
    DagNode* input = plug->inputNode();
    if (input == nullptr || CurveKeys::keyList(input) != nullptr) return input;
    std::cerr << "Error: " << plug->describe() << " is not driven by a curve." << std::endl;
    refused = true;
    return nullptr;
}

bool KeyTargets::fromPath(const String& path, std::vector<Plug*>& targets) {
    Plug* plug = DagNode::findPlugByPath(path);
    if (plug == nullptr) {
        std::cerr << "Error: " << path << " is not a plug." << std::endl;
        return false;
    }
    if (plug->typeId() == PlugRgb3d::id) {
        for (const char* component : {".r", ".g", ".b"}) {
            if (Plug* p = DagNode::findPlugByPath(path + component)) targets.push_back(p);
        }
        return true;
    }
    if (!isKeyable(plug)) {
        std::cerr << "Error: " << path << " is neither a Double nor a Rgb3d attribute." << std::endl;
        return false;
    }
    targets.push_back(plug);
    return true;
}

std::vector<Plug*> KeyTargets::fromSelection() {
    std::list<DagNode*> selected;
    DagNode::selection(selected);
    std::vector<Plug*> targets;
    for (DagNode* node : selected) {
        const std::size_t before = targets.size();
        collectSelectedPointComponents(node, targets);
        if (targets.size() == before) collectParentTranslation(node, targets);
    }
    return targets;
}
