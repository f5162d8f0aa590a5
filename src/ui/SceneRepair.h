#pragma once

#include <string>

class DagNode;

// "Fix Scene": gives every node the plugs its type declares today. Each node is compared with a
// twin of its type (DeclaredPlugs); only a node that lacks some of the twin's plugs has its
// initialisation run again, which declares the missing plugs and remakes the type's own
// connections. The walk goes over a list of the nodes taken before anything runs, and no node is
// created meanwhile (a type that builds nodes in its initialisation, as the root does with the
// default scene, finds the node types unavailable), so a sound scene is left exactly as it was.
class SceneRepair {
public:
    // The number of nodes whose initialisation ran again.
    static int repair(DagNode* root);

private:
    // Messages that a repair itself causes and that say nothing about the scene: the
    // re-declaration of plugs the node has, and node types refused while creation is blocked.
    static bool isRepairEcho(const std::string& line);
};
