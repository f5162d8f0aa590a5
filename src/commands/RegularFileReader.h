#pragma once

#include <cstddef>
#include <string>

class FileDescriptor;

// Reads a file whose name came from outside (a command line, a scene file) whole into memory.
// Only a regular file is read, and only up to a size bound, so that a directory, a device or a
// FIFO can neither block the program (opening never waits for a writer) nor feed it without end.
class RegularFileReader {
public:
    enum class Status { Read, CannotOpen, NotRegular, TooLarge, CannotRead };

    // Opens a regular file of at most maximumSize bytes for reading, for a reader that takes
    // the bytes itself: file then holds a blocking descriptor at the start, size the length
    // the file had when it was opened.
    static Status open(const std::string& path, std::size_t maximumSize, FileDescriptor& file, std::size_t& size);

    // Fills content (emptied first) with the whole file when it is a regular file of at most
    // maximumSize bytes.
    static Status read(const std::string& path, std::size_t maximumSize, std::string& content);

    // A few words that complete "<path> ..." for a status other than Read; kind names what the
    // file should have been ("scene file").
    static std::string reason(Status status, std::size_t maximumSize, const char* kind);
};
