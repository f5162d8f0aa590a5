#pragma once

// A chain of sibling transforms, each child matrix feeding the next one's parent matrix (whole,
// or through one element), saved as a scene file, for the tests and benchmarks of loading.

#include "SceneText.h"

#include "commands/Command.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "graph/SceneFile.h"

#include <sstream>
#include <string>
#include <vector>

namespace transformchain {

// Makes n transforms under root (the scene root) by command, links each "matChild" into the next
// one's "matParent" and returns the scene's text; with linkBack the text holds one link more,
// from the second transform's "matChild" back into the first one's "matParent", which closes a
// cycle (n must be 3 or more).
inline std::string saved(DagNode* root, int n, bool linkBack)
{
    std::vector<DagNode*> chain;
    for (int i = 0; i < n; ++i) {
        chain.push_back(Command::execute("new -type Transform -path :"));
        if (i > 0) DagNode::connect(chain[i - 1], String("matChild"), chain[i], String("matParent"));
    }
    std::ostringstream out;
    SceneFile::write(out, root);
    std::string text = out.str();
    if (linkBack) {
        Plug* head = chain[0]->plug("matParent");
        Plug* second = chain[1]->plug("matChild");
        scenetext::relink(text, head, "[" + scenetext::id(second) + "][0][0]");
        scenetext::relink(text, second,
                          "[0][0][" + scenetext::id(chain[2]->plug("matParent")) + "," + scenetext::id(head) + "]");
    }
    return text;
}

// Makes n transforms under root by command, each with "tx" 1, links the x of each one's child
// matrix ("matChild" element 12) into the x of the next one's parent matrix and returns the
// scene's text: the last transform's child matrix stands at x n.
inline std::string savedThroughElements(DagNode* root, int n)
{
    DagNode* previous = nullptr;
    for (int i = 0; i < n; ++i) {
        DagNode* t = Command::execute("new -type Transform -path :");
        t->setDouble("tx", 1.0);
        if (previous != nullptr) DagNode::connect(previous, String("matChild.12"), t, String("matParent.12"));
        previous = t;
    }
    std::ostringstream out;
    SceneFile::write(out, root);
    return out.str();
}

}  // namespace transformchain
