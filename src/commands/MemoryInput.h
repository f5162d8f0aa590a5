#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>

// An input stream over text in memory, read in place (no copy) and seekable: the readers of
// files take their content this way, from a file read whole or from a test or fuzzer. The text
// must outlive the stream.
class MemoryInput : public std::istream {
public:
    MemoryInput(const char* text, std::size_t size);

private:
    class Buffer : public std::streambuf {
    public:
        Buffer(const char* text, std::size_t size);

    protected:
        pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                         std::ios_base::openmode which) override;
        pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    };

    Buffer buffer_;
};
