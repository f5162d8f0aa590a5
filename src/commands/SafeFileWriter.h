#pragma once

#include <string>

// Replaces a file's content all at once: the text goes to a new file beside the target, every
// write is checked and flushed to disk, and only then is the new file renamed over the target.
// A failure at any step removes the new file and leaves the target as it was. A target that is a
// symbolic link has the file it points to replaced; the link stays.
//
// In two steps, open then commit, a caller learns that the target's directory takes a file
// before it does costly work to fill it; a writer dropped without commit removes its new file.
class SafeFileWriter {
public:
    SafeFileWriter() = default;
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Creates the new file beside target. False on failure; error then holds a short reason.
    bool open(const std::string& target, std::string& error);
    // Writes content into the new file, flushes it and renames it over the target. False on
    // any failure, the new file removed and the target untouched.
    bool commit(const std::string& content, std::string& error);

    // Both steps at once.
    static bool write(const std::string& path, const std::string& content, std::string& error);

private:
    void discard();

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
};
