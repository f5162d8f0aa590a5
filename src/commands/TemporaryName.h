#pragma once

#include <cstddef>
#include <string>

// The names of the temporary files a save writes beside its target before renaming them over
// it: "<stem>.~<process>.<n>", where the stem is the target's own name. A target whose name
// leaves no room for that ending has a shortened stem instead: the start of its name, cut at a
// character, and a check sum of the whole name ("<start>.<8 hex digits>"). Either way a
// temporary that a killed save left behind tells which target and which process it belongs to.
class TemporaryName {
public:
    // How many names one process tries for one target before giving up.
    static constexpr int Attempts = 100;

    // The stem of the temporaries of the file named base, chosen so that every temporary's name
    // takes at most room bytes; empty when not even a shortened one fits.
    static std::string stemFor(const std::string& base, std::size_t room);

    // The name of the temporary that process makes at the given attempt.
    static std::string make(const std::string& stem, long process, int attempt);

    // The process that made name as a temporary of the file named base, or 0 when name is not
    // one of base's temporaries.
    static long ownerOf(const std::string& name, const std::string& base);
};
