#include "graph/Plug.h"

#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/TPlug.h"

#include <algorithm>
#include <iostream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// How plugs are linked: what a link may be, what it shares, and the cycles it must not close.

template <class Visit>
void Plug::visitDependents(const Link* alongWith, Visit&& visit) const
{
    // An output counts only while it names this plug as its input (a loaded file's outputs are
    // checked later); a destination of alongWith counts with that link's source as its input.
    auto inputOf = [alongWith](const Plug* p) {
        return alongWith != nullptr && p == alongWith->destination ? alongWith->source : p->input_;
    };
    for (Plug* q : affected_) visit(q);
    for (Plug* q : quietlyAffected_) visit(q);
    visitWritten(inputOf, visit);
    for (Plug* q : outputs_)
        if (inputOf(q) == this) visit(q);
    if (alongWith != nullptr && this == alongWith->source) visit(alongWith->destination);
}

template <class InputOf, class Visit>
void Plug::visitWritten(InputOf&& inputOf, Visit&& visit) const
{
    // A write into a destination writes the storage it shares with its input, and so the value
    // of every plug up the chain of top-level links it lies on. A chain that a damaged file
    // closes into a loop ends once around it (Brent's test: a mark left at doubling distances).
    for (Plug* w : written_) {
        visit(w);
        const Plug* p = w;
        const Plug* mark = w;
        std::size_t steps = 0;
        std::size_t lap = 1;
        while (p->parent_ == nullptr) {
            Plug* up = inputOf(p);
            if (up == nullptr || up == mark) break;
            visit(up);
            p = up;
            if (++steps == lap) {
                mark = p;
                lap *= 2;
                steps = 0;
            }
        }
    }
}

template <class Visit>
void Plug::visitWholeDependents(const Link* alongWith, Visit&& visit) const
{
    // An element's value lies inside its compound's: what depends on an element depends on the
    // whole plug, and a change of the element is a change of the whole plug.
    visitDependents(alongWith, [&visit](Plug* q) { visit(q->topPlug()); });
    if (!isCompound()) return;
    for (const auto& entry : static_cast<const TPlug*>(this)->elements())
        if (entry.second != nullptr) entry.second->visitWholeDependents(alongWith, visit);
}

bool Plug::wouldCycle(Plug* source, Plug* destination, const Link* alongWith)
{
    // Links are judged between whole plugs, so that a link between single components closes a
    // cycle exactly when the link between their plugs would: two parts of one plug count as the
    // plug to itself.
    Plug* const sourcePlug = source->topPlug();
    Plug* const destinationPlug = destination->topPlug();
    if (sourcePlug == destinationPlug) return true;
    // The link closes a cycle when the source already depends on the destination, that is when
    // a change of the destination reaches the source along what dirtying follows: declared
    // dependencies and output connections, of the plugs and of their elements. Each plug is
    // visited once.
    if (reaches(destinationPlug, alongWith, [sourcePlug](const Plug*, const Plug* next) { return next == sourcePlug; }))
        return true;
    // A compute that writes the destination, or a plug downstream that will share its storage,
    // writes the source too (and every plug up its chain of inputs): the link also closes a
    // cycle when that compute depends on that storage, were it only by reading what it writes.
    const Link made{source, destination};
    return writesBackWhatItReads(destinationPlug, source, &made);
}

bool Plug::writesBackWhatItReads(const Plug* destinationTop, Plug* source, const Link* made)
{
    std::vector<const Plug*> writers;
    collectWritersOfSharedStorage(destinationTop, writers);
    if (writers.empty()) return false;
    Plug* start = source;
    while (start->parent_ == nullptr && start->input_ != nullptr) start = start->input_;
    return reaches(start->topPlug(), made, [&writers](const Plug*, const Plug* next) {
        return std::find(writers.begin(), writers.end(), next) != writers.end();
    });
}

bool Plug::isComputedByItsNode() const
{
    if (block_ == nullptr) return false;
    for (const Plug* p : block_->plugs())
        for (const std::vector<Plug*>* list : {&p->affected_, &p->quietlyAffected_})
            if (std::find(list->begin(), list->end(), this) != list->end()) return true;
    return false;
}

bool Plug::isWrittenByItsStep() const
{
    if (block_ == nullptr) return false;
    for (const Plug* p : block_->plugs())
        if (std::find(p->written_.begin(), p->written_.end(), this) != p->written_.end()) return true;
    return false;
}

namespace {

// Why no link may feed a plug that writer writes; null for none.
const char* reasonOf(Plug::Writer writer)
{
    switch (writer) {
    case Plug::Writer::None:
        return nullptr;
    case Plug::Writer::Queries:
        return "is a query point that other nodes write";
    case Plug::Writer::Save:
        return "is written by its node when the scene is saved";
    case Plug::Writer::OtherSteps:
        return "is written by other nodes' steps";
    case Plug::Writer::Playback:
        return "is written by the playback";
    case Plug::Writer::Drawing:
        return "is written by the viewport and the renderer";
    case Plug::Writer::Selection:
        return "is written by the selection";
    case Plug::Writer::Manipulator:
        return "is written by the selection and by clicks on the manipulator";
    case Plug::Writer::ViewWiring:
        return "is linked by the viewport and the renderer to the camera they draw through";
    case Plug::Writer::ManipulatorWiring:
        return "is linked by the manipulator to the node it moves";
    }
    return nullptr;
}

}  // namespace

Plug::Writer Plug::writtenBy() const
{
    if (writer_ != Writer::None) return writer_;
    const DagNode* owner = node();
    return owner != nullptr ? owner->writerOf(this) : Writer::None;
}

const char* Plug::whyWrittenOver(const Plug*& about) const
{
    const Plug* top = this;
    while (top->parent_ != nullptr) top = top->parent_;
    about = top;
    // Whoever writes the plug writes it whatever its input, and so the storage it shares with
    // the link's source, whole or by component.
    if (const char* why = reasonOf(top->writtenBy())) return why;
    if (top->isWrittenByItsStep()) return "is written by its node's step";
    // A compute runs only while its plug has no input of its own: it overwrites a component's.
    if (parent_ != nullptr && !top->placedPoint_ && top->isComputedByItsNode()) return "is computed by its node";
    return nullptr;
}

const char* Plug::whyNotSaved(const Plug*& about) const
{
    if (parent_ == nullptr) return nullptr;
    const Plug* top = this;
    while (top->parent_ != nullptr) top = top->parent_;
    if (top->isStored()) return nullptr;
    about = top;
    return "is not stored in scene files, nor are its components' links";
}

const char* Plug::whyNoInput(const Plug*& about) const
{
    if (const char* why = whyInputLost(about)) return why;
    return whyNotSaved(about);
}

const char* Plug::whyInputLost(const Plug*& about) const
{
    if (const char* why = whyWrittenOver(about)) return why;
    // A plug with an input reads its input whole, over whatever an element's own link brings;
    // an array or a key list gives its element plugs up when it is linked, their links with them.
    if ((about = linkedAbove()) != nullptr) return "is linked as a whole";
    const bool givesElementsUp =
        parent_ == nullptr && isCompound() && static_cast<const TPlug*>(this)->countFollowsValue();
    if (!givesElementsUp && (about = elementLinkedBelow()) != nullptr) return "is linked on its own";
    return nullptr;
}

Plug* Plug::linkedAbove() const
{
    for (Plug* p = parent_; p != nullptr; p = p->parent_)
        if (p->input_ != nullptr) return p;
    return nullptr;
}

Plug* Plug::elementLinkedBelow() const
{
    if (!isCompound()) return nullptr;
    for (const auto& entry : static_cast<const TPlug*>(this)->elements()) {
        Plug* element = entry.second;
        if (element == nullptr) continue;
        if (element->input_ != nullptr) return element;
        if (Plug* below = element->elementLinkedBelow()) return below;
    }
    return nullptr;
}

template <class Found>
bool Plug::reaches(Plug* from, const Link* alongWith, Found&& found)
{
    // Along what dirtying follows, the declared writes and the links, each plug visited once;
    // found is asked of every step from a plug to one that depends on it.
    std::vector<Plug*> todo{from};
    std::unordered_set<Plug*> seen{from};
    bool hit = false;
    while (!todo.empty() && !hit) {
        Plug* p = todo.back();
        todo.pop_back();
        p->visitWholeDependents(alongWith, [&](Plug* next) {
            if (hit) return;
            if (found(p, next)) hit = true;
            else if (seen.insert(next).second) todo.push_back(next);
        });
    }
    return hit;
}

bool Plug::writtenBackByWhatReadsIt()
{
    if (parent_ != nullptr || input_ == nullptr || block_ == nullptr) return false;
    // Most nodes' computes write nothing but what they compute; a plug downstream that a compute
    // writes is asked about itself.
    const std::vector<Plug*>& neighbours = block_->plugs();
    if (std::none_of(neighbours.begin(), neighbours.end(), [](const Plug* p) { return !p->written_.empty(); }))
        return false;
    return writesBackWhatItReads(this, input_, nullptr);
}

void Plug::collectWritersOfSharedStorage(const Plug* top, std::vector<const Plug*>& writers)
{
    // The plug and the top-level plugs downstream that share its storage through their inputs.
    std::vector<const Plug*> sharing{top};
    for (std::size_t k = 0; k < sharing.size(); ++k)
        for (const Plug* out : sharing[k]->outputs_)
            if (out->parent_ == nullptr && out->input_ == sharing[k]) sharing.push_back(out);
    for (const Plug* member : sharing) {
        if (member->block_ == nullptr) continue;
        for (const Plug* p : member->block_->plugs())
            if (std::find(p->written_.begin(), p->written_.end(), member) != p->written_.end()) writers.push_back(p);
    }
}

template <class Visit>
void Plug::visitWholeDeclaredDependents(Visit&& visit) const
{
    for (Plug* q : affected_) visit(q->topPlug());
    for (Plug* q : quietlyAffected_) visit(q->topPlug());
    visitWritten([](const Plug* p) { return p->input_; }, [&visit](Plug* q) { visit(q->topPlug()); });
    if (!isCompound()) return;
    for (const auto& entry : static_cast<const TPlug*>(this)->elements())
        if (entry.second != nullptr) entry.second->visitWholeDeclaredDependents(visit);
}

std::vector<Plug*> Plug::cycleClosingInputs(const std::vector<Plug*>& plugs)
{
    // A node's declared dependencies close no cycle that a link could open (a step that reads
    // what it writes closes one within its node), so every cycle that matters passes through a
    // link, and the search runs over the plugs that are the sources of links: from a
    // source, along each of its links, to every source that the link's destination reaches
    // through the dependencies of its node (the destination itself included). A link that leads
    // back to a source still being searched closes a cycle: it is dropped and not followed
    // further. Every source is searched once, so each link and each dependency is followed a
    // bounded number of times. A link kept leads only to sources whose search had ended before,
    // in an order that no kept link runs against: no cycle is left.
    std::unordered_map<const Plug*, int> sourceIndex;
    std::vector<Plug*> sources;
    std::vector<std::vector<Plug*>> linksOf;  // destinations fed by each source or its elements
    std::unordered_set<const Plug*> inSet(plugs.begin(), plugs.end());
    std::vector<Plug*> parts;
    std::vector<Plug*> links;
    for (Plug* p : plugs) {
        parts.assign(1, p);
        links.clear();
        for (std::size_t k = 0; k < parts.size(); ++k) {
            Plug* part = parts[k];
            for (Plug* q : part->outputs_)
                if (q->input_ == part && inSet.count(q->topPlug()) != 0) links.push_back(q);
            if (part->isCompound())
                for (const auto& entry : static_cast<const TPlug*>(part)->elements())
                    if (entry.second != nullptr) parts.push_back(entry.second);
        }
        if (links.empty()) continue;
        sourceIndex.emplace(p, static_cast<int>(sources.size()));
        sources.push_back(p);
        linksOf.push_back(links);
    }

    // The sources a destination's plug reaches through its node's dependencies, found once each.
    std::unordered_map<const Plug*, std::vector<int>> reached;
    std::unordered_map<const Plug*, const Plug*> searchedFrom;
    auto sourcesReachedFrom = [&](const Plug* start) -> const std::vector<int>& {
        const auto known = reached.find(start);
        if (known != reached.end()) return known->second;
        std::vector<int>& found = reached[start];
        std::vector<const Plug*> todo{start};
        searchedFrom[start] = start;
        while (!todo.empty()) {
            const Plug* q = todo.back();
            todo.pop_back();
            const auto source = sourceIndex.find(q);
            if (source != sourceIndex.end()) found.push_back(source->second);
            q->visitWholeDeclaredDependents([&](Plug* next) {
                const auto mark = searchedFrom.find(next);
                if (mark != searchedFrom.end() && mark->second == start) return;
                searchedFrom[next] = start;
                todo.push_back(next);
            });
        }
        return found;
    };

    enum State : unsigned char { Unseen, Open, Closed };
    std::vector<State> state(sources.size(), Unseen);
    struct Frame {
        int source;
        std::size_t link;
        std::size_t target;
    };
    std::vector<Frame> stack;
    std::vector<Plug*> dropped;
    for (std::size_t first = 0; first < sources.size(); ++first) {
        if (state[first] != Unseen) continue;
        state[first] = Open;
        stack.push_back(Frame{static_cast<int>(first), 0, 0});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const std::vector<Plug*>& links = linksOf[frame.source];
            if (frame.link == links.size()) {
                state[frame.source] = Closed;
                stack.pop_back();
                continue;
            }
            Plug* destination = links[frame.link];
            const std::vector<int>& targets = sourcesReachedFrom(destination->topPlug());
            if (frame.target == targets.size()) {
                ++frame.link;
                frame.target = 0;
                continue;
            }
            const int next = targets[frame.target++];
            if (state[next] == Open) {
                dropped.push_back(destination);
                ++frame.link;
                frame.target = 0;
            } else if (state[next] == Unseen) {
                state[next] = Open;
                stack.push_back(Frame{next, 0, 0});
            }
        }
    }
    return dropped;
}

bool Plug::refuses(const Link& link, const Link* alongWith, bool wiring)
{
    Plug* source = link.source;
    Plug* destination = link.destination;
    if (source == nullptr || destination == nullptr) return true;
    if (source == destination) {
        std::cerr << "Error: cannot connect " << source->describe() << " to itself." << std::endl;
        return true;
    }
    if (source->typeId() != destination->typeId()) {
        std::cerr << "Error: cannot connect " << source->describe() << " ("
                  << source->typeName() << ") to " << destination->describe() << " ("
                  << destination->typeName() << "): the plug types differ." << std::endl;
        return true;
    }
    if (source->linksPending_ || destination->linksPending_) {
        std::cerr << "Error: cannot connect " << source->describe() << " to "
                  << destination->describe() << " while its links are being loaded." << std::endl;
        return true;
    }
    const Plug* about = nullptr;
    auto refusedBecause = [&](const char* why) {
        std::cerr << "Error: cannot connect " << source->describe() << " to " << destination->describe() << ": "
                  << about->describe() << " " << why << "." << std::endl;
        return true;
    };
    const bool ownWiring = wiring && destination->parent_ == nullptr && isWiring(destination->writtenBy());
    if (const char* why = destination->whyInputLost(about); why != nullptr && !ownWiring) return refusedBecause(why);
    if (wouldCycle(source, destination, alongWith)) {
        std::cerr << "Error: cannot connect " << source->describe() << " to "
                  << destination->describe() << ": the connection would close a cycle."
                  << std::endl;
        return true;
    }
    // Last, so that a link that a save would lose and that closes a cycle is told of the cycle.
    if (const char* why = destination->whyNotSaved(about)) return refusedBecause(why);
    if (const char* why = source->whyNotSaved(about)) return refusedBecause(why);
    return false;
}

bool Plug::wire(Plug* source, Plug* destination)
{
    if (refuses(Link{source, destination}, nullptr, true)) return false;
    return makeLink(source, destination);
}

bool Plug::connect(Plug* source, Plug* destination)
{
    if (refuses(Link{source, destination})) return false;
    return makeLink(source, destination);
}

bool Plug::makeLink(Plug* source, Plug* destination)
{
    if (destination->input_ != nullptr) {
        std::cerr << "Warning: input of " << destination->describe() << " was replaced." << std::endl;
        disconnect(destination->input_, destination);
    }
    const bool topLevel = destination->parent_ == nullptr;
    if (topLevel) {
        destination->freeData();
        destination->shareData(source);
    }
    source->outputs_.push_back(destination);
    if (DagNode* fed = source->node()) fed->noteFedAPlug();
    destination->markDirty();
    destination->input_ = source;
    // Whatever already shared the destination's old storage follows it to the source's.
    if (topLevel) destination->storageMoved();
    destination->setDirty();
    return true;
}

void Plug::removeOutput(Plug* destination)
{
    outputs_.erase(std::remove(outputs_.begin(), outputs_.end(), destination), outputs_.end());
}

void Plug::disconnect(Plug* source, Plug* destination)
{
    if (source == nullptr || destination == nullptr || destination->input_ != source) return;
    source->removeOutput(destination);
    destination->input_ = nullptr;
    if (destination->parent_ == nullptr) {
        *destination->dataRef() = nullptr;
        destination->allocData();
        // Plugs downstream shared the source's storage through the destination: they follow.
        destination->storageMoved();
    }
}

void Plug::disconnectLinks()
{
    if (linksPending_) return;
    if (input_ != nullptr) disconnect(input_, this);
    while (!outputs_.empty()) disconnect(this, outputs_.front());
}

void Plug::disconnectAll()
{
    disconnectLinks();
}

void Plug::detachForDestruction()
{
    if (linksPending_) {
        // Placeholders of a load that never finished: nothing to follow, storage still owned.
        input_ = nullptr;
        clearAffected();
        outputs_.clear();
        linksPending_ = false;
        return;
    }
    if (input_ != nullptr) {
        input_->removeOutput(this);
        input_ = nullptr;
        if (parent_ == nullptr) *dataRef() = nullptr;  // the storage was the source's
    }
    while (!outputs_.empty()) disconnect(this, outputs_.front());
}

void Plug::storageMoved()
{
    for (std::size_t k = 0; k < outputs_.size(); ++k) {
        Plug* out = outputs_[k];
        if (out->parent_ != nullptr) continue;  // an element keeps its place in its compound
        *out->dataRef() = *dataRef();
        out->storageMoved();
    }
}
