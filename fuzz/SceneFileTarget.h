#pragma once

#include <cstddef>
#include <cstdint>

// A scene file, loaded into the editor as "load" does with the file's content, then, when the
// scene was replaced, two frames played and drawn.
class SceneFileTarget {
public:
    static int run(const std::uint8_t* data, std::size_t size);
};
