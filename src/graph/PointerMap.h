#pragma once

#include <vector>

class DagNode;
class Plug;

// While a scene file is read: which new object stands for each id of the file. Nodes and plugs
// share one id space in the file, but each is entered with its kind, so a damaged file cannot
// hand a node where a plug is expected. (Shared value storage is not patched through ids: it is
// rebuilt from the connections once they are fixed up.) A later entry of the same id and kind
// replaces an earlier one.
class PointerMap {
public:
    void addNode(long long id, DagNode* node);
    void addPlug(long long id, Plug* plug);

    // Null when no object of that kind was entered under id.
    DagNode* node(long long id) const;
    Plug* plug(long long id) const;
    // Whether anything at all was entered under id.
    bool contains(long long id) const;

    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); sorted_ = true; }

private:
    enum : int { NodeKind = 0, PlugKind = 1 };
    struct Entry {
        long long id;
        int kind;
        void* object;
    };
    void add(long long id, int kind, void* object);
    void* find(long long id, int kind) const;
    void sort() const;

    // Filled while reading and searched only afterwards: one array, sorted on the first
    // lookup, costs far less than a tree node per object of a large scene.
    mutable std::vector<Entry> entries_;
    mutable bool sorted_ = true;
};
