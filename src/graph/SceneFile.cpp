#include "graph/SceneFile.h"

#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/DeclaredPlugs.h"
#include "graph/FixupMap.h"
#include "graph/Plug.h"
#include "graph/PointerMap.h"
#include "graph/SceneTokens.h"

#include <iostream>
#include <locale>
#include <map>
#include <utility>
#include <vector>

const char* const SceneFile::version = "4.17a";

namespace {

// Stands in for the live root while a file is read: the root's record is read into it so that
// the live scene stays untouched until the whole file proved sound. It answers the root's type,
// so the root's instance number raises the right counter.
class RootStandIn : public DagNode {
public:
    RootStandIn(int typeId, const String& typeName) : typeId_(typeId), typeName_(typeName) {}
    int typeId() const override { return typeId_; }
    const String& typeName() const override { return typeName_; }

private:
    int typeId_;
    String typeName_;
};

// Pre-order over the tree, the node itself first.
template <class Visit>
void visitTree(DagNode* node, const Visit& visit)
{
    visit(node);
    for (DagNode* child : node->children())
        visitTree(child, visit);
}

void collectBlocks(DagNode* node, std::vector<DataBlock*>& blocks)
{
    blocks.push_back(node->dataBlock());
    for (DagNode* child : node->children())
        collectBlocks(child, blocks);
}

// Nodes read from a file never ran their initialisation: the file decided their plugs. The code
// of every node type relies on the plugs its type declares, and code reading another node's plug
// by name on what that node's type declares, so each node is given exactly those; the unstored
// plugs are listed again afterwards, in reading order, as some may have been replaced.
void conformToTypes(DagNode* node, DeclaredPlugs& declared, std::list<Plug*>& unstored)
{
    declared.conform(node);
    for (Plug* plug : node->dataBlock()->plugs())
        if (!plug->isStored())
            unstored.push_back(plug);
    for (DagNode* child : node->children())
        conformToTypes(child, declared, unstored);
}

// Numbers in scene files are written and read with the C numeric conventions and the default
// six significant digits, whatever the stream was set to before.
class SceneStreamFormat {
public:
    explicit SceneStreamFormat(std::ios& stream) : stream_(stream), saved_(nullptr)
    {
        saved_.copyfmt(stream);
        stream.imbue(std::locale::classic());
        stream.flags(std::ios::dec | std::ios::skipws);
        stream.precision(6);
        stream.width(0);
    }
    ~SceneStreamFormat() { stream_.copyfmt(saved_); }

private:
    std::ios& stream_;
    std::ios saved_;
};

}  // namespace

class SceneFile::Impl {
public:
    PointerMap pointers;
    FixupMap fixups;
    std::list<Plug*> unstored;
    std::map<int, int> savedCounters;
    DagNode* root = nullptr;
    DagNode* standIn = nullptr;

    void discard()
    {
        delete standIn;
        standIn = nullptr;
        DagNode::counterRegistry() = savedCounters;
        unstored.clear();
        pointers.clear();
        fixups.clear();
    }
};

SceneFile::SceneFile() : impl_(new Impl) {}

SceneFile::~SceneFile()
{
    if (impl_->standIn)
        impl_->discard();
    delete impl_;
}

void SceneFile::write(std::ostream& out, DagNode* root)
{
    visitTree(root, [](DagNode* node) { node->beforeWriting(); });
    SceneStreamFormat format(out);
    out << version << '\n';
    root->write(out);
}

bool SceneFile::prepare(std::istream& in, DagNode* root, long long rootId)
{
    Impl& d = *impl_;
    if (d.standIn)
        d.discard();
    SceneStreamFormat format(in);
    d.root = root;
    d.savedCounters = DagNode::counterRegistry();
    d.standIn = new RootStandIn(root->typeId(), root->typeName());
    d.pointers.addNode(rootId, d.standIn);

    if (!d.standIn->read(in, d.pointers, d.fixups, d.unstored)) {
        // A half-read tree holds placeholders; it is deleted without following them.
        SceneTokens::fail(in, "scene file ends early or holds an unreadable number.");
        d.discard();
        return false;
    }
    const bool linked = d.fixups.apply(d.pointers);
    // Links are checked on the graph as it will run: with the plugs the nodes' types declare
    // (those the file lacks are made now) and the dependencies they declare, and without the
    // plugs that will be replaced or dropped.
    DeclaredPlugs declared;
    std::vector<Plug*> restored;
    visitTree(d.standIn, [&](DagNode* node) {
        const std::vector<Plug*> made = declared.restoreMissing(node);
        restored.insert(restored.end(), made.begin(), made.end());
        declared.imposeDependencies(node);
    });
    std::vector<DataBlock*> blocks;
    collectBlocks(d.standIn, blocks);
    const bool consistent = DataBlock::finishLoad(blocks, [&](const Plug* plug) {
        return declared.keeps(plug->node(), plug);
    });
    if (linked && consistent) {
        for (Plug* plug : restored) plug->setDirty();
        d.unstored.clear();
        conformToTypes(d.standIn, declared, d.unstored);
        return true;
    }
    // The fix-up pass and the link check have reported what they refused.
    d.discard();
    return false;
}

void SceneFile::commit()
{
    Impl& d = *impl_;
    if (!d.standIn)
        return;
    DagNode* root = d.root;
    DagNode* standIn = d.standIn;

    root->deleteChildren();
    root->disconnectAll();
    // The read block becomes the root's; the root's former block leaves with the stand-in,
    // whose deletion closes the editor windows that showed its plugs.
    std::swap(root->dataBlock_, standIn->dataBlock_);
    root->dataBlock_->setOwner(root);
    standIn->dataBlock_->setOwner(standIn);
    while (!standIn->children_.empty()) {
        DagNode* child = standIn->children_.front();
        standIn->children_.pop_front();
        root->children_.push_back(child);
        child->parent_ = root;
    }
    root->name_ = standIn->name_;
    root->index_ = standIn->index_;
    delete standIn;
    d.standIn = nullptr;

    // Everything computed from a plug whose value was not stored is stale.
    for (Plug* plug : d.unstored)
        plug->setDirty();
    d.unstored.clear();
    d.pointers.clear();
    d.fixups.clear();
    visitTree(root, [](DagNode* node) { node->afterReading(); });
}

bool SceneFile::readInto(DagNode* root, long long rootId, std::istream& in)
{
    SceneFile file;
    if (!file.prepare(in, root, rootId))
        return false;
    file.commit();
    return true;
}

bool SceneFile::load(std::istream& in, DagNode* root)
{
    SceneStreamFormat format(in);
    String token;
    readToken(in, token);
    if (!(token == version)) {
        std::cerr << "Error: cannot read version " << token << " format." << std::endl;
        return false;
    }
    String typeName;
    readToken(in, typeName);
    long long rootId = 0;
    if (typeName.empty() || !SceneTokens::readId(in, rootId)) {
        SceneTokens::fail(in, "scene file ends before the root's record.");
        return false;
    }
    return readInto(root, rootId, in);
}
