#include "ui/SceneRepair.h"

#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"

#include <climits>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// While it lives, no node can be created by type (the "new" command answers "invalid type"),
// the instance counters cannot move and the root pointer stays where it was.
class CreationBlock {
public:
    CreationBlock() : counters_(DagNode::counterRegistry()), root_(DagNode::root()) {
        creators_.swap(DagNode::creatorRegistry());
    }
    ~CreationBlock() {
        creators_.swap(DagNode::creatorRegistry());
        DagNode::counterRegistry() = counters_;
        DagNode::root() = root_;
    }
    CreationBlock(const CreationBlock&) = delete;
    CreationBlock& operator=(const CreationBlock&) = delete;

    DagNode::Creator creatorOf(int typeId) const {
        const auto found = creators_.find(typeId);
        return found == creators_.end() ? nullptr : found->second;
    }

private:
    std::map<int, DagNode::Creator> creators_;
    std::map<int, int> counters_;
    DagNode* root_;
};

// Collects what the error stream receives while it lives and hands back the lines.
class ErrorCapture {
public:
    ErrorCapture() : saved_(std::cerr.rdbuf(captured_.rdbuf())) {}
    ~ErrorCapture() { std::cerr.rdbuf(saved_); }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(captured_.str());
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }

private:
    std::ostringstream captured_;
    std::streambuf* saved_;
};

const CreationBlock* activeBlock = nullptr;

}  // namespace

bool SceneRepair::isRepairEcho(const std::string& line) {
    static const std::string warning = "Warning: ";
    static const std::string duplicate = " exists already, not added.";
    const bool redeclared = line.size() > warning.size() + duplicate.size() &&
                            line.compare(0, warning.size(), warning) == 0 &&
                            line.compare(line.size() - duplicate.size(), duplicate.size(), duplicate) == 0;
    return redeclared || line == "Error: invalid type";
}

bool SceneRepair::lacksDeclaredPlugs(DagNode* node) {
    const DagNode::Creator creator = activeBlock->creatorOf(node->typeId());
    if (creator == nullptr) return false;
    // The twin is never attached, so its initialisation reaches nothing of the scene; the root
    // type's twin makes itself the root for a moment, which is undone before it goes.
    DagNode* const root = DagNode::root();
    std::unique_ptr<DagNode> twin(creator());
    twin->init();
    DagNode::root() = root;
    for (const Plug* plug : twin->dataBlock()->plugs())
        if (node->dataBlock()->plug(plug->name()) == nullptr) return true;
    return false;
}

int SceneRepair::repair(DagNode* root) {
    if (root == nullptr) return 0;
    std::list<DagNode*> snapshot;
    root->collectTree(INT_MAX, snapshot);

    int repaired = 0;
    std::vector<std::string> messages;
    {
        CreationBlock block;
        activeBlock = &block;
        ErrorCapture capture;
        for (DagNode* node : snapshot) {
            if (!lacksDeclaredPlugs(node)) continue;
            DagNode* const rootBefore = DagNode::root();
            node->init();
            DagNode::root() = rootBefore;
            ++repaired;
        }
        activeBlock = nullptr;
        messages = capture.lines();
    }
    for (const std::string& line : messages)
        if (!isRepairEcho(line)) std::cerr << line << std::endl;
    return repaired;
}
