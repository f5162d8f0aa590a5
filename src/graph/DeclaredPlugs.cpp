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

String nodeLabel(const DagNode* node)
{
    const String path = node->path();
    return path.empty() ? String(":") : path;
}

bool sameName(const Plug* a, const Plug* b)
{
    return a->name() == b->name();
}

}  // namespace

DeclaredPlugs::DeclaredPlugs() : creators_(DagNode::creatorRegistry()) {}

DeclaredPlugs::~DeclaredPlugs() = default;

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
    if (found == twins_.end()) found = twins_.emplace(typeId, makeTwin(typeId)).first;
    return found->second.get();
}

bool DeclaredPlugs::lacksAny(DagNode* node)
{
    const DagNode* twin = twinOf(node->typeId());
    if (twin == nullptr) return false;
    for (const Plug* declared : twin->dataBlock()->plugs())
        if (node->dataBlock()->namedPlug(declared->name()) == nullptr) return true;
    return false;
}

int DeclaredPlugs::conform(DagNode* node)
{
    const DagNode* twin = twinOf(node->typeId());
    if (twin == nullptr) return 0;
    DataBlock* block = node->dataBlock();
    dropUndeclared(node, *twin);
    std::vector<const Plug*> wanted;
    for (const Plug* declared : twin->dataBlock()->plugs()) {
        const Plug* held = block->namedPlug(declared->name());
        if (held == nullptr) {
            std::cerr << "Warning: plug " << declared->name() << " of " << nodeLabel(node)
                      << " is missing; restored with its default value." << std::endl;
        } else if (held->typeId() != declared->typeId()) {
            std::cerr << "Warning: plug " << declared->name() << " of " << nodeLabel(node) << " is of type "
                      << held->typeName() << ", not " << declared->typeName()
                      << "; restored with its default value." << std::endl;
        } else {
            continue;
        }
        wanted.push_back(declared);
    }
    if (wanted.empty()) return 0;

    // The plugs of the wanted names go.
    const std::vector<Plug*> held = block->plugs();
    for (Plug* plug : held) {
        const bool replaced = std::any_of(wanted.begin(), wanted.end(),
                                          [plug](const Plug* w) { return sameName(plug, w); });
        if (replaced) removePlug(block, plug);
    }

    // The fresh plugs come from a twin of their own, which gives them up.
    const std::unique_ptr<DagNode> donor = makeTwin(node->typeId());
    struct Dependency {
        String input;
        String output;
        bool quiet;
    };
    std::vector<Dependency> dependencies;
    for (const Plug* plug : donor->dataBlock()->plugs()) {
        for (const Plug* affected : plug->affected())
            dependencies.push_back({plug->name(), affected->name(), false});
        for (const Plug* affected : plug->quietlyAffected())
            dependencies.push_back({plug->name(), affected->name(), true});
    }
    std::vector<Plug*> restored;
    for (const Plug* declared : wanted) {
        Plug* fresh = donor->dataBlock()->namedPlug(declared->name());
        donor->dataBlock()->releasePlug(fresh);
        block->adoptPlug(fresh);
        restored.push_back(fresh);
    }
    auto isRestored = [&restored](const String& name) {
        return std::any_of(restored.begin(), restored.end(),
                           [&name](const Plug* p) { return p->name() == name; });
    };
    for (const Dependency& dependency : dependencies) {
        if (!isRestored(dependency.input) && !isRestored(dependency.output)) continue;
        Plug* input = block->namedPlug(dependency.input);
        Plug* output = block->namedPlug(dependency.output);
        const std::vector<Plug*>& known = dependency.quiet ? input->quietlyAffected() : input->affected();
        if (std::find(known.begin(), known.end(), output) != known.end()) continue;
        if (dependency.quiet)
            input->appendQuietlyAffected(output);
        else
            input->appendAffected(output);
    }
    for (Plug* fresh : restored) {
        if (!fresh->isStored()) fresh->markDirty();
        fresh->setDirty();
    }
    return static_cast<int>(restored.size());
}

void DeclaredPlugs::imposeDependencies(DagNode* node)
{
    const DagNode* twin = twinOf(node->typeId());
    if (twin == nullptr) return;
    DataBlock* block = node->dataBlock();
    for (Plug* plug : block->plugs()) plug->clearAffected();
    for (const Plug* declared : twin->dataBlock()->plugs()) {
        Plug* input = block->namedPlug(declared->name());
        if (input == nullptr) continue;
        for (const Plug* affected : declared->affected())
            if (Plug* output = block->namedPlug(affected->name())) input->appendAffected(output);
        for (const Plug* affected : declared->quietlyAffected())
            if (Plug* output = block->namedPlug(affected->name())) input->appendQuietlyAffected(output);
    }
}

void DeclaredPlugs::dropUndeclared(DagNode* node, const DagNode& twin)
{
    DataBlock* block = node->dataBlock();
    const std::vector<Plug*> held = block->plugs();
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
    delete plug;
}
