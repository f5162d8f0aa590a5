#pragma once

#include "graph/Plug.h"
#include "math/Pnt2d.h"

#include <cstdint>
#include <list>
#include <map>

// A compound plug: points, vectors, matrices, arrays and the key list. Every component can be
// handled as a plug of its own, an element plug, made only when something asks for it. Element
// plugs own no storage: each designates its component inside the compound's current value, and
// every operation that moves or replaces that value re-derives the designations.
class TPlug : public Plug {
public:
    using ElementMap = std::map<std::uint32_t, Plug*>;

    // Walks the element map, the key list and the index together (meant for the key list,
    // whose element map holds exactly one entry per key). Advance with ++it.
    struct ElementIterator {
        ElementMap::iterator elem;
        std::list<Pnt2d>::iterator key;
        int index = 0;

        ElementIterator& operator++() {
            ++elem;
            ++key;
            ++index;
            return *this;
        }
        bool operator==(const ElementIterator& o) const { return elem == o.elem; }
        bool operator!=(const ElementIterator& o) const { return elem != o.elem; }
        // The element plug at this position (may be null for an empty entry).
        Plug* plug() const { return elem->second; }
    };

    explicit TPlug(DataBlock* block) : Plug(block) {}
    TPlug(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : Plug(block, name, editable, stored, parent) {}
    ~TPlug() override;

    virtual const String& elementTypeName() const = 0;
    virtual bool isEmpty() const { return numElements() == 0; }
    // Whether the element count follows the value (arrays and the key list), so that a write
    // of the value may drop element plugs.
    virtual bool countFollowsValue() const { return false; }
    // The address of component i inside the current value; null when i lies outside it.
    virtual void* elementData(int i) = 0;

    // Makes element plug i when missing and i lies inside the value.
    void createElement(int i);
    // Element plug i, or null; never enters anything in the map.
    Plug* element(int i) const;
    // Deletes an element plug of this compound that a lookup made for an operation that was
    // then refused (nothing links it yet), with the element plugs below it, and gives the block
    // back the plug indexes they took when no plug was made after them.
    void withdrawElement(Plug* element);
    const ElementMap& elements() const { return elements_; }

    ElementIterator iteratorBegin();
    ElementIterator iteratorEnd();
    // The entries of index 0 and numElements() - 1, entered empty when missing.
    Plug*& firstElement();
    Plug*& lastElement();

    bool isCompound() const override { return true; }
    void disconnectAll() override;
    void deselect() override;
    bool isElementSelected(int i) override;
    void resize(int count, const void* fill) override;
    void collectByType(int typeId, std::list<Plug*>& plugs) override;
    void shareData(Plug* source) override;
    void write(std::ostream& out) override;
    bool read(std::istream& in, PointerMap& pointers, FixupMap& fixups) override;
    void storageMoved() override;

    // Re-points every existing element at its component of the current value, recursively;
    // elements that the value no longer covers are disconnected and deleted. Follows no
    // connection (usable while links are pending).
    void rederiveElements();
    // After the fix-up pass of a load: the element records that could not be placed lose the
    // links the file gave them, so nothing keeps pointing at them.
    void neutraliseRejected();

protected:
    // The typed read that a whole read applies to each existing element plug.
    void evaluateElements();
    // Whether element i can exist (inside the element count and the stored items).
    virtual bool elementInRange(int i) const;
    // Keeps a variable element count within the stored items (arrays and the key list).
    virtual void clampCount() {}
    // The keys of the key list; null for every other compound.
    virtual std::list<Pnt2d>* keyList() { return nullptr; }
    // The plug at the start of the chain of whole links this one reads through (itself when it
    // has no input): an array or key list linked into another of its type shares that plug's
    // items and shows its count.
    const TPlug* linkChainStart() const;
    void deleteElement(std::uint32_t i);
    void deleteAllElements();
    // Moves the entry of index from (an element plug or emptiness) to index to, renaming it.
    void moveElement(std::uint32_t from, std::uint32_t to);
    void detachForDestruction() override;
    // The element plugs the file gave a destination stay, with their links (an array or a key
    // list would drop them with its storage): they take their places in the source's storage
    // when it reaches this plug.
    void resolveLoadedStorage() override;

private:
    bool readElementBlock(std::istream& in, PointerMap& pointers, FixupMap& fixups);
    bool readElementRecord(std::istream& in, const String& typeName, PointerMap& pointers,
                           FixupMap& fixups);
    Plug* makeElementPlug(int i);
    // One level of rederiveElements; returns nothing, deletes what the value no longer covers.
    void rederiveLevel();

    ElementMap elements_;
    // Element plugs of a damaged file that were registered for the fix-up pass but could not be
    // placed: kept alive (and unused) until the compound goes.
    std::vector<Plug*> rejected_;
};
