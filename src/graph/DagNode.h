#pragma once

#include "graph/Plug.h"
#include "math/Mat2i.h"
#include "math/Mat3d.h"
#include "math/Mat4d.h"
#include "math/Pnt2d.h"
#include "math/Pnt3d.h"
#include "math/Rgb3d.h"
#include "math/String.h"
#include "math/TwistLog.h"
#include "math/Vec3d.h"

#include <iosfwd>
#include <list>
#include <map>
#include <string_view>
#include <vector>

class DataBlock;
class Plug;
class PointerMap;
class FixupMap;

// A node of the scene tree. All of a node's state lives in the plugs of its DataBlock; node
// classes add behaviour only: which plugs they declare (init), how they fill an output plug
// (compute) and how they draw. A node owns its block and, through its children, its subtree.
class DagNode {
public:
    using Creator = DagNode* (*)();

    // Appends the node to parent (through adopt) when parent is not null. The index and the name
    // are set by whoever creates the node (assignDefaultName, the scene reader).
    explicit DagNode(DagNode* parent = nullptr);
    DagNode(const DagNode&) = delete;
    DagNode& operator=(const DagNode&) = delete;

    // ---- virtual operations --------------------------------------------------------------
    // Relative lookups: "a:b" names grandchild b of child a; "a:b.p" plug p of that grandchild.
    virtual DagNode* findNode(const String& path);
    virtual Plug* findPlug(const String& path);
    // Pre-order over the subtree: nodes whose Int "sel" reads non-zero.
    virtual void collectSelected(std::list<DagNode*>& nodes);
    // Disconnects every plug first, then leaves the parent, then deletes the children.
    virtual ~DagNode();
    // Appends without leaving a former parent: only for a node that has none (the scene reader).
    virtual void addChild(DagNode* child);
    // Removes every entry equal to child; the child's parent pointer is left as it is.
    virtual void removeChild(DagNode* child);
    // Declares the node's plugs, dependencies and default connections.
    virtual void init() {}
    virtual DagNode* findChild(int typeId, int index);
    virtual DagNode* parent() const { return parent_; }
    // This node, then (while depth >= 1) each child's tree of depth - 1.
    virtual void collectTree(int depth, std::list<DagNode*>& nodes);
    // Levels 1 to depth below this node (depth < 1: this node alone).
    virtual void collectBelow(int depth, std::list<DagNode*>& nodes);
    virtual void findChildren(const char* name, std::list<DagNode*>& nodes);
    // Pre-order over the descendants; the node itself is never listed.
    virtual void findDescendantsByType(const String& typeName, std::list<DagNode*>& nodes);
    virtual void findChildrenByType(const String& typeName, std::list<DagNode*>& nodes);
    virtual DagNode* findAncestorByType(const String& typeName);
    virtual int typeId() const = 0;
    virtual int index() const { return index_; }
    virtual const String& typeName() const = 0;
    virtual String& name() { return name_; }
    // The parent's path, ":" and the name; the root's path is empty.
    virtual String path() const;
    // The path as a command line names the node: the path, or ":" for the root.
    String commandPath() const;
    // Brings one output plug of this node up to date; node classes dispatch on the plug name.
    virtual void compute(Plug* plug) {}
    // Before a step that starts the animation afresh steps anything (the scene's AnimationStep
    // decides which do), the scene root lets each node it steps drop here what an earlier step
    // made and the nodes stepped before it would meet in that step (the vortex rings the
    // emitters made, which they make again). Nothing by default.
    virtual void restartAnimation() {}
    // Who besides the user writes this top-level plug of this node in particular, whatever its
    // input, and so the input's source, where its type declares no writer (DataBlock::writtenBy):
    // the playback writes the frame of the scene's clock, the viewport links the scene's sky to
    // its camera. The selection writes every node's "sel"; nothing else by default.
    virtual Plug::Writer writerOf(const Plug* plug) const;
    // Whether source -> plug is the link the program makes itself into a plug it links
    // (Plug::isWiring), which a scene file read keeps. None by default.
    virtual bool isOwnWiring(const Plug* plug, const Plug* source) const { return false; }
    // The node's own plug by name or element path (pos.x, pts[3]); null when absent.
    virtual Plug* plug(const String& plugPath);
    // The same for a literal or a view, without making a String of it.
    Plug* plug(const char* plugPath);
    Plug* plug(std::string_view plugPath);

    // ---- tree ----------------------------------------------------------------------------
    const String& name() const { return name_; }
    void setName(const String& name) { name_ = name; }
    void setIndex(int index) { index_ = index; }
    const std::list<DagNode*>& children() const { return children_; }
    DataBlock* dataBlock() const { return dataBlock_; }

    // Takes child away from its former parent and appends it here. Refused (with an "Error: "
    // line, returning false) when child is this node or one of its ancestors: the tree must stay
    // a tree; and when child's subtree would reach deeper than MaxDepth.
    bool adopt(DagNode* child);
    // Removes every entry equal to child and clears the child's parent.
    void unlinkChild(DagNode* child);
    // Whether this node is node or lies below it.
    bool isInSubtreeOf(const DagNode* node) const;

    // How deep nodes nest: no node lies more than MaxDepth levels below the root. Every way to
    // nest nodes keeps to it ("new", "parent", the nodes' own initialisations, the scene reader),
    // so every scene the editor builds saves, loads and draws; the walks of the tree, drawing
    // among them, go a stack frame or more a level.
    static constexpr int MaxDepth = 511;
    // The levels a new node of this type brings below its parent: itself, and the Transform
    // many node types place above themselves and the children some make (a ring path's curve)
    // where its type has them. "new" asks a node it has made but not yet placed.
    virtual int levelsMade() const { return 1; }
    // Levels below the root: 0 for the root, and for a node without parent.
    int depth() const;
    // Levels of the subtree below the node: 0 for a node without children.
    int height() const;
    // Whether levels more levels fit below parent; otherwise writes "Error: " what " would nest
    // nodes more than 511 levels below the root." and answers false.
    static bool roomBelow(const DagNode* parent, int levels, const String& what);

    // ---- whole scene ---------------------------------------------------------------------
    // The process-wide root pointer (null at start); assignable through the reference.
    static DagNode*& root();
    // init of node, then of each child in order (pre-order).
    static void initAll(DagNode* node);
    // Empties the scene below root for "newscene": root keeps itself, loses plugs and children,
    // and every type numbers its instances from 0 again.
    static void clearScene(DagNode* root);
    // Removes every connection of every plug of this node.
    void disconnectAll();
    // Changes whenever a node is made or deleted or a child list changes, so that caches of
    // nodes found in the tree (a field's sources) can tell at no cost that they must look again.
    static unsigned long long structureVersion() { return structureVersion_; }
    // A number of this node's own, never given to another node in this run. Memories kept about
    // nodes use it rather than the address, which a node made after this one is deleted may get.
    unsigned long long serial() const { return serial_; }
    // Whether a plug of this node ever fed another plug (connected, or read from a file so): a
    // node that never did has no outputs to look for.
    bool hasFedAPlug() const { return fedAPlug_; }
    void noteFedAPlug() { fedAPlug_ = true; }

    // ---- lookups from the root -----------------------------------------------------------
    // ":" is the root, ":Clock0" a child of the root; text before the first ":" is ignored.
    // Allocates nothing.
    static DagNode* findNodeByPath(const char* path);
    static DagNode* findNodeByPath(const String& path);
    static Plug* findPlugByPath(const String& path);
    // The first plug with that index among node's own plugs, then depth first in its subtree.
    static Plug* findPlugByIndex(DagNode* node, int plugIndex);

    // ---- node-type registry and naming ---------------------------------------------------
    // Prints "Error: node already exists" and keeps the first entry when id has a creator.
    static void registerNode(int typeId, const String& typeName, Creator creator);
    static std::map<int, Creator>& creatorRegistry();
    static std::map<int, String>& typeNameRegistry();
    static std::map<String, int>& typeIdRegistry();
    // type id -> next instance number. Process-wide; a reader that may fail snapshots it.
    static std::map<int, int>& counterRegistry();
    // The id registered for typeName, 0 when none.
    static int typeIdOf(const String& typeName);
    // A new detached node of that registered type (no name, no index, not initialised), or null.
    static DagNode* createByTypeName(const String& typeName);
    static DagNode* createByTypeId(int typeId);
    // Index from the type's counter, name = type name + index ("Camera0"); raises the counter,
    // which stops at the largest int rather than wrapping.
    static void assignDefaultName(DagNode* node);
    // False once the type's counter has reached the largest int (a scene file may carry that
    // number): a default name would then repeat one already given.
    static bool hasInstanceNumberLeft(int typeId);

    // ---- connections by plug name --------------------------------------------------------
    // Missing plug (source tested first): "Error: <name> is not a data attribute of node
    // <type name>" and no connection; the program goes on. Returns whether the link was made.
    static bool connect(DagNode* src, const String& srcPlug, DagNode* dst, const String& dstPlug);
    static bool connectPlugs(Plug* src, Plug* dst);
    // The program's own link into a plug it links itself (Plug::wire), between top-level plugs.
    static bool wire(DagNode* src, const String& srcPlug, DagNode* dst, const String& dstPlug);
    // Removes the link src.srcPlug -> dst.dstPlug; a missing plug or a pair that is not
    // connected prints an "Error: " line and changes nothing.
    static void disconnect(DagNode* src, const String& srcPlug, DagNode* dst, const String& dstPlug);
    // Removes the input and all outputs of this node's plug of that name.
    void disconnectPlug(const String& plugName);
    // Appends this node's top-level plugs of that plug type id (compound plugs skipped).
    void collectPlugsByType(int plugTypeId, std::list<Plug*>& plugs);

    // ---- selection and pick names --------------------------------------------------------
    // The selected nodes of the scene, first selected first; renumbers their "sel" 1..n.
    static void selection(std::list<DagNode*>& nodes);
    // Clears "sel" and every plug's selected flag on node and all its descendants.
    static void clearSelection(DagNode* node);
    // OpenGL names 0, typeId, index / pops three names.
    void pushPickName() const;
    void popPickName() const;

    // ---- typed access by plug name (never allocates for a plain name) ---------------------
    // A name without plug prints "Error: plug <name> does not exist in <path>"; getters then
    // answer a zero value (one process-wide object per reference type), setters store nothing.
    double rawDouble(const char* name);
    void update(const char* name);
    bool getBool(const char* name);
    int getInt(const char* name);
    double getDouble(const char* name);
    const String& getString(const char* name);
    const Pnt2d& getPnt2d(const char* name);
    const Mat2i& getMat2i(const char* name);
    const Pnt3d& getPnt3d(const char* name);
    const Vec3d& getVec3d(const char* name);
    const Rgb3d& getRgb3d(const char* name);
    const Mat3d& getMat3d(const char* name);
    const TwistLog& getTwistLog(const char* name);
    const Mat4d& getMat4d(const char* name);
    const std::vector<int>& getIntArray(const char* name);
    const std::vector<double>& getDoubleArray(const char* name);
    const std::vector<Pnt2d>& getPnt2dArray(const char* name);
    const Pnt2d& getPnt2dArrayAt(const char* name, int i);
    const std::vector<Pnt3d>& getPnt3dArray(const char* name);
    const Pnt3d& getPnt3dArrayAt(const char* name, int i);
    const std::vector<Vec3d>& getVec3dArray(const char* name);
    const Vec3d& getVec3dArrayAt(const char* name, int i);
    const std::vector<TwistLog>& getTwistLogArray(const char* name);
    const TwistLog& getTwistLogArrayAt(const char* name, int i);
    const std::list<Pnt2d>& getPnt2dList(const char* name);
    void* data(const char* name);
    void setSignal(const char* name);
    void setBool(const char* name, bool value);
    void setInt(const char* name, int value);
    void setDouble(const char* name, double value);
    void setString(const char* name, const String& value);
    void setPnt2d(const char* name, const Pnt2d& value);
    void setMat2i(const char* name, const Mat2i& value);
    void setPnt3d(const char* name, const Pnt3d& value);
    void setVec3d(const char* name, const Vec3d& value);
    void setRgb3d(const char* name, const Rgb3d& value);
    void setMat3d(const char* name, const Mat3d& value);
    void setTwistLog(const char* name, const TwistLog& value);
    void setMat4d(const char* name, const Mat4d& value);
    void setIntArray(const char* name, const std::vector<int>& value);
    void setDoubleArray(const char* name, const std::vector<double>& value);
    void setPnt2dArray(const char* name, const std::vector<Pnt2d>& value);
    void setPnt2dArrayAt(const char* name, int i, const Pnt2d& value);
    void setPnt3dArray(const char* name, const std::vector<Pnt3d>& value);
    void setPnt3dArrayAt(const char* name, int i, const Pnt3d& value);
    void setVec3dArray(const char* name, const std::vector<Vec3d>& value);
    void setVec3dArrayAt(const char* name, int i, const Vec3d& value);
    void setTwistLogArray(const char* name, const std::vector<TwistLog>& value);
    void setTwistLogArrayAt(const char* name, int i, const TwistLog& value);
    void setPnt2dList(const char* name, const std::list<Pnt2d>& value);
    void setData(const char* name, const void* value);

    // ---- scene file ----------------------------------------------------------------------
    // The node record of this node and its whole subtree: "<type> <id> <name> <index>", the
    // data-block record, then the children between "{" and "}".
    void write(std::ostream& out) const;
    // The rest of a node record (after its type name and id) into this node: deletes the
    // children, reads name, index, block and children (created through the registry, never
    // initialised). Returns false, after one "Error: " line, on the first damaged or missing
    // part; what was read stays consistent enough to be deleted once the links are fixed up.
    bool read(std::istream& in, PointerMap& pointers, FixupMap& fixups, std::list<Plug*>& unstored);
    // The id under which an object is written to a scene file: its address.
    static long long fileId(const void* object);
    // State of a node that the value texts of its plugs cannot hold (a particle list keeps
    // only part of each particle) is copied into stored plugs of the node's own just before a
    // scene file is written, and taken back from them once a file read into the scene has
    // replaced it. SceneFile calls both on every node of the tree; they do nothing by default.
    virtual void beforeWriting() {}
    virtual void afterReading() {}

private:
    static unsigned long long structureVersion_;
    static unsigned long long nodesMade_;
    void deleteChildren();
    bool readChildren(std::istream& in, PointerMap& pointers, FixupMap& fixups,
                      std::list<Plug*>& unstored);
    void raiseCounter() const;

    DagNode* parent_;
    std::list<DagNode*> children_;
    DataBlock* dataBlock_;
    int index_;
    String name_;
    unsigned long long serial_;
    bool fedAPlug_ = false;

    friend class SceneFile;
};
