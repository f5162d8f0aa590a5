#pragma once

#include "graph/PlugText.h"

#include <ostream>
#include <type_traits>

// The value text of a sequence of items (arrays and the key list): the item count, then the N
// components of every item (an int or double item is its own single component), each followed
// by one blank.
template <class T, int N>
class ItemText {
    static_assert(!std::is_arithmetic_v<T> || N == 1, "a number item is its own one component");

public:
    // The fewest characters one item takes in a stream (a digit and a blank per component).
    static constexpr int minBytesPerItem = 2 * N;

    // Writes the count and the first count items.
    template <class Items>
    static void writeAll(std::ostream& out, const Items& items, int count) {
        PlugText::writeInteger(out, count);
        out << ' ';
        auto item = items.begin();
        for (int i = 0; i < count; ++i, ++item) write(out, *item);
    }

    // Reads a count, then appends the items one by one, so that storage grows only with what
    // the stream holds. False at the first damaged item (the items before it stay).
    template <class Items>
    static bool readAll(std::istream& in, Items& items) {
        int count = 0;
        if (!PlugText::readCount(in, count, minBytesPerItem)) return false;
        for (int i = 0; i < count; ++i) {
            T item{};
            if (!read(in, item)) return false;
            items.push_back(item);
        }
        return true;
    }

private:
    static void write(std::ostream& out, const T& item) {
        if constexpr (std::is_arithmetic_v<T>) {
            PlugText::writeComponent(out, item);
            out << ' ';
        } else {
            for (int c = 0; c < N; ++c) {
                PlugText::writeComponent(out, item[c]);
                out << ' ';
            }
        }
    }

    static bool read(std::istream& in, T& item) {
        if constexpr (std::is_arithmetic_v<T>) {
            return PlugText::readComponents(in, &item, 1);
        } else {
            double n[N];
            if (!PlugText::readComponents(in, n, N)) return false;
            for (int c = 0; c < N; ++c) item[c] = n[c];
            return true;
        }
    }
};
