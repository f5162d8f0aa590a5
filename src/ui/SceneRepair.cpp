/*
 * Re-runs the initialisation of nodes that lack declared plugs, with node creation blocked and
 * messages captured, then prints to standard error only the captured lines the repair did not
 * cause itself.
 */
#include "ui/SceneRepair.h"

#include "graph/CreationBlock.h"
#include "graph/DagNode.h"
#include "graph/DeclaredPlugs.h"
#include "graph/ErrorCapture.h"

#include <climits>
#include <iostream>
#include <list>
#include <vector>

bool SceneRepair::isRepairEcho(const std::string& line) {
    static const std::string warning = "Warning: ";
    static const std::string duplicate = " exists already, not added.";
    // The strict length test requires at least one character between prefix and suffix, so the two
    // texts joined alone do not count as an echo.
    const bool redeclared = line.size() > warning.size() + duplicate.size() &&
                            line.compare(0, warning.size(), warning) == 0 &&
                            line.compare(line.size() - duplicate.size(), duplicate.size(), duplicate) == 0;
    return redeclared || line == "Error: invalid type";
}

int SceneRepair::repair(DagNode* root) {
    if (root == nullptr) return 0;
    std::list<DagNode*> snapshot;
    root->collectTree(INT_MAX, snapshot);

    // Made before creation is blocked: it keeps the creators for the twins.
    DeclaredPlugs declared;
    int repaired = 0;
    std::vector<std::string> messages;
    {
        CreationBlock block;
        ErrorCapture capture;
        for (DagNode* node : snapshot) {
            if (!declared.lacksAny(node)) continue;
            DagNode* const rootBefore = DagNode::root();
            // init may change the global root, so the root from before is put back for the later
            // nodes and for callers.
            node->init();
            DagNode::root() = rootBefore;
            ++repaired;
        }
        // The lines are copied before the block and capture end, and printing waits until both are
        // gone.
        messages = capture.lines();
    }
    for (const std::string& line : messages)
        if (!isRepairEcho(line)) std::cerr << line << std::endl;
    return repaired;
}
