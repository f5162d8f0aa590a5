/*
 * Checks nodes against a twin of their type and brings their plugs in line with it. twinOf builds
 * one twin per type id through makeTwin and keeps it; every public method looks that twin up and
 * compares plugs by name, and some also compare plug type. conform first drops undeclared and
 * repeated plugs. It then collects declared plugs that are missing or of the wrong type and passes
 * them to restore. restore takes fresh plugs from a separate donor twin and rebuilds their
 * dependency entries by name. Each change writes one "Warning: " line to the error stream.
 */
#include "graph/DeclaredPlugs.h"

#include "graph/CreationBlock.h"
#include "graph/DataBlock.h"
#include "graph/ErrorCapture.h"
#include "graph/Plug.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// An empty path is printed as ":", so a warning line always names something.
String nodeLabel(const DagNode* node)
{
    const String path = node->path();
    return path.empty() ? String(":") : path;
}

void warnMissing(const DagNode* node, const Plug* declared)
{
    std::cerr << "Warning: plug " << declared->name() << " of " << nodeLabel(node)
              << " is missing; restored with its default value." << std::endl;
}

}  // namespace

DeclaredPlugs::DeclaredPlugs() : creators_(DagNode::creatorRegistry()) {}

DeclaredPlugs::~DeclaredPlugs() = default;

// Returns null when the type id has no creator, or its creator is null. The block, the null root
// and the capture are all set up before init runs, and they stay in place until the function
// returns.
std::unique_ptr<DagNode> DeclaredPlugs::makeTwin(int typeId) const
{
    const auto creator = creators_.find(typeId);
    if (creator == creators_.end() || creator->second == nullptr) return nullptr;
    std::unique_ptr<DagNode> twin(creator->second());
    CreationBlock block;
    DagNode::root() = nullptr;
    ErrorCapture silence;
    twin->init();
    return twin;
}

DagNode* DeclaredPlugs::twinOf(int typeId)
{
    auto found = twins_.find(typeId);
    // A type with no creator is cached with a null twin, so later calls for that type do not look
    // it up again.
    if (found == twins_.end()) found = twins_.emplace(typeId, makeTwin(typeId)).first;
    return found->second.get();
}

bool DeclaredPlugs::lacksAny(DagNode* node)
{
    const DagNode* twin = twinOf(node->typeId());
    if (twin == nullptr) return false;
    // Only names are compared here, so a plug of a declared name but another plug type counts as
    // present.
    for (const Plug* declared : twin->dataBlock()->plugs())
        if (node->dataBlock()->namedPlug(declared->name()) == nullptr) return true;
    return false;
}

int DeclaredPlugs::conform(DagNode* node)
{
    const DagNode* twin = twinOf(node->typeId());
    if (twin == nullptr) return 0;
    DataBlock* block = node->dataBlock();
    // Undeclared and repeated plugs go first, so each lookup below finds the one plug of its name
    // that survives.
    dropUndeclared(node, *twin);
    std::vector<const Plug*> wanted;
    for (const Plug* declared : twin->dataBlock()->plugs()) {
        const Plug* held = block->namedPlug(declared->name());
        if (held == nullptr) {
            warnMissing(node, declared);
        } else if (held->typeId() != declared->typeId()) {
            std::cerr << "Warning: plug " << declared->name() << " of " << nodeLabel(node) << " is of type "
                      << held->typeName() << ", not " << declared->typeName()
                      << "; restored with its default value." << std::endl;
        } else {
            // The name and the plug type both match, so the plug stays as it is.
            continue;
        }
        wanted.push_back(declared);
    }
    // Returning here means no donor twin is built when nothing needs restoring.
    if (wanted.empty()) return 0;
    const std::vector<Plug*> restored = restore(node, wanted);
    // Dirtying the fresh plugs lets their dependents recompute from the default values, which
    // needs the node's links to be complete.
    for (Plug* fresh : restored) fresh->setDirty();
    return static_cast<int>(restored.size());
}

std::vector<Plug*> DeclaredPlugs::restoreMissing(DagNode* node)
{
    const DagNode* twin = twinOf(node->typeId());
    if (twin == nullptr) return {};
    std::vector<const Plug*> wanted;
    for (const Plug* declared : twin->dataBlock()->plugs())
        if (node->dataBlock()->namedPlug(declared->name()) == nullptr) {
            warnMissing(node, declared);
            wanted.push_back(declared);
        }
    // Unlike conform, this keeps undeclared plugs and plugs of the wrong type, and leaves the
    // dirtying to the caller.
    if (wanted.empty()) return {};
    return restore(node, wanted);
}

bool DeclaredPlugs::keeps(DagNode* node, const Plug* plug)
{
    const DagNode* twin = twinOf(node->typeId());
    // A type without a creator keeps every plug, which matches conform returning 0 for it.
    if (twin == nullptr) return true;
    const Plug* declared = twin->dataBlock()->namedPlug(plug->name());
    // For example, if a node holds two plugs named "x" of the declared type, namedPlug("x") yields
    // the second, so only the second one passes.
    return declared != nullptr && declared->typeId() == plug->typeId()
        && node->dataBlock()->namedPlug(plug->name()) == plug;
}

std::vector<Plug*> DeclaredPlugs::restore(DagNode* node, const std::vector<const Plug*>& declared)
{
    DataBlock* block = node->dataBlock();
    auto isWanted = [&declared](const String& name) {
        return std::any_of(declared.begin(), declared.end(),
                           [&name](const Plug* w) { return w->name() == name; });
    };
    // The plugs of the wanted names go.
    const std::vector<Plug*> held = block->plugs();
    // The loop runs over a copy, because removePlug changes the block's own list.
    for (Plug* plug : held)
        if (isWanted(plug->name())) removePlug(block, plug);

    // The fresh plugs come from a twin of their own, which gives them up.
    const std::unique_ptr<DagNode> donor = makeTwin(node->typeId());
    // The three kinds match the three lists read below: affected, quietlyAffected and written.
    enum class Kind { Affects, Quiet, Writes };
    struct Dependency {
        String input;
        String output;
        Kind kind;
    };
    // The donor's dependencies are recorded by name before its plugs are moved. This is because
    // the node's other plugs are different objects from the donor's.
    std::vector<Dependency> dependencies;
    for (const Plug* plug : donor->dataBlock()->plugs()) {
        for (const Plug* affected : plug->affected())
            dependencies.push_back({plug->name(), affected->name(), Kind::Affects});
        for (const Plug* affected : plug->quietlyAffected())
            dependencies.push_back({plug->name(), affected->name(), Kind::Quiet});
        for (const Plug* written : plug->written())
            dependencies.push_back({plug->name(), written->name(), Kind::Writes});
    }
    std::vector<Plug*> restored;
    for (const Plug* wanted : declared) {
        Plug* fresh = donor->dataBlock()->namedPlug(wanted->name());
        // The plug is detached from the donor, which goes away when restore returns, and the
        // node's block adopts it.
        donor->dataBlock()->releasePlug(fresh);
        block->adoptPlug(fresh);
        if (!fresh->isStored()) fresh->markDirty();
        restored.push_back(fresh);
    }
    for (const Dependency& dependency : dependencies) {
        // Only dependencies that touch a restored name are rebuilt. For example, if "b" was
        // restored and the donor has a→b, then the node's "a" gains the fresh "b".
        if (!isWanted(dependency.input) && !isWanted(dependency.output)) continue;
        Plug* input = block->namedPlug(dependency.input);
        Plug* output = block->namedPlug(dependency.output);
        // An end that the node does not hold is skipped.
        if (input == nullptr || output == nullptr) continue;
        const std::vector<Plug*>& known = dependency.kind == Kind::Quiet    ? input->quietlyAffected()
                                          : dependency.kind == Kind::Writes ? input->written()
                                                                            : input->affected();
        // Checking first keeps each input–output pair at most once in the list of its kind.
        if (std::find(known.begin(), known.end(), output) != known.end()) continue;
        if (dependency.kind == Kind::Quiet)
            input->appendQuietlyAffected(output);
        else if (dependency.kind == Kind::Writes)
            input->appendWritten(output);
        else
            input->appendAffected(output);
    }
    return restored;
}

void DeclaredPlugs::imposeDependencies(DagNode* node)
{
    const DagNode* twin = twinOf(node->typeId());
    if (twin == nullptr) return;
    DataBlock* block = node->dataBlock();
    // Every plug is cleared, declared or not, before any entries are appended from the twin.
    for (Plug* plug : block->plugs()) plug->clearAffected();
    for (const Plug* declared : twin->dataBlock()->plugs()) {
        Plug* input = block->namedPlug(declared->name());
        // A declared name that the node lacks is skipped. Entries whose target the node lacks are
        // skipped by the ifs below.
        if (input == nullptr) continue;
        input->setWriter(declared->writer());
        if (declared->isPlacedPoint()) input->markPlacedPoint();
        for (const Plug* affected : declared->affected())
            if (Plug* output = block->namedPlug(affected->name())) input->appendAffected(output);
        for (const Plug* affected : declared->quietlyAffected())
            if (Plug* output = block->namedPlug(affected->name())) input->appendQuietlyAffected(output);
        for (const Plug* written : declared->written())
            if (Plug* target = block->namedPlug(written->name())) input->appendWritten(target);
    }
}

void DeclaredPlugs::dropUndeclared(DagNode* node, const DagNode& twin)
{
    DataBlock* block = node->dataBlock();
    const std::vector<Plug*> held = block->plugs();
    // The loop runs over a copy, because removePlug changes the block's list.
    for (Plug* plug : held) {
        if (twin.dataBlock()->namedPlug(plug->name()) == nullptr) {
            std::cerr << "Warning: plug " << plug->name() << " of " << nodeLabel(node) << " is not a plug of "
                      << node->typeName() << "; dropped." << std::endl;
        } else if (block->namedPlug(plug->name()) != plug) {
            // A file that repeats a name: the last of them is the one that counts.
            std::cerr << "Warning: plug " << plug->name() << " of " << nodeLabel(node)
                      << " is repeated; the last one is kept." << std::endl;
        } else {
            continue;
        }
        removePlug(block, plug);
    }
}

void DeclaredPlugs::removePlug(DataBlock* block, Plug* plug)
{
    block->releasePlug(plug);
    // After this the pointer is invalid. That is why callers loop over copies of the plug list.
    delete plug;
}
