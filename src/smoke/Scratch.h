#pragma once

#include <cstddef>
#include <vector>

// Working arrays that the particle passes keep from frame to frame, so that a steady cloud
// allocates nothing: resized to what a pass needs, and given back when a much larger cloud of an
// earlier pass left far more than that.
template <class T>
void resizeScratch(std::vector<T>& values, std::size_t size) {
    if (values.capacity() > 4 * size + 4096) std::vector<T>().swap(values);
    values.resize(size);
}
