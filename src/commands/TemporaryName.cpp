#include "commands/TemporaryName.h"

#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

// ".~", a process number of up to ten digits, ".", an attempt of up to two digits.
constexpr std::size_t LongestEnding = 2 + 10 + 1 + 2;
static_assert(TemporaryName::Attempts <= 100, "an attempt takes two digits at most");

// ".", eight hexadecimal digits.
constexpr std::size_t ChecksumLength = 1 + 8;

// FNV-1a: the same on every machine and in every build, so that a leftover of an earlier run is
// still recognised.
std::string checksumOf(const std::string& name) {
    std::uint32_t hash = 2166136261u;
    for (const unsigned char byte : name) {
        hash ^= byte;
        hash *= 16777619u;
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
    return text;
}

std::string shortenedStem(const std::string& start, const std::string& base) { return start + "." + checksumOf(base); }

// Moved back to the start of the character that at lies in, so that a cut name stays readable.
std::size_t characterStart(const std::string& text, std::size_t at) {
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

bool isStemOf(const std::string& stem, const std::string& base) {
    if (stem == base) return true;
    if (stem.size() < ChecksumLength) return false;
    const std::size_t startLength = stem.size() - ChecksumLength;
    return startLength < base.size() && base.compare(0, startLength, stem, 0, startLength) == 0 &&
           stem == shortenedStem(base.substr(0, startLength), base);
}

// How many decimal digits end text just before end.
std::size_t digitsBefore(const std::string& text, std::size_t end) {
    std::size_t start = end;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
    return end - start;
}

}  // namespace

std::string TemporaryName::stemFor(const std::string& base, std::size_t room) {
    if (base.size() + LongestEnding <= room) return base;
    if (room < LongestEnding + ChecksumLength) return "";
    const std::size_t cut = characterStart(base, room - LongestEnding - ChecksumLength);
    return shortenedStem(base.substr(0, cut), base);
}

std::string TemporaryName::make(const std::string& stem, long process, int attempt) {
    return stem + ".~" + std::to_string(process) + "." + std::to_string(attempt);
}

long TemporaryName::ownerOf(const std::string& name, const std::string& base) {
    // Read from the end: the attempt, ".", the process, ".~", then the stem.
    std::size_t end = name.size();
    const std::size_t attemptDigits = digitsBefore(name, end);
    if (attemptDigits == 0 || attemptDigits == end || name[end - attemptDigits - 1] != '.') return 0;
    end -= attemptDigits + 1;
    const std::size_t processDigits = digitsBefore(name, end);
    if (processDigits == 0 || processDigits > 10) return 0;
    const std::size_t processStart = end - processDigits;
    if (processStart < 2 || name.compare(processStart - 2, 2, ".~") != 0) return 0;
    if (!isStemOf(name.substr(0, processStart - 2), base)) return 0;
    const long long process = std::stoll(name.substr(processStart, processDigits));
    return process <= INT_MAX ? static_cast<long>(process) : 0;
}
