/*
 * Keeps the scene's node tree: each node owns its children and a data block of plugs, and is found
 * by colon-separated paths from the root. Tree edits raise a shared structure version, and
 * MaxDepth bounds nesting both on adoption and on reading. Static registries map type ids to
 * creators, type names and instance counters, which creation by type, default naming and file
 * reading share. Connections are made by plug name through the data block and Plug, and a refused
 * connection withdraws the element plugs its lookups made. A scene file holds each node as a
 * record followed by its children in braces, read back recursively under a depth guard.
 */
#include "graph/DagNode.h"

#include "graph/DataBlock.h"
#include "graph/FixupMap.h"
#include "graph/PickNameRecord.h"
#include "graph/Plug.h"
#include "graph/PointerMap.h"
#include "graph/SceneTokens.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The node tree of a scene file is read recursively, one level a node record: the reader takes
// what the editor can build and no more, so a damaged file cannot nest deeper than the stack
// allows. The root's record is read at level 1.
int readDepth = 0;

// Counts a level when made and uncounts it when destroyed, so every way out of read, failures
// included, leaves readDepth as it found it.
struct ReadDepthGuard {
    ReadDepthGuard() { ++readDepth; }
    ~ReadDepthGuard() { --readDepth; }
};

// The text of s before the first c (all of s when it has none) and the text after it.
bool splitAt(const char* s, char c, String& head, String& tail)
{
    // Only the first c splits: for "a:b:c" and ':' head is "a" and tail "b:c"; the answer tells
    // whether c was found.
    const char* found = std::strchr(s, c);
    if (!found) {
        head = String(s);
        tail = String("");
        return false;
    }
    std::string before(s, static_cast<std::size_t>(found - s));
    head = String(before.c_str());
    tail = String(found + 1);
    return true;
}

}  // namespace

// ---- construction and tree editing -------------------------------------------------------

unsigned long long DagNode::structureVersion_ = 0;
// Each node takes the next value of this running count as its serial, so two nodes made in one run
// get different serials.
unsigned long long DagNode::nodesMade_ = 0;

DagNode::DagNode(DagNode* parent)
    : parent_(nullptr), dataBlock_(nullptr), index_(0), serial_(++nodesMade_)
{
    ++structureVersion_;
    dataBlock_ = new DataBlock(this);
    // When adopt refuses (the parent already lies too deep for one more level), the node stays
    // without a parent after the error line.
    if (parent)
        parent->adopt(this);
}

DagNode::~DagNode()
{
    ++structureVersion_;
    // Connections go first, so no plug anywhere is left pointing into this subtree.
    disconnectAll();
    if (parent_)
        parent_->removeChild(this);
    // Children are deleted after this node has left its parent; deleteChildren clears each child's
    // parent pointer before deleting it.
    deleteChildren();
    delete dataBlock_;
    dataBlock_ = nullptr;
    // Absolute paths must not resolve through a root that is gone.
    if (root() == this)
        root() = nullptr;
}

void DagNode::deleteChildren()
{
    while (!children_.empty()) {
        DagNode* child = children_.front();
        // The child's destructor removes itself from this list; taking it out first keeps the
        // loop finite even for a child whose parent pointer names some other node.
        children_.pop_front();
        child->parent_ = nullptr;
        delete child;
    }
}

// Unlike adopt, appends with no loop or depth check and without taking the child from a former
// parent; readChildren uses it for freshly made nodes.
void DagNode::addChild(DagNode* child)
{
    children_.push_back(child);
    child->parent_ = this;
    ++structureVersion_;
}

// Leaves the child's parent pointer as it was; the destructor and clearScene call it for a node
// that is leaving anyway.
void DagNode::removeChild(DagNode* child)
{
    children_.remove(child);
    ++structureVersion_;
}

// True also when node is this node itself; the walk climbs every parent up to the root.
bool DagNode::isInSubtreeOf(const DagNode* node) const
{
    for (const DagNode* n = this; n; n = n->parent_)
        if (n == node)
            return true;
    return false;
}

// The root is at depth 0 and its children at depth 1.
int DagNode::depth() const
{
    int levels = 0;
    for (const DagNode* n = parent_; n; n = n->parent_)
        ++levels;
    return levels;
}

int DagNode::height() const
{
    // Breadth first, a level at a time, without recursion.
    int levels = 0;
    std::vector<const DagNode*> level{this};
    std::vector<const DagNode*> next;
    for (;;) {
        next.clear();
        for (const DagNode* n : level)
            next.insert(next.end(), n->children_.begin(), n->children_.end());
        // A leaf answers 0, a node whose children are all leaves answers 1.
        if (next.empty())
            return levels;
        ++levels;
        level.swap(next);
    }
}

// For a parent at depth 3 and levels 2 the deepest new node would sit at depth 5; true when that
// stays within MaxDepth.
bool DagNode::roomBelow(const DagNode* parent, int levels, const String& what)
{
    if (parent->depth() + levels <= MaxDepth)
        return true;
    std::cerr << "Error: " << what << " would nest nodes more than " << MaxDepth
              << " levels below the root." << std::endl;
    return false;
}

bool DagNode::adopt(DagNode* child)
{
    if (!child)
        return false;
    if (isInSubtreeOf(child)) {
        std::cerr << "Error: a node cannot become a child of itself or of its own descendant."
                  << std::endl;
        return false;
    }
    // 1 + height: the child itself takes one level below this node and its own subtree the rest.
    if (!roomBelow(this, 1 + child->height(),
                   String("putting ") + child->commandPath() + " under " + commandPath()))
        return false;
    // The child leaves its former parent only after both checks passed, so a refused adoption
    // leaves the tree untouched.
    if (child->parent_)
        child->parent_->unlinkChild(child);
    children_.push_back(child);
    child->parent_ = this;
    ++structureVersion_;
    return true;
}

void DagNode::unlinkChild(DagNode* child)
{
    // Unlike removeChild, also clears the child's parent pointer, so the child ends up detached.
    children_.remove(child);
    child->parent_ = nullptr;
    ++structureVersion_;
}

// ---- lookups -----------------------------------------------------------------------------

DagNode* DagNode::findChild(int typeId, int index)
{
    // Matches by type id and instance index, not by name; the first such child wins, null when
    // none.
    for (DagNode* child : children_)
        if (child->typeId() == typeId && child->index() == index)
            return child;
    return nullptr;
}

// The first child whose name is the first length characters of text.
static DagNode* firstChildNamed(const std::list<DagNode*>& children, const char* text, std::size_t length)
{
    // The name must equal the text's first length characters exactly: for text "a:b" and length 1
    // a child "a" matches and a child "ab" does not.
    for (DagNode* child : children) {
        const char* name = child->name().c_str();
        if (std::strncmp(name, text, length) == 0 && name[length] == '\0')
            return child;
    }
    return nullptr;
}

static DagNode* firstChildNamed(const std::list<DagNode*>& children, const String& name)
{
    return firstChildNamed(children, name.c_str(), std::strlen(name.c_str()));
}

// Each name up to the next ":" names a child of the node before; an empty path is node itself.
// Walked in place: lookups by path run every frame and must not allocate.
static DagNode* findAlong(DagNode* node, const char* path)
{
    // For "a:b" the walk takes child a, then its child b; any missing name gives null. For "a:"
    // the text after the colon is empty, so the walk stops at a.
    while (node && *path) {
        const char* colon = std::strchr(path, ':');
        const std::size_t length = colon ? std::size_t(colon - path) : std::strlen(path);
        node = firstChildNamed(node->children(), path, length);
        if (!colon)
            break;
        path = colon + 1;
    }
    return node;
}

DagNode* DagNode::findNode(const String& path)
{
    return findAlong(this, path.c_str());
}

Plug* DagNode::findPlug(const String& path)
{
    // An empty path names no plug.
    if (path.empty())
        return nullptr;
    String head, tail;
    // For "a:b.x" the rest "b.x" goes to child a; when no child bears the name before the colon,
    // the dot split below runs on the whole path.
    if (splitAt(path.c_str(), ':', head, tail)) {
        if (DagNode* child = firstChildNamed(children_, head))
            return child->findPlug(tail);
    }
    String nodeName, plugPath;
    // Without a colon the text before the first dot names a child of this node and the rest a plug
    // of that child, so "b.x" is plug x of child b.
    splitAt(path.c_str(), '.', nodeName, plugPath);
    DagNode* child = firstChildNamed(children_, nodeName);
    return child ? child->plug(plugPath) : nullptr;
}

Plug::Writer DagNode::writerOf(const Plug* plug) const
{
    // What the selection marks: collectSelected and clearSelection know a node's selection by it.
    return plug->name() == "sel" ? Plug::Writer::Selection : Plug::Writer::None;
}

Plug* DagNode::plug(const String& plugPath)
{
    return dataBlock_->plug(plugPath);
}

Plug* DagNode::plug(const char* plugPath)
{
    return dataBlock_->plug(plugPath);
}

Plug* DagNode::plug(std::string_view plugPath)
{
    return dataBlock_->plug(plugPath);
}

void DagNode::collectTree(int depth, std::list<DagNode*>& nodes)
{
    // Pre-order: this node, then its subtrees down to depth levels; a depth of 0 or below collects
    // this node alone.
    nodes.push_back(this);
    if (depth >= 1)
        for (DagNode* child : children_)
            child->collectTree(depth - 1, nodes);
}

void DagNode::collectBelow(int depth, std::list<DagNode*>& nodes)
{
    // Unlike collectTree this node is left out when depth is at least 1: depth 1 collects the
    // children alone, depth 2 the children and grandchildren.
    if (depth < 1) {
        nodes.push_back(this);
        return;
    }
    for (DagNode* child : children_)
        child->collectTree(depth - 1, nodes);
}

void DagNode::findChildren(const char* name, std::list<DagNode*>& nodes)
{
    for (DagNode* child : children_)
        if (child->name() == name)
            nodes.push_back(child);
}

void DagNode::findDescendantsByType(const String& typeName, std::list<DagNode*>& nodes)
{
    // Pre-order over every descendant, recursively, with this node itself left out.
    for (DagNode* child : children_) {
        if (child->typeName() == typeName)
            nodes.push_back(child);
        child->findDescendantsByType(typeName, nodes);
    }
}

void DagNode::findChildrenByType(const String& typeName, std::list<DagNode*>& nodes)
{
    for (DagNode* child : children_)
        if (child->typeName() == typeName)
            nodes.push_back(child);
}

DagNode* DagNode::findAncestorByType(const String& typeName)
{
    // The nearest ancestor of that type wins; this node itself is not considered.
    for (DagNode* n = parent_; n; n = n->parent_)
        if (n->typeName() == typeName)
            return n;
    return nullptr;
}

String DagNode::path() const
{
    // Built from the node up, without recursion.
    std::vector<const DagNode*> line;
    // The root, which has no parent, adds no name: a child "a" of the root gives ":a", and the
    // root itself gives the empty text.
    for (const DagNode* n = this; n->parent_; n = n->parent_)
        line.push_back(n);
    std::string text;
    for (auto n = line.rbegin(); n != line.rend(); ++n)
        text.append(":").append((*n)->name_.c_str());
    return String(text.c_str());
}

String DagNode::commandPath() const
{
    // The root answers ":" so that messages and absolute lookups can name it.
    return parent_ ? path() : String(":");
}

// The part of an absolute path after its first ":" (empty when the path is ":" alone, the
// root); false when the path names nothing.
static bool pathAfterRoot(const String& path, String& rest)
{
    // For ":a:b" rest is "a:b"; for "x:a" the text before the first colon is ignored and rest is
    // "a"; "a:" fails, since only ":" alone names the root.
    const char* colon = std::strchr(path.c_str(), ':');
    if (!colon)
        return false;
    if (colon[1] == '\0') {
        rest = String();
        return std::strcmp(path.c_str(), ":") == 0;
    }
    rest = String(colon + 1);
    return true;
}

DagNode* DagNode::findNodeByPath(const char* path)
{
    DagNode* r = root();
    // Same rules as pathAfterRoot, but walked in place without building a String, so a lookup run
    // every frame does not allocate; a null path, no root or no colon gives null.
    const char* colon = path ? std::strchr(path, ':') : nullptr;
    if (!r || !colon)
        return nullptr;
    if (colon[1] == '\0')
        return std::strcmp(path, ":") == 0 ? r : nullptr;
    return findAlong(r, colon + 1);
}

DagNode* DagNode::findNodeByPath(const String& path)
{
    return findNodeByPath(path.c_str());
}

Plug* DagNode::findPlugByPath(const String& path)
{
    DagNode* r = root();
    String rest;
    // The rest goes to the root's findPlug, so ":" alone yields an empty rest and thus null.
    if (!r || !pathAfterRoot(path, rest))
        return nullptr;
    return r->findPlug(rest);
}

Plug* DagNode::findPlugByIndex(DagNode* node, int plugIndex)
{
    if (!node)
        return nullptr;
    // Pre-order, depth first: the node's own data block, then each child's subtree; the first plug
    // with that index found wins.
    if (Plug* p = node->dataBlock()->plugByIndex(plugIndex))
        return p;
    for (DagNode* child : node->children_)
        if (Plug* p = findPlugByIndex(child, plugIndex))
            return p;
    return nullptr;
}

// ---- whole scene -------------------------------------------------------------------------

DagNode*& DagNode::root()
{
    // A function-local static returned by reference, so callers assign through it, as the
    // destructor and CreationBlock do.
    static DagNode* rootNode = nullptr;
    return rootNode;
}

void DagNode::initAll(DagNode* node)
{
    // The parent is initialised before its children.
    node->init();
    // A child's initialisation may move the child under a new node of its own (emitters place
    // themselves under a transform): walk the children as they were, so that neither the moved
    // child's list entry nor the nodes made meanwhile derail (or endlessly extend) the walk.
    const std::vector<DagNode*> children(node->children_.begin(), node->children_.end());
    for (DagNode* child : children)
        initAll(child);
}

void DagNode::clearScene(DagNode* root)
{
    // Only root's own connections are cut here; each deleted child cuts its own in its destructor.
    root->disconnectAll();
    if (root->parent_)
        root->parent_->removeChild(root);
    // Root stays alive, detached from any parent and with its editors closed; only its subtree is
    // deleted.
    root->dataBlock_->clearAndCloseEditors();
    root->deleteChildren();
    // With every counter gone, assignDefaultName numbers each type from 0 again.
    counterRegistry().clear();
}

void DagNode::disconnectAll()
{
    dataBlock_->disconnectAll();
}

// ---- registry and naming -----------------------------------------------------------------

std::map<int, DagNode::Creator>& DagNode::creatorRegistry()
{
    // Function-local statics, made on first use, so registration from other static initialisers
    // finds them ready.
    static std::map<int, Creator> registry;
    return registry;
}

std::map<int, String>& DagNode::typeNameRegistry()
{
    static std::map<int, String> registry;
    return registry;
}

std::map<String, int>& DagNode::typeIdRegistry()
{
    static std::map<String, int> registry;
    return registry;
}

std::map<int, int>& DagNode::counterRegistry()
{
    static std::map<int, int> registry;
    return registry;
}

void DagNode::registerNode(int typeId, const String& typeName, Creator creator)
{
    auto existing = creatorRegistry().find(typeId);
    // A type id that already has a creator is refused; one registered with a null creator may be
    // registered again.
    if (existing != creatorRegistry().end() && existing->second) {
        std::cerr << "Error: node already exists" << std::endl;
        return;
    }
    creatorRegistry()[typeId] = creator;
    typeNameRegistry()[typeId] = typeName;
    // A name reused by another id re-points the name to the newer id, while the older id keeps the
    // name in typeNameRegistry.
    typeIdRegistry()[typeName] = typeId;
    // Each registration resets that type's instance counter to 0.
    counterRegistry()[typeId] = 0;
}

int DagNode::typeIdOf(const String& typeName)
{
    auto it = typeIdRegistry().find(typeName);
    // 0 for an unknown name, which createByTypeId then resolves like any other id.
    return it == typeIdRegistry().end() ? 0 : it->second;
}

DagNode* DagNode::createByTypeId(int typeId)
{
    auto it = creatorRegistry().find(typeId);
    // Null when the id has no creator, as inside a CreationBlock, which empties the registry.
    if (it == creatorRegistry().end() || !it->second)
        return nullptr;
    return it->second();
}

DagNode* DagNode::createByTypeName(const String& typeName)
{
    return createByTypeId(typeIdOf(typeName));
}

void DagNode::assignDefaultName(DagNode* node)
{
    const int t = node->typeId();
    auto counter = counterRegistry().find(t);
    const int k = counter == counterRegistry().end() ? 0 : counter->second;
    // A type whose counter stands at 2 gives the node index 2 and the name of the type followed by
    // "2"; the counter then moves to 3.
    node->index_ = k;
    auto typeName = typeNameRegistry().find(t);
    char number[16];
    std::snprintf(number, sizeof number, "%i", k);
    node->name_ = (typeName == typeNameRegistry().end() ? String("") : typeName->second) + String(number);
    // The counter stops at INT_MAX rather than wrapping into negative numbers.
    counterRegistry()[t] = k < INT_MAX ? k + 1 : k;
}

bool DagNode::hasInstanceNumberLeft(int typeId)
{
    const auto counter = counterRegistry().find(typeId);
    // An unregistered type counts as having numbers left; a caller can refuse creation once the
    // counter has reached INT_MAX.
    return counter == counterRegistry().end() || counter->second < INT_MAX;
}

// ---- connections -------------------------------------------------------------------------

// The plug a name or element path names, or null after the "not a data attribute" line; made
// receives the outermost element plug that the lookup made on its way.
static Plug* plugOrReport(DagNode* node, const String& plugName, Plug*& made)
{
    Plug* p = node->dataBlock()->plug(std::string_view(plugName.c_str()), made);
    if (!p)
        std::cerr << "Error: " << plugName << " is not a data attribute of node "
                  << node->typeName() << std::endl;
    return p;
}

static Plug* plugOrReport(DagNode* node, const String& plugName)
{
    Plug* made = nullptr;
    return plugOrReport(node, plugName, made);
}

bool DagNode::connect(DagNode* src, const String& srcPlug, DagNode* dst, const String& dstPlug)
{
    // Looking an element path up makes the element plugs it names. A link that is refused
    // takes them back, in the order opposite to their making, so that a refusal leaves the
    // scene and the file it saves as they were.
    Plug* madeFrom = nullptr;
    Plug* madeTo = nullptr;
    Plug* from = plugOrReport(src, srcPlug, madeFrom);
    // The destination is looked up only when the source exists, so a missing source makes nothing
    // on the destination side.
    Plug* to = from != nullptr ? plugOrReport(dst, dstPlug, madeTo) : nullptr;
    if (to != nullptr && connectPlugs(from, to)) return true;
    DataBlock::withdrawMade(madeTo);
    DataBlock::withdrawMade(madeFrom);
    return false;
}

bool DagNode::connectPlugs(Plug* src, Plug* dst)
{
    return Plug::connect(src, dst);
}

bool DagNode::wire(DagNode* src, const String& srcPlug, DagNode* dst, const String& dstPlug)
{
    // Like connect, but through Plug::wire, and element plugs that the lookups made are not
    // withdrawn on failure.
    Plug* from = plugOrReport(src, srcPlug);
    Plug* to = from != nullptr ? plugOrReport(dst, dstPlug) : nullptr;
    return to != nullptr && Plug::wire(from, to);
}

void DagNode::disconnect(DagNode* src, const String& srcPlug, DagNode* dst, const String& dstPlug)
{
    Plug* from = plugOrReport(src, srcPlug);
    if (!from)
        return;
    Plug* to = plugOrReport(dst, dstPlug);
    if (!to)
        return;
    // Only the exact link from src to dst is cut; a destination fed by another plug gets the error
    // line and keeps its input.
    if (to->input() != from) {
        std::cerr << "Error: " << src->path() << "." << srcPlug << " is not connected to "
                  << dst->path() << "." << dstPlug << std::endl;
        return;
    }
    Plug::disconnect(from, to);
}

void DagNode::disconnectPlug(const String& plugName)
{
    // Silent when the node has no plug of that name.
    if (Plug* p = dataBlock_->plug(plugName))
        p->disconnectLinks();
}

void DagNode::collectPlugsByType(int plugTypeId, std::list<Plug*>& plugs)
{
    dataBlock_->collectPlugsByType(plugTypeId, plugs);
}

// ---- selection and pick names ------------------------------------------------------------

static const String& selName()
{
    static const String name("sel");
    return name;
}

void DagNode::collectSelected(std::list<DagNode*>& nodes)
{
    Plug* sel = dataBlock_->plug(selName());
    // A node with no sel plug, or with sel 0, is not selected.
    if (sel && sel->getInt() != 0)
        nodes.push_back(this);
    for (DagNode* child : children_)
        child->collectSelected(nodes);
}

void DagNode::selection(std::list<DagNode*>& nodes)
{
    DagNode* r = root();
    if (!r)
        return;
    std::list<DagNode*> selected;
    // Pre-order, so nodes with equal sel values resolve in tree order.
    r->collectSelected(selected);
    // Of several nodes with one "sel" value the last in pre-order counts.
    std::map<int, DagNode*> byValue;
    for (DagNode* node : selected)
        byValue[node->dataBlock_->plug(selName())->getInt()] = node;
    int number = 1;
    // std::map runs in ascending value order and each node goes to the front, so nodes ends
    // highest value first; the values become 1, 2, … in ascending order, closing gaps (3 and 7
    // become 1 and 2).
    for (auto& entry : byValue) {
        nodes.push_front(entry.second);
        entry.second->dataBlock_->plug(selName())->setInt(number++);
    }
}

void DagNode::clearSelection(DagNode* node)
{
    // Every node in the subtree is walked, also one without a sel plug, and each data block clears
    // its own selection marks.
    if (Plug* sel = node->dataBlock_->plug(selName()))
        sel->setInt(0);
    node->dataBlock_->deselectAll();
    for (DagNode* child : node->children_)
        clearSelection(child);
}

void DagNode::pushPickName() const
{
    // A node is picked by type id and instance index, not by name or serial.
    PickNameRecord::push(PickNameRecord::ForNode, typeId(), index_);
}

void DagNode::popPickName() const
{
    PickNameRecord::pop();
}

// ---- typed access by plug name -----------------------------------------------------------

double DagNode::rawDouble(const char* name) { return dataBlock_->rawDouble(name); }
// Each accessor here forwards the plug name to the data block, which resolves the plug and does
// the typed read or write.
void DagNode::update(const char* name) { dataBlock_->update(name); }
bool DagNode::getBool(const char* name) { return dataBlock_->getBool(name); }
int DagNode::getInt(const char* name) { return dataBlock_->getInt(name); }
double DagNode::getDouble(const char* name) { return dataBlock_->getDouble(name); }
const String& DagNode::getString(const char* name) { return dataBlock_->getString(name); }
const Pnt2d& DagNode::getPnt2d(const char* name) { return dataBlock_->getPnt2d(name); }
const Mat2i& DagNode::getMat2i(const char* name) { return dataBlock_->getMat2i(name); }
const Pnt3d& DagNode::getPnt3d(const char* name) { return dataBlock_->getPnt3d(name); }
const Vec3d& DagNode::getVec3d(const char* name) { return dataBlock_->getVec3d(name); }
const Rgb3d& DagNode::getRgb3d(const char* name) { return dataBlock_->getRgb3d(name); }
const Mat3d& DagNode::getMat3d(const char* name) { return dataBlock_->getMat3d(name); }
const TwistLog& DagNode::getTwistLog(const char* name) { return dataBlock_->getTwistLog(name); }
const Mat4d& DagNode::getMat4d(const char* name) { return dataBlock_->getMat4d(name); }
const std::vector<int>& DagNode::getIntArray(const char* name) { return dataBlock_->getIntArray(name); }
const std::vector<double>& DagNode::getDoubleArray(const char* name) { return dataBlock_->getDoubleArray(name); }
const std::vector<Pnt2d>& DagNode::getPnt2dArray(const char* name) { return dataBlock_->getPnt2dArray(name); }
const Pnt2d& DagNode::getPnt2dArrayAt(const char* name, int i) { return dataBlock_->getPnt2dArrayAt(name, i); }
const std::vector<Pnt3d>& DagNode::getPnt3dArray(const char* name) { return dataBlock_->getPnt3dArray(name); }
const Pnt3d& DagNode::getPnt3dArrayAt(const char* name, int i) { return dataBlock_->getPnt3dArrayAt(name, i); }
const std::vector<Vec3d>& DagNode::getVec3dArray(const char* name) { return dataBlock_->getVec3dArray(name); }
const Vec3d& DagNode::getVec3dArrayAt(const char* name, int i) { return dataBlock_->getVec3dArrayAt(name, i); }
const std::vector<TwistLog>& DagNode::getTwistLogArray(const char* name) { return dataBlock_->getTwistLogArray(name); }
const TwistLog& DagNode::getTwistLogArrayAt(const char* name, int i) { return dataBlock_->getTwistLogArrayAt(name, i); }
const std::list<Pnt2d>& DagNode::getPnt2dList(const char* name) { return dataBlock_->getPnt2dList(name); }
void* DagNode::data(const char* name) { return dataBlock_->data(name); }
void DagNode::setSignal(const char* name) { dataBlock_->setSignal(name); }
void DagNode::setBool(const char* name, bool value) { dataBlock_->setBool(name, value); }
void DagNode::setInt(const char* name, int value) { dataBlock_->setInt(name, value); }
void DagNode::setDouble(const char* name, double value) { dataBlock_->setDouble(name, value); }
void DagNode::setString(const char* name, const String& value) { dataBlock_->setString(name, value); }
void DagNode::setPnt2d(const char* name, const Pnt2d& value) { dataBlock_->setPnt2d(name, value); }
void DagNode::setMat2i(const char* name, const Mat2i& value) { dataBlock_->setMat2i(name, value); }
void DagNode::setPnt3d(const char* name, const Pnt3d& value) { dataBlock_->setPnt3d(name, value); }
void DagNode::setVec3d(const char* name, const Vec3d& value) { dataBlock_->setVec3d(name, value); }
void DagNode::setRgb3d(const char* name, const Rgb3d& value) { dataBlock_->setRgb3d(name, value); }
void DagNode::setMat3d(const char* name, const Mat3d& value) { dataBlock_->setMat3d(name, value); }
void DagNode::setTwistLog(const char* name, const TwistLog& value) { dataBlock_->setTwistLog(name, value); }
void DagNode::setMat4d(const char* name, const Mat4d& value) { dataBlock_->setMat4d(name, value); }
void DagNode::setIntArray(const char* name, const std::vector<int>& value) { dataBlock_->setIntArray(name, value); }
void DagNode::setDoubleArray(const char* name, const std::vector<double>& value) { dataBlock_->setDoubleArray(name, value); }
void DagNode::setPnt2dArray(const char* name, const std::vector<Pnt2d>& value) { dataBlock_->setPnt2dArray(name, value); }
void DagNode::setPnt2dArrayAt(const char* name, int i, const Pnt2d& value) { dataBlock_->setPnt2dArrayAt(name, i, value); }
void DagNode::setPnt3dArray(const char* name, const std::vector<Pnt3d>& value) { dataBlock_->setPnt3dArray(name, value); }
void DagNode::setPnt3dArrayAt(const char* name, int i, const Pnt3d& value) { dataBlock_->setPnt3dArrayAt(name, i, value); }
void DagNode::setVec3dArray(const char* name, const std::vector<Vec3d>& value) { dataBlock_->setVec3dArray(name, value); }
void DagNode::setVec3dArrayAt(const char* name, int i, const Vec3d& value) { dataBlock_->setVec3dArrayAt(name, i, value); }
void DagNode::setTwistLogArray(const char* name, const std::vector<TwistLog>& value) { dataBlock_->setTwistLogArray(name, value); }
void DagNode::setTwistLogArrayAt(const char* name, int i, const TwistLog& value) { dataBlock_->setTwistLogArrayAt(name, i, value); }
void DagNode::setPnt2dList(const char* name, const std::list<Pnt2d>& value) { dataBlock_->setPnt2dList(name, value); }
void DagNode::setData(const char* name, const void* value) { dataBlock_->setData(name, value); }

// ---- scene file --------------------------------------------------------------------------

long long DagNode::fileId(const void* object)
{
    // The object's address serves as its record id, distinct among live objects while writing;
    // readChildren maps it to the new node through PointerMap.
    return static_cast<long long>(reinterpret_cast<std::intptr_t>(object));
}

void DagNode::write(std::ostream& out) const
{
    // Type name and id come first because readChildren consumes them to create the child before
    // handing it to read, which takes the name and index.
    out << typeName() << ' ' << fileId(this) << ' ' << name_ << ' ' << index_ << '\n';
    dataBlock_->write(out);
    out << "{\n";
    bool first = true;
    // Children follow in braces, separated by commas; a leaf writes "{" and "}" alone, which
    // readChildren reads as no children.
    for (const DagNode* child : children_) {
        if (!first)
            out << ",\n";
        first = false;
        child->write(out);
    }
    out << "}\n";
}

void DagNode::raiseCounter() const
{
    // index + 1 without overflow: a file may hold any number.
    const int next = index_ == INT_MAX ? INT_MAX : index_ + 1;
    auto it = counterRegistry().find(typeId());
    const int current = it == counterRegistry().end() ? 0 : it->second;
    // Only raises: a node read with index 4 lifts a counter at 2 to 5 and leaves one at 9 alone,
    // so later default names do not reuse read indices.
    if (current < next)
        counterRegistry()[typeId()] = next;
}

bool DagNode::read(std::istream& in, PointerMap& pointers, FixupMap& fixups,
                   std::list<Plug*>& unstored)
{
    ReadDepthGuard depth;
    // The root's record is level 1 at depth 0, so level L means depth L - 1, and MaxDepth + 1
    // keeps the same bound as roomBelow.
    if (readDepth > MaxDepth + 1)
        return SceneTokens::fail(in, "scene file nests its nodes too deeply.");
    // Existing children go first, so reading into a node replaces its subtree rather than adding
    // to it.
    deleteChildren();
    String name;
    readToken(in, name);
    int index = 0;
    if (name.empty() || !SceneTokens::readInt(in, index))
        return SceneTokens::fail(in, "scene file ends inside a node record.");
    // Name and index are stored only once both were read.
    name_ = name;
    index_ = index;
    raiseCounter();
    if (!dataBlock_->read(in, pointers, fixups, unstored))
        return SceneTokens::fail(in, "damaged data block in scene file.");
    return readChildren(in, pointers, fixups, unstored);
}

bool DagNode::readChildren(std::istream& in, PointerMap& pointers, FixupMap& fixups,
                           std::list<Plug*>& unstored)
{
    String separator, typeName;
    for (;;) {
        readToken(in, separator);  // "{" before the first child, "," after each
        if (separator == "}")
            return true;
        readToken(in, typeName);
        // A "}" in the type's place also ends the list, which is how "{" directly followed by "}"
        // (a leaf) reads as no children.
        if (typeName == "}")
            return true;
        if (in.fail() || typeName.empty())
            return SceneTokens::fail(in, "scene file ends inside the children of a node.");
        long long id = 0;
        if (!SceneTokens::readId(in, id))
            return SceneTokens::fail(in, "scene file ends inside a node record.");
        // An unknown type ends the read with its name in the message; inside a CreationBlock every
        // type is unknown.
        DagNode* child = createByTypeName(typeName);
        if (!child) {
            std::string message = std::string("unknown node type ") + typeName.c_str() + " in scene file.";
            return SceneTokens::fail(in, message.c_str());
        }
        // The file id maps to the new node before the child reads its own data block and children.
        pointers.addNode(id, child);
        // addChild rather than adopt: the node is new, and the read depth guard bounds the nesting
        // instead of roomBelow.
        addChild(child);
        // A failure below ends the whole read; the nodes made so far stay in the tree.
        if (!child->read(in, pointers, fixups, unstored))
            return false;
    }
}
