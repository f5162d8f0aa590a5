/*
 * Implements the keyframe key list plug. A read copies a pulled input's list into this plug and
 * then evaluates the element plugs. Whole-list writes, reads from text and erasing keep the
 * element count, held by the count keeper, in line with the list. After keys change, keysChanged
 * walks input links to the plug at the start of the chain and calls its storageMoved. Each key
 * operation first changes the list using a (0, 0) placeholder, then shifts the element map so that
 * entry k matches key k, and finally writes the key through the new element plug.
 */
#include "graph/PlugPnt2dList.h"

#include "graph/ItemText.h"

#include <iostream>
#include <iterator>

const String& PlugPnt2dList::staticTypeName()
{
    static const String name("Pnt2dList");
    return name;
}

Plug* PlugPnt2dList::create(DataBlock* block)
{
    PlugPnt2dList* plug = new PlugPnt2dList(block);
    plug->allocData();
    return plug;
}

const String& PlugPnt2dList::elementTypeName() const
{
    static const String name("Pnt2d");
    return name;
}

const std::list<Pnt2d>& PlugPnt2dList::getPnt2dList()
{
    // A pulled input's list replaces this one, and keysChanged then lets the owner of the list
    // re-derive its element plugs for the copied keys.
    if (pullInput()) {
        value() = input()->getPnt2dList();
        clearDirty();
        keysChanged();
    }
    // evaluateElements runs on every read, whether or not an input was pulled.
    evaluateElements();
    return value();
}

void PlugPnt2dList::setPnt2dList(const std::list<Pnt2d>& keys)
{
    // The old keys are not compared, so every whole-list write dirties dependents.
    noteWrite();
    value() = keys;
    // The count is written on the count keeper, so for a destination it is the count at the start
    // of the chain that changes.
    countKeeper()->elementCount_ = static_cast<int>(keys.size());
    keysChanged();
    setDirty();
}

void PlugPnt2dList::resize(int count, const void*)
{
    // The list itself is untouched: resize(5) on three keys makes the count 5, while
    // elementInRange still refuses indices 3 and 4.
    if (count < 0) {
        std::cerr << "Error: plug cannot be resized to " << count << " elements." << std::endl;
        return;
    }
    countKeeper()->elementCount_ = count;
}

bool PlugPnt2dList::elementInRange(int i) const
{
    // Both the count and the list size bound the index, because resize can make them differ.
    return i >= 0 && i < numElements() && hasStorage()
        && i < static_cast<int>(value().size());
}

void* PlugPnt2dList::elementData(int i)
{
    if (!hasStorage() || i < 0) return nullptr;
    std::list<Pnt2d>& keys = value();
    auto it = keys.begin();
    // Walks i nodes, so the cost grows with the index. The walk stops at the end, so a too-large i
    // is caught below.
    for (int k = 0; k < i && it != keys.end(); ++k) ++it;
    if (it == keys.end()) {
        std::cerr << "ERROR: " << " index overflows data." << std::endl;
        return nullptr;
    }
    return &*it;
}

void PlugPnt2dList::freeData()
{
    // Element plugs are deleted before the storage their keys live in is freed.
    deleteAllElements();
    ValuePlug::freeData();
    elementCount_ = 0;
}

void PlugPnt2dList::allocData()
{
    // Only a plug with no parent and no storage allocates its own list. Element plugs are
    // re-derived in every case.
    if (parent() == nullptr && !hasStorage()) {
        ValuePlug::allocData();
        elementCount_ = 0;
    }
    rederiveElements();
}

void PlugPnt2dList::assign(const void* keys)
{
    if (keys == nullptr || !hasStorage()) return;
    value() = *static_cast<const std::list<Pnt2d>*>(keys);
    keysChanged();
}

void PlugPnt2dList::storageMoved()
{
    TPlug::storageMoved();
}

void PlugPnt2dList::keysChanged()
{
    // Follows input links while a plug has no parent, so storageMoved reaches the start of the
    // chain: from C reading B reading A, it is A's. A plug with a parent ends the walk.
    Plug* owner = this;
    while (owner->parent() == nullptr && owner->input() != nullptr) owner = owner->input();
    owner->storageMoved();
}

void PlugPnt2dList::placeNewKey(int k, const Pnt2d& key)
{
    // The new key is already in the list; the element map entry k is free.
    int& count = countKeeper()->elementCount_;
    // Example: pushBack on 3 keys calls this with k 3 and count 3. The count is raised to 4 for
    // createElement, then set to 3 + 1. For insert at k 1, the count already exceeds k, so it is
    // only raised afterwards.
    const int saved = count;
    if (count <= k) count = k + 1;  // let createElement reach the new key
    createElement(k);
    count = saved + 1;
    if (Plug* e = element(k)) e->setPnt2d(key);
}

void PlugPnt2dList::pushBack(const Pnt2d& key)
{
    const int c = numElements();
    // The placeholder holds the new key's node. Entry c of the element map is cleared in case a
    // stale element plug is there.
    value().push_back(Pnt2d(0.0, 0.0));
    deleteElement(static_cast<std::uint32_t>(c));
    placeNewKey(c, key);
}

void PlugPnt2dList::pushFront(const Pnt2d& key)
{
    const int c = numElements();
    value().push_front(Pnt2d(0.0, 0.0));
    // Entries shift from the highest index down, so none is overwritten before it moves: with 3
    // keys, 2→3, then 1→2, then 0→1.
    for (int i = c - 1; i >= 0; --i)
        moveElement(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1));
    deleteElement(0);
    placeNewKey(0, key);
}

void PlugPnt2dList::insert(const ElementIterator& position, const Pnt2d& key)
{
    const int c = numElements();
    const int k = position.index;
    // A negative index adds nothing.
    if (k < 0) return;
    // std::list inserts before position.key, the key that had index k, so the new key takes index
    // k.
    value().insert(position.key, Pnt2d(0.0, 0.0));
    // Only entries at or past k shift; inserting at k equal to the count shifts nothing.
    if (c > k) {
        for (int i = c - 1; i >= k; --i)
            moveElement(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1));
    }
    deleteElement(static_cast<std::uint32_t>(k));
    placeNewKey(k, key);
}

void PlugPnt2dList::erase(const ElementIterator& position)
{
    const int c = numElements();
    const int k = position.index;
    // An empty list, a negative index or the end position removes nothing.
    if (c == 0 || k < 0 || position.key == value().end()) return;
    value().erase(position.key);
    deleteElement(static_cast<std::uint32_t>(k));
    // Entries above k move down lowest first, then the top entry is cleared. With 4 keys and k 1:
    // entry 1 is deleted, 2→1 and 3→2, entry 3 is cleared, and the count becomes 3.
    for (int i = k + 1; i <= c - 1; ++i)
        moveElement(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i - 1));
    deleteElement(static_cast<std::uint32_t>(c - 1));
    countKeeper()->elementCount_ = c - 1;
    // Other plugs sharing these keys (through a connection) may have element plugs on the key
    // just freed: they re-derive theirs. This plug's own already designate their keys.
    keysChanged();
}

void PlugPnt2dList::writeValue(std::ostream& out) const
{
    const std::list<Pnt2d>& keys = value();
    // Writes as many keys as the list holds, which can differ from the element count after resize.
    ItemText<Pnt2d, 2>::writeAll(out, keys, static_cast<int>(keys.size()));
}

bool PlugPnt2dList::readValue(std::istream& in)
{
    value().clear();
    // The count is zeroed while reading and then set to the number of keys actually stored, so
    // after a failed read it matches the keys read before the damage.
    countKeeper()->elementCount_ = 0;
    const bool ok = ItemText<Pnt2d, 2>::readAll(in, value());
    countKeeper()->elementCount_ = static_cast<int>(value().size());
    return ok;
}
