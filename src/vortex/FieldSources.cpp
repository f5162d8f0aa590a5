/*
 * Looks up, once per rebuild, the plugs each field source needs and keeps them with the stamp and
 * node-list build they were made for. rebuild empties the tables, then puts the node list and
 * every "Noise" descendant into direct_, the "Turbulence" descendants into turbulence_, and the
 * first "Obstacle" into obstacle_. A node joins only when both "p" and "rlog" exist with the
 * expected types.
 */
#include "vortex/FieldSources.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "graph/PlugDouble.h"
#include "graph/PlugMat4d.h"
#include "graph/PlugPnt3d.h"
#include "graph/PlugTwistLog.h"
#include "scene/PlugMesh.h"
#include "vortex/NodeSearch.h"

namespace {

// A plug found under the name but of another type counts as missing.
Plug* plugOfType(DagNode* node, const char* name, int typeId) {
    Plug* plug = node->plug(name);
    return plug && plug->typeId() == typeId ? plug : nullptr;
}

}  // namespace

FieldSources::Stamp FieldSources::stampOf(const DagNode* root) {
    Stamp stamp;
    stamp.root = root;
    stamp.version = DagNode::structureVersion();
    return stamp;
}

bool FieldSources::lookUp(DagNode* node, Source& source) {
    source.node = node;
    source.p = plugOfType(node, "p", PlugPnt3d::id);
    source.rlog = plugOfType(node, "rlog", PlugTwistLog::id);
    return source.p && source.rlog;
}

void FieldSources::rebuild(const std::list<DagNode*>& nodeList, DagNode* root, const Stamp& stamp,
                           unsigned nodeListBuild) {
    direct_.clear();
    turbulence_.clear();
    obstacle_ = Obstacle();
    Source source;
    for (DagNode* node : nodeList)
        if (lookUp(node, source)) direct_.push_back(source);
    // With no root only the node list's sources are kept, and the obstacle stays empty.
    if (root) {
        found_.clear();
        NodeSearch::appendDescendants(root, "Noise", found_);
        for (DagNode* node : found_)
            if (lookUp(node, source)) direct_.push_back(source);
        found_.clear();
        NodeSearch::appendDescendants(root, "Turbulence", found_);
        for (DagNode* node : found_)
            if (lookUp(node, source)) turbulence_.push_back(source);
        findObstacle(root);
    }
    stamp_ = stamp;
    nodeListBuild_ = nodeListBuild;
    valid_ = true;
}

void FieldSources::findObstacle(DagNode* root) {
    found_.clear();
    NodeSearch::appendDescendants(root, "Obstacle", found_);
    if (found_.empty()) return;
    Source source;
    // Only the first obstacle counts; one without its field or blending plugs blocks nothing.
    if (!lookUp(found_.front(), source)) return;
    Obstacle o;
    o.node = source.node;
    o.p = source.p;
    o.rlog = source.rlog;
    o.mesh = plugOfType(o.node, "mesh", PlugMesh::id);
    o.imatParent = plugOfType(o.node, "imatParent", PlugMat4d::id);
    o.safeZone = plugOfType(o.node, "safeZone", PlugDouble::id);
    o.smoothZone = plugOfType(o.node, "smoothZone", PlugDouble::id);
    // The obstacle is kept only when all four extra plugs are found; otherwise the empty Obstacle
    // set by rebuild stays.
    if (o.mesh && o.imatParent && o.safeZone && o.smoothZone) obstacle_ = o;
}
