#pragma once

#include "graph/TPlug.h"
#include "graph/ValuePlug.h"
#include "math/Pnt2d.h"

#include <list>

// "Pnt2dList" plug (type id 20): the keys of a keyframe curve, a linked list of Pnt2d (x the
// time, y the value) with an element count. A connected destination shares its source's list and
// shows its source's count, as the arrays do: one list, one count, kept by the key list at the
// start of the chain of links. Keys are list nodes, so inserting or removing other keys never
// moves a key: the key operations keep one element plug per key, named by its index, each
// designating its key.
class PlugPnt2dList : public ValuePlug<std::list<Pnt2d>, TPlug> {
public:
    static constexpr int id = 20;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugPnt2dList(DataBlock* block) : ValuePlug(block) {}
    PlugPnt2dList(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : ValuePlug(block, name, editable, stored, parent) {}

    const std::list<Pnt2d>& getPnt2dList() override;
    void setPnt2dList(const std::list<Pnt2d>& value) override;
    void evaluate() override { getPnt2dList(); }
    int numElements() const override { return countKeeper()->elementCount_; }
    bool countFollowsValue() const override { return true; }
    // Sets the element count only (no key is added or removed); a negative count is refused.
    void resize(int count, const void* fill) override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    const String& elementTypeName() const override;
    // Key i by walking the list; past the last key "ERROR:  index overflows data." and null.
    void* elementData(int i) override;
    void freeData() override;
    void allocData() override;
    void assign(const void* value) override;
    void storageMoved() override;
    void writeValue(std::ostream& out) const override;
    bool readValue(std::istream& in) override;

    // The key operations of the curve node. Adding the key (0, 0) notifies nothing: a new key
    // is written through its element plug, which notifies only on a change. Erasing notifies
    // nothing.
    void insert(const ElementIterator& position, const Pnt2d& key);
    void pushFront(const Pnt2d& key);
    void pushBack(const Pnt2d& key);
    void erase(const ElementIterator& position);

protected:
    bool elementInRange(int i) const override;
    std::list<Pnt2d>* keyList() override { return hasStorage() ? &value() : nullptr; }

private:
    // Makes element plug k for the key just added there and writes the key through it.
    void placeNewKey(int k, const Pnt2d& key);
    // The sharers of the list re-derive their element plugs.
    void keysChanged();
    // The key list whose count this one shows: itself, or for a destination the key list at the
    // start of the chain of links it reads through.
    const PlugPnt2dList* countKeeper() const { return static_cast<const PlugPnt2dList*>(linkChainStart()); }
    PlugPnt2dList* countKeeper() {
        return const_cast<PlugPnt2dList*>(static_cast<const PlugPnt2dList*>(this)->countKeeper());
    }

    int elementCount_ = 0;
};
