#pragma once

#include <cstddef>
#include <map>
#include <vector>

// The six splat textures of one particle-system class, made once per OpenGL context: the
// viewport's and the renderer's contexts each get their own set, also when they share textures.
// The texture objects live as long as their context.
class SplatTextureTable {
public:
    // The six texture names of the current context (index = "dat"), generated and uploaded on
    // the first call in that context. A context made anew at the address of one that is gone
    // does not know the old names: they are made again.
    const std::vector<unsigned>& current();

    // How many sets were uploaded so far.
    std::size_t uploads() const { return uploads_; }

private:
    std::map<const void*, std::vector<unsigned>> names_;
    std::size_t uploads_ = 0;
};
