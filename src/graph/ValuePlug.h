#pragma once

#include "graph/Plug.h"

#include <type_traits>

// The value storage of a plug type: a reference to one heap object of type T, owned while the
// plug is a top-level plug without input, shared with the source while it is a destination,
// designating a component of its compound while it is an element plug. Base is Plug or TPlug.
//
// Node-specific plug types derive from ValuePlug<TheirValue> and add only typeId, typeName,
// writeValue and readValue (and newStorage when a fresh value needs more than T()).
template <class T, class Base = Plug>
class ValuePlug : public Base {
public:
    using Base::Base;

    ~ValuePlug() override {
        this->detachForDestruction();
        releaseOwned();
    }

    void** dataRef() override { return &value_; }

    void freeData() override {
        releaseOwned();
        value_ = nullptr;
    }

    void allocData() override {
        if (this->parent() == nullptr && value_ == nullptr) value_ = newStorage();
    }

    // A value that cannot be copied whole (an octree) is copied by its plug type's own assign.
    void assign(const void* value) override {
        this->noteWrite();
        if constexpr (std::is_copy_assignable_v<T>)
            if (value != nullptr && value_ != nullptr) this->value() = *static_cast<const T*>(value);
    }

    T& value() { return *static_cast<T*>(value_); }
    const T& value() const { return *static_cast<const T*>(value_); }
    bool hasStorage() const { return value_ != nullptr; }

protected:
    // A fresh value; T() zero-initialises every plain value type.
    virtual T* newStorage() const { return new T(); }

    void* value_ = nullptr;

private:
    // A top-level plug owns what it points at whenever it is asked to release it: a
    // destination's reference is emptied when its input goes (before this can run).
    void releaseOwned() {
        if (this->parent() == nullptr) delete static_cast<T*>(value_);
    }
};
