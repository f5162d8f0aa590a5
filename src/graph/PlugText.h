#pragma once

#include <cstdint>
#include <iosfwd>

class String;

// The text forms of plug values in scene files, independent of any locale: numbers keep six
// significant digits as the "%g" format writes them, NaN and infinities are written as "nan",
// "inf" and "-inf" and read back. Every reader returns false, the stream failed and one
// "Error: " line written (SceneTokens::fail), when the text is missing or damaged.
class PlugText {
public:
    static void writeNumber(std::ostream& out, double value);
    static void writeInteger(std::ostream& out, long long value);
    // A number word: up to the next blank, line end, tab or punctuation of the scene file.
    static bool readNumber(std::istream& in, double& value);
    static bool readInt(std::istream& in, int& value);
    // The flag word of a plug: an unsigned 32-bit integer, as it is written (no sign).
    static bool readFlags(std::istream& in, std::uint32_t& value);
    static bool readBool(std::istream& in, bool& value);
    // Reads n numbers into values.
    static bool readNumbers(std::istream& in, double* values, int n);
    static bool readInts(std::istream& in, int* values, int n);
    // The components of plug values, by their kind: ints as integers, doubles as numbers.
    static void writeComponent(std::ostream& out, int value) { writeInteger(out, value); }
    static void writeComponent(std::ostream& out, double value) { writeNumber(out, value); }
    static bool readComponents(std::istream& in, int* values, int n) {
        return readInts(in, values, n);
    }
    static bool readComponents(std::istream& in, double* values, int n) {
        return readNumbers(in, values, n);
    }
    // The length, one blank, then exactly that many characters.
    static void writeText(std::ostream& out, const String& text);
    static bool readText(std::istream& in, String& text);
    // An item count that sizes storage, bounded by what the rest of the stream can hold at
    // minBytesPerItem characters per item.
    static bool readCount(std::istream& in, int& count, int minBytesPerItem);
};
