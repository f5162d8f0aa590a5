#pragma once

#include <cstddef>
#include <cstdint>

// A mesh file read from memory; a mesh that was accepted is then asked what the mesh node and
// the obstacle ask of it (inside or not, distances, surface samples).
class MeshFileTarget {
public:
    static int run(const std::uint8_t* data, std::size_t size);
};
