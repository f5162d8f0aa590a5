#pragma once

#include <string>
#include <vector>

// The few file operations of the harnesses, their seed writer and their replay.
class FuzzFiles {
public:
    // The names in folder, sorted, without those that begin with a dot; none when it cannot be
    // read.
    static std::vector<std::string> namesIn(const std::string& folder);
    // The whole file; empty when it cannot be read.
    static std::string read(const std::string& path);
    static void write(const std::string& path, const std::string& content);
};
