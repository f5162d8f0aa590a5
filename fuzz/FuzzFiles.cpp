/*
 * Small file helpers over dirent and iostreams: a sorted folder listing without dot names,
 * whole-file reads in binary and whole-file writes that replace the content.
 */
#include "FuzzFiles.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>

std::vector<std::string> FuzzFiles::namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    // Sorted because readdir gives no fixed order, so callers get the same order on every run.
    std::sort(names.begin(), names.end());
    return names;
}

std::string FuzzFiles::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void FuzzFiles::write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}
