#pragma once

#include <cstddef>
#include <list>
#include <vector>

class DagNode;
class Plug;

// The field sources of one vortex set with their plugs looked up once, so that a query touches
// no plug name: the sources of the direct sum (the node list, then every "Noise" node), the
// "Turbulence" nodes and the first "Obstacle". A node lacking a query point "p" (Pnt3d) or a
// twist "rlog" (TwistLog) takes no part.
//
// The tables hold plain pointers, so they are only trusted while the scene's tree has not
// changed since they were made: every use first compares the scene's stamp (its root and the
// tree's structure version) with the one taken at the rebuild.
class FieldSources {
public:
    struct Source {
        DagNode* node;
        Plug* p;
        Plug* rlog;
    };
    struct Obstacle {
        DagNode* node = nullptr;
        Plug* p = nullptr;
        Plug* rlog = nullptr;
        Plug* mesh = nullptr;
        Plug* imatParent = nullptr;
        Plug* safeZone = nullptr;
        Plug* smoothZone = nullptr;
    };
    struct Stamp {
        const DagNode* root = nullptr;
        unsigned long long version = 0;
        bool operator==(const Stamp& o) const { return root == o.root && version == o.version; }
        bool operator!=(const Stamp& o) const { return !(*this == o); }
    };

    // The stamp of the scene below root: its root and the tree's structure version, read in
    // constant time, so every query can afford to check it.
    static Stamp stampOf(const DagNode* root);

    // Whether the tables were made for this stamp and this build of the node list.
    bool current(const Stamp& stamp, unsigned nodeListBuild) const {
        return valid_ && stamp == stamp_ && nodeListBuild == nodeListBuild_;
    }
    void rebuild(const std::list<DagNode*>& nodeList, DagNode* root, const Stamp& stamp,
                 unsigned nodeListBuild);
    // Whether the scene gained or lost nodes since the tables were made.
    bool stampDiffers(const Stamp& stamp) const { return !valid_ || stamp != stamp_; }

    const std::vector<Source>& direct() const { return direct_; }
    const std::vector<Source>& turbulence() const { return turbulence_; }
    const Obstacle& obstacle() const { return obstacle_; }

private:
    static bool lookUp(DagNode* node, Source& source);
    void findObstacle(DagNode* root);

    std::vector<Source> direct_;
    std::vector<Source> turbulence_;
    std::vector<DagNode*> found_;
    Obstacle obstacle_;
    Stamp stamp_;
    unsigned nodeListBuild_ = 0;
    bool valid_ = false;
};
