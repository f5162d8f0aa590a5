#include "graph/Plug.h"

#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/TPlug.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// How a value is brought up to date: dirtiness pushed along dependencies and links, values
// pulled from inputs and computes.

namespace {

// The plugs of bringUpstreamUpToDate's walks, a walk's entries above those of the walk it lies
// in (a compute run by one walk may start another). Kept with its capacity.
struct WalkEntry {
    Plug* plug;
    bool expanded;
};
std::vector<WalkEntry> walkStack;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Dirtying

void Plug::setDirty()
{
    // Iterative, so that long chains cannot exhaust the stack; the work list keeps its capacity,
    // so the writes of a simulation step allocate nothing. A plug already dirty is not visited
    // again, which also ends propagation around a cycle of dependencies.
    //
    // An element's value lies inside its compound's. A changed element changes its compound:
    // the compound's dependents are dirtied, not the compound itself. A changed compound changes
    // every element: what the elements feed is dirtied, not the elements themselves (an element
    // is read from its compound, which pulls when it is out of date). A step goes up from an
    // element or down from a compound, never back the way it came.
    noteWrite();
    struct Step {
        Plug* plug;
        bool up;
        bool down;
    };
    static std::vector<Step> work = [] {
        std::vector<Step> steps;
        steps.reserve(256);  // past a few element plugs without growing at the first writes
        return steps;
    }();
    const std::size_t base = work.size();
    auto dirty = [](Plug* p) {
        if (p->isDirty()) return;
        p->markDirty();
        work.push_back(Step{p, true, true});
    };
    work.push_back(Step{this, true, true});
    while (work.size() > base) {
        const Step step = work.back();
        work.pop_back();
        Plug* q = step.plug;
        for (Plug* p : q->affected_) dirty(p);
        for (Plug* p : q->outputs_) dirty(p);
        if (step.up && q->parent_ != nullptr) work.push_back(Step{q->parent_, true, false});
        if (step.down && q->isCompound())
            for (const auto& entry : static_cast<const TPlug*>(q)->elements())
                if (entry.second != nullptr) work.push_back(Step{entry.second, false, true});
    }
}

void Plug::leaveWalks()
{
    // A compute run by a walk of bringUpstreamUpToDate may delete plugs the walk still holds.
    if (!walkStack.empty())
        for (WalkEntry& entry : walkStack)
            if (entry.plug == this) entry.plug = nullptr;
}

void Plug::computeNow()
{
    DagNode* n = node();
    flags_ |= Computing;
    if (readObserver_ != nullptr) [[unlikely]]
        readObserver_->computeBegins(this);
    if (n != nullptr) n->compute(this);
    if (readObserver_ != nullptr) [[unlikely]]
        readObserver_->computeEnds(this);
    flags_ &= ~std::uint32_t(Computing);
}

// ---------------------------------------------------------------------------------------------
// Pulling

namespace {

// How many pulls are nested inside one another right now: a compute reading a dirty plug, a
// plug reading its input. Each costs stack frames; past DeepPulls a pull first brings its whole
// upstream up to date iteratively, so that what it reads next is clean and the nesting stops
// growing however long the chain behind it. Below that, a pull reads exactly what the computes
// ask for, in the order they ask for it.
int nestedPulls = 0;
constexpr int DeepPulls = 64;
// Set while a walk brings up to date a plug whose upstream it has just brought up to date: the
// first pull under it need not walk again.
bool upstreamUpToDate = false;

struct NestedPull {
    NestedPull() { ++nestedPulls; }
    ~NestedPull() { --nestedPulls; }
    NestedPull(const NestedPull&) = delete;
    NestedPull& operator=(const NestedPull&) = delete;
};

// The outermost compound around an element plug that is out of date (dirty and not being
// computed), or null.
Plug* staleCompoundAround(const Plug* p)
{
    Plug* stale = nullptr;
    for (Plug* q = p->parent(); q != nullptr; q = q->parent())
        if ((q->flags() & (Plug::Computing | Plug::Dirty)) == Plug::Dirty) stale = q;
    return stale;
}

// Whether the plug or one of its element plugs is dirty and not being computed.
bool dirtyWithin(const Plug* p)
{
    if ((p->flags() & (Plug::Computing | Plug::Dirty)) == Plug::Dirty) return true;
    if (!p->isCompound()) return false;
    for (const auto& entry : static_cast<const TPlug*>(p)->elements())
        if (entry.second != nullptr && dirtyWithin(entry.second)) return true;
    return false;
}

// Whether reading the plug would do any work: it is dirty, or one of its element plugs is (a
// compound's read also reads its elements), or it is an element of a compound that is.
bool needsPull(const Plug* p)
{
    return dirtyWithin(p) || (p->parent() != nullptr && staleCompoundAround(p) != nullptr);
}

// Calls visit with the input of every element plug of p, at every depth.
template <class Visit>
void visitElementInputs(const Plug* p, Visit& visit)
{
    if (!p->isCompound()) return;
    for (const auto& entry : static_cast<const TPlug*>(p)->elements()) {
        if (entry.second == nullptr) continue;
        if (entry.second->input() != nullptr) visit(entry.second->input());
        visitElementInputs(entry.second, visit);
    }
}

}  // namespace

template <class Visit>
void Plug::visitUpstream(Visit&& visit) const
{
    // A plug with an input reads the input; one without is computed by its node from the plugs
    // the node declares to affect it (a compute may read others too: those pull as they are
    // read). Dependencies are declared between a node's own plugs, so its block holds them all.
    // An element is read from its compound, and a compound's read also brings its element
    // plugs up to date.
    if (input_ != nullptr) {
        visit(input_);
    } else if (parent_ == nullptr && block_ != nullptr && !linksPending_) {
        for (Plug* q : block_->plugs())
            if (std::find(q->affected_.begin(), q->affected_.end(), this) != q->affected_.end())
                visit(q);
    }
    if (parent_ != nullptr) visit(parent_);
    visitElementInputs(this, visit);
}

void Plug::bringUpstreamUpToDate()
{
    // Depth first, each plug brought up to date once all it reads is: every read of the pulls
    // below then finds a clean plug. A plug reached again while it waits for its own upstream
    // closes a cycle of dependencies and is left to the pull that meets it.
    const std::size_t base = walkStack.size();
    auto push = [](Plug* p) {
        if (!p->onWalk_ && needsPull(p)) walkStack.push_back(WalkEntry{p, false});
    };
    onWalk_ = true;
    visitUpstream(push);
    while (walkStack.size() > base) {
        const WalkEntry top = walkStack.back();
        Plug* p = top.plug;
        if (p == nullptr) {  // deleted by a compute meanwhile
            walkStack.pop_back();
        } else if (!top.expanded) {
            if (p->onWalk_ || !needsPull(p)) {
                walkStack.pop_back();
                continue;
            }
            walkStack.back().expanded = true;
            p->onWalk_ = true;
            p->visitUpstream(push);
        } else {
            walkStack.pop_back();
            p->onWalk_ = false;
            upstreamUpToDate = true;  // what p reads was just brought up to date
            p->evaluate();
            upstreamUpToDate = false;
        }
    }
    onWalk_ = false;
}

bool Plug::pullDirty()
{
    NestedPull nested;
    if (nestedPulls > DeepPulls && !std::exchange(upstreamUpToDate, false)) {
        bringUpstreamUpToDate();
        // A compute met on the way may have read this plug already.
        if ((flags_ & (Computing | Dirty)) != Dirty) return false;
    }
    if (input_ != nullptr && input_->parent_ != nullptr) {
        pullInputsCompound();
        if ((flags_ & (Computing | Dirty)) != Dirty) return false;
    }
    if (input_ == nullptr) {
        // An element's value is its compound's, brought up to date already.
        if (parent_ == nullptr) computeNow();
    } else if (isDriven()) {
        input_->evaluate();
    } else {
        return true;  // the caller copies the input's value into place, then clears Dirty
    }
    clearDirty();
    return false;
}

void Plug::pullCompound()
{
    for (Plug* p = parent_; p != nullptr; p = p->parent_)
        if (static_cast<TPlug*>(p)->countFollowsValue()) return;
    if (Plug* stale = staleCompoundAround(this)) stale->evaluate();
}

void Plug::pullInputsCompound()
{
    // One compound at a time, outermost first: a compound's pull may drop the element plugs
    // below it, the input among them, so what is left is looked at afresh after each. A pull
    // leaves its compound clean, so this ends after as many rounds as there are levels.
    for (int level = 0; level < 8 && input_ != nullptr; ++level) {
        Plug* stale = staleCompoundAround(input_);
        if (stale == nullptr) return;
        stale->evaluate();
    }
}

void Plug::update()
{
    noteRead();
    if (parent_ != nullptr) pullCompound();
    if ((flags_ & (Computing | Dirty)) != Dirty) return;
    NestedPull nested;
    if (nestedPulls > DeepPulls && !std::exchange(upstreamUpToDate, false)) {
        bringUpstreamUpToDate();
        if ((flags_ & (Computing | Dirty)) != Dirty) return;
    }
    if (input_ != nullptr && input_->parent_ != nullptr) {
        pullInputsCompound();
        if ((flags_ & (Computing | Dirty)) != Dirty) return;
    }
    if (input_ != nullptr)
        input_->update();
    else if (parent_ == nullptr)
        computeNow();
    clearDirty();
}

void* Plug::data()
{
    noteRead();
    if (parent_ != nullptr) pullCompound();
    if ((flags_ & (Computing | Dirty)) == Dirty) {
        NestedPull nested;
        if (nestedPulls > DeepPulls && !std::exchange(upstreamUpToDate, false)) bringUpstreamUpToDate();
        if (input_ != nullptr && input_->parent_ != nullptr && (flags_ & (Computing | Dirty)) == Dirty)
            pullInputsCompound();
        if ((flags_ & (Computing | Dirty)) == Dirty) {
            if (input_ != nullptr)
                input_->data();
            else if (parent_ == nullptr)
                computeNow();
            clearDirty();
        }
    }
    return *dataRef();
}

bool Plug::isDriven() const
{
    const Plug* p = this;
    while (p->parent_ != nullptr) p = p->parent_;
    return p->input_ != nullptr;
}

void Plug::setData(const void* value)
{
    noteWrite();
    assign(value);
    setDirty();
}
