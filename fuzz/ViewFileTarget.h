#pragma once

#include <cstddef>
#include <cstdint>

// A view file's text as the viewport's View > Load reads it; a view that was accepted is turned
// into the matrices a paint uses, then saved and read again, which must give it back.
class ViewFileTarget {
public:
    static int run(const std::uint8_t* data, std::size_t size);
};
