#pragma once

#include <algorithm>
#include <string>

// How many lines of text begin with prefix: the "Warning: " and "Error: " lines a run wrote.
inline int linesStartingWith(const std::string& text, const std::string& prefix) {
    int count = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        count += text.compare(at, prefix.size(), prefix) == 0;
        at = end + 1;
    }
    return count;
}
