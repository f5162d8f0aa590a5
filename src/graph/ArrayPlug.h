#pragma once

#include "graph/ItemText.h"
#include "graph/TPlug.h"
#include "graph/ValuePlug.h"

#include <algorithm>
#include <iostream>
#include <vector>

// The array plugs: a growable sequence of items and an element count. A connected destination
// shares its source's sequence and shows its source's count: one sequence, one count, kept by the
// array at the start of the chain of links, whichever plug of the chain writes or resizes it.
// Item i is element plug i. Whenever the items may have moved (a whole write, a resize, an
// assignment), every plug sharing the sequence re-derives its element plugs, so none designates
// a freed or missing item.
// An item has N components in the value text (one for int and double items).
template <class T, int N = 1>
class ArrayPlug : public ValuePlug<std::vector<T>, TPlug> {
    using Base = ValuePlug<std::vector<T>, TPlug>;

public:
    using Base::Base;

    bool isArray() const override { return true; }
    bool countFollowsValue() const override { return true; }
    int numElements() const override { return countKeeper()->elementCount_; }

    void* elementData(int i) override {
        if (!this->hasStorage() || i < 0 || i >= static_cast<int>(this->value().size()))
            return nullptr;
        return &this->value()[static_cast<std::size_t>(i)];
    }

    void freeData() override {
        this->deleteAllElements();
        Base::freeData();
        elementCount_ = 0;
    }

    void allocData() override {
        if (this->parent() == nullptr && !this->hasStorage()) {
            Base::allocData();
            elementCount_ = 0;
        }
        this->rederiveElements();
    }

    // Count n (a negative count is refused), appended items zero; with a fill every item
    // becomes the fill. Notifies nothing.
    void resize(int count, const void* fill) override {
        if (count < 0) {
            std::cerr << "Error: plug cannot be resized to " << count << " elements." << std::endl;
            return;
        }
        std::vector<T>& items = this->value();
        items.resize(static_cast<std::size_t>(count), T{});
        countKeeper()->elementCount_ = count;
        if (fill != nullptr) std::fill(items.begin(), items.end(), *static_cast<const T*>(fill));
        itemsChanged();
    }

    void assign(const void* value) override {
        this->noteWrite();
        if (value == nullptr || !this->hasStorage()) return;
        this->value() = *static_cast<const std::vector<T>*>(value);
        itemsChanged();
    }

    void storageMoved() override {
        clampCount();
        TPlug::storageMoved();
    }

    // The count that the element count covers, then those items.
    void writeValue(std::ostream& out) const override {
        ItemText<T, N>::writeAll(out, this->value(), writtenCount());
    }

    bool readValue(std::istream& in) override {
        this->value().clear();
        countKeeper()->elementCount_ = 0;
        const bool ok = ItemText<T, N>::readAll(in, this->value());
        countKeeper()->elementCount_ = static_cast<int>(this->value().size());
        return ok;
    }

protected:
    bool elementInRange(int i) const override {
        return i >= 0 && i < numElements() && this->hasStorage()
            && i < static_cast<int>(this->value().size());
    }

    void clampCount() override {
        if (countKeeper() != this) return;  // a destination shows its source's count
        const int size = this->hasStorage() ? static_cast<int>(this->value().size()) : 0;
        if (elementCount_ > size) elementCount_ = size;
    }

    // The whole typed read: the items, after every existing element plug was evaluated.
    const std::vector<T>& pull(const std::vector<T>& (Plug::*read)()) {
        if (this->pullInput()) {
            this->value() = (this->input()->*read)();
            this->clearDirty();
            itemsChanged();
        }
        this->evaluateElements();
        return this->value();
    }

    // The whole typed write: no change test, every write notifies. A write of as many items as
    // the plug counts, copied over the old ones where they lie, leaves every element plug
    // designating its item: only a write that moves or recounts the items re-derives them.
    void store(const std::vector<T>& items) {
        this->noteWrite();
        std::vector<T>& stored = this->value();
        const T* const before = stored.data();
        const bool sameCount = numElements() == static_cast<int>(items.size()) && stored.size() == items.size();
        stored = items;
        countKeeper()->elementCount_ = static_cast<int>(items.size());
        if (!sameCount || stored.data() != before) itemsChanged();
        this->setDirty();
    }

    // The items may have moved: every plug sharing the sequence re-derives its element plugs.
    void itemsChanged() {
        Plug* owner = this;
        while (owner->parent() == nullptr && owner->input() != nullptr) owner = owner->input();
        owner->storageMoved();
    }

    // Element i through its element plug; an index outside the items answers zero.
    const T& itemAt(int i, const T& (Plug::*read)()) {
        static const T zero{};
        if (!elementInRange(i)) {
            std::cerr << "Error: index over-estimates array capacity " << std::endl;
            return zero;
        }
        this->createElement(i);
        Plug* e = this->element(i);
        return e != nullptr ? (e->*read)() : zero;
    }

    void setItemAt(int i, const T& v, void (Plug::*write)(const T&)) {
        this->noteWrite();
        if (!elementInRange(i)) {
            std::cerr << "Error: index over-estimates array capacity " << std::endl;
            return;
        }
        this->createElement(i);
        if (Plug* e = this->element(i)) (e->*write)(v);
        this->setDirty();
    }

    // The count that the value text carries: the items the element count covers.
    int writtenCount() const {
        const int size = this->hasStorage() ? static_cast<int>(this->value().size()) : 0;
        return std::min(numElements(), size);
    }

    // The array whose count this one shows: itself, or for a destination the array at the start
    // of the chain of links it reads through (arrays are linked whole, to arrays of their type).
    const ArrayPlug* countKeeper() const { return static_cast<const ArrayPlug*>(this->linkChainStart()); }
    ArrayPlug* countKeeper() {
        return const_cast<ArrayPlug*>(static_cast<const ArrayPlug*>(this)->countKeeper());
    }

    int elementCount_ = 0;
};
