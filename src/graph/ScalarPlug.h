#pragma once

#include "graph/ValuePlug.h"

// The plugs of one bool, int or double: read from the input while it is dirty, written only on
// a change.
template <class T>
class ScalarPlug : public ValuePlug<T> {
public:
    using ValuePlug<T>::ValuePlug;

protected:
    // The typed read: brings the value up to date from the input first.
    T pull(T (Plug::*read)()) {
        if (this->pullInput()) {
            this->value() = (this->input()->*read)();
            this->clearDirty();
        }
        return this->value();
    }

    // The typed write: stores and notifies only on a change. A NaN never equals anything, so
    // writing one always stores and notifies.
    void store(T v) {
        this->noteWrite();
        if (this->value() == v) return;
        this->value() = v;
        this->setDirty();
    }
};
