/*
 * Makes a character range the get area of a stream buffer, so that the istream reads and seeks
 * directly over the caller's bytes.
 */
#include "commands/MemoryInput.h"

MemoryInput::Buffer::Buffer(const char* text, std::size_t size) {
    // setg takes non-const pointers; the get area is the whole text, read from its start.
    char* begin = const_cast<char*>(text);
    setg(begin, begin, begin + size);
}

MemoryInput::Buffer::pos_type MemoryInput::Buffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                           std::ios_base::openmode which) {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    off_type base = 0;
    if (direction == std::ios_base::cur)
        base = gptr() - eback();
    else if (direction == std::ios_base::end)
        base = egptr() - eback();
    const off_type target = base + offset;
    // Targets from 0 to size inclusive are accepted: with size 10 and the position at 4, an offset
    // of -6 gives -2 and fails.
    if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

MemoryInput::Buffer::pos_type MemoryInput::Buffer::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

// The base is built before buffer_ exists, so the buffer is attached afterwards; rdbuf also clears
// the stream state.
MemoryInput::MemoryInput(const char* text, std::size_t size) : std::istream(nullptr), buffer_(text, size) {
    rdbuf(&buffer_);
}
