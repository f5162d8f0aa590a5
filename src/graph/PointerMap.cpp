/*
 * Keeps id-to-object entries in a vector filled unsorted while loading, and sorts it stably the
 * first time it is searched. Later lookups are binary searches in the (id, kind) order of ByKey.
 */
#include "graph/PointerMap.h"

#include <algorithm>

namespace {
struct ByKey {
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const
    {
        return a.id < b.id || (a.id == b.id && a.kind < b.kind);
    }
};
}  // namespace

void PointerMap::add(long long id, int kind, void* object)
{
    if (sorted_ && !entries_.empty()) {
        const Entry& last = entries_.back();
        // Appending in key order keeps the flag: after (5, 1), adding (5, 0) clears it, while (5,
        // 1) or (6, 0) keep it.
        sorted_ = last.id < id || (last.id == id && last.kind <= kind);
    }
    entries_.push_back(Entry{id, kind, object});
}

void PointerMap::addNode(long long id, DagNode* node) { add(id, NodeKind, node); }
void PointerMap::addPlug(long long id, Plug* plug) { add(id, PlugKind, plug); }

void PointerMap::sort() const
{
    // Stable, so of several entries with one key the one entered last stays last.
    std::stable_sort(entries_.begin(), entries_.end(), ByKey());
    sorted_ = true;
}

void* PointerMap::find(long long id, int kind) const
{
    if (!sorted_)
        sort();
    const Entry key{id, kind, nullptr};
    // upper_bound stops past every entry equal to key, so the one before it is the last of that
    // key, which after the stable sort is the one entered last.
    auto after = std::upper_bound(entries_.begin(), entries_.end(), key, ByKey());
    if (after == entries_.begin())
        return nullptr;
    const Entry& found = *(after - 1);
    return found.id == id && found.kind == kind ? found.object : nullptr;
}

DagNode* PointerMap::node(long long id) const { return static_cast<DagNode*>(find(id, NodeKind)); }
Plug* PointerMap::plug(long long id) const { return static_cast<Plug*>(find(id, PlugKind)); }

bool PointerMap::contains(long long id) const
{
    if (!sorted_)
        sort();
    // NodeKind is the lowest kind, so lower_bound finds the first entry of id, whichever kind it
    // has.
    const Entry key{id, NodeKind, nullptr};
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key, ByKey());
    return it != entries_.end() && it->id == id;
}
