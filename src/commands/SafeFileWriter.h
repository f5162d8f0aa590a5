#pragma once

#include <string>

// Replaces a file's content all at once: the text goes to a new file beside the target, every
// write is checked and flushed to disk, and only then is the new file renamed over the target.
// A failure at any step removes the new file and leaves the target as it was. A target that is a
// symbolic link has the file it points to replaced; the link stays.
class SafeFileWriter {
public:
    // False on any failure; error then holds a short reason.
    static bool write(const std::string& path, const std::string& content, std::string& error);
};
