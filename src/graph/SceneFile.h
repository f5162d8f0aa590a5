#pragma once

#include <iosfwd>
#include <list>

class DagNode;
class Plug;

// Whole scene files: the version line and the root's node record. Reading never builds into
// the live scene directly: the root's record is read into a detached stand-in of the root,
// its links are fixed up and checked, and only a sound result replaces the root's plugs, name
// and children (the root keeps its identity). Any failure leaves the scene and the node-type
// counters exactly as they were. A node read holds exactly the plugs its type declares, of the
// declared plug types (DeclaredPlugs::conform): what the file lacks or holds of another type is
// restored with its default value, what the type does not declare is dropped, each with a
// "Warning: " line. The dependencies between a node's plugs are those its type declares, not the
// file's lists (DeclaredPlugs::imposeDependencies), and a link that would close a cycle with
// them is dropped with an "Error: " line while the rest of the file loads, as "connect" refuses
// it and changes nothing else. Cycles are looked for on the graph as it will run: restored plugs
// and their dependencies included, the links of plugs that go left out.
class SceneFile {
public:
    static const char* const version;  // "4.17a"

    // The version line and root's record with the whole tree below it, once every node has
    // stored what its plugs do not hold yet (DagNode::beforeWriting).
    static void write(std::ostream& out, DagNode* root);

    // Reads a whole file from in into root: the version token ("Error: cannot read version
    // <token> format." when it is not exactly "4.17a"), the root record's type name (not
    // tested) and id, then readInto. Returns whether the scene was replaced.
    static bool load(std::istream& in, DagNode* root);

    // The reading steps for a caller that reads the version token and the root record's type
    // name and id itself: prepare reads everything into the stand-in and fixes up its links
    // (false after an "Error: " line: the live scene is untouched and nothing more is to be
    // done), commit then replaces root's content, dirties what depends on the plugs whose
    // values were not stored and lets every node take back what it stored beside its plugs'
    // values (DagNode::afterReading). An instance serves one load.
    SceneFile();
    ~SceneFile();
    SceneFile(const SceneFile&) = delete;
    SceneFile& operator=(const SceneFile&) = delete;
    bool prepare(std::istream& in, DagNode* root, long long rootId);
    void commit();

    // prepare then commit.
    static bool readInto(DagNode* root, long long rootId, std::istream& in);

private:
    class Impl;
    Impl* impl_;
};
