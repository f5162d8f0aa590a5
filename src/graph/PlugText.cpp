/*
 * Converts plug values to and from scene-file text. Writers use std::to_chars, so the output does
 * not depend on the locale. Readers take one word off the stream with readWord, which works on the
 * stream buffer directly, then parse it with std::from_chars, which must use the whole word.
 * Counts and text lengths are checked against the rest of the stream by readCount. Every failure
 * goes through SceneTokens::fail, and each single-value reader leaves its output at zero, false or
 * empty.
 */
#include "graph/PlugText.h"

#include "graph/SceneTokens.h"
#include "math/String.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <istream>
#include <ostream>
#include <string>

namespace {

// None of these characters is consumed, so "3]" gives the word "3" and leaves "]" for the next
// token.
bool endsWord(int c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\0'
        || c == '[' || c == ']' || c == '{' || c == '}' || c == ',';
}

// Only whitespace is skipped before a word, so a leading bracket or comma yields an empty word and
// a failed read.
bool isSpace(int c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The next number word into text; false (stream failed) when there is none.
bool readWord(std::istream& in, char* text, int capacity, int& length)
{
    length = 0;
    if (!in.good()) return SceneTokens::fail(in, "scene file ends early.");
    std::streambuf* buf = in.rdbuf();
    // sgetc peeks without consuming and snextc advances and peeks, so the character that ends the
    // word stays in the stream.
    int c = buf->sgetc();
    while (c != EOF && isSpace(c)) c = buf->snextc();
    while (c != EOF && !endsWord(c)) {
        // A word longer than the buffer fails instead of being cut. The text is never
        // NUL-terminated, so callers go by length.
        if (length == capacity) return SceneTokens::fail(in, "number too long in scene file.");
        text[length++] = static_cast<char>(c);
        c = buf->snextc();
    }
    // Marking eof makes the next readWord fail with "ends early" rather than finding an empty
    // word.
    if (c == EOF) in.setstate(std::ios::eofbit);
    if (length == 0) return SceneTokens::fail(in, "number expected in scene file.");
    return true;
}

}  // namespace

void PlugText::writeNumber(std::ostream& out, double value)
{
    char text[64];
    // Any NaN is written as plain "nan", dropping the sign std::to_chars would print for a
    // negative NaN.
    if (std::isnan(value)) {
        out << "nan";
        return;
    }
    // General format with precision 6: 0.1 gives "0.1", 1234567.0 gives "1.23457e+06", and the
    // infinities give "inf" and "-inf".
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    out.write(text, r.ptr - text);
}

void PlugText::writeInteger(std::ostream& out, long long value)
{
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    out.write(text, r.ptr - text);
}

bool PlugText::readNumber(std::istream& in, double& value)
{
    value = 0.0;
    char text[128];
    int length = 0;
    if (!readWord(in, text, sizeof text, length)) return false;
    const char* first = text;
    // std::from_chars takes no leading '+', so one is skipped: "+2.5" reads 2.5. It is kept before
    // a '-' and when it stands alone, so "+-2" and "+" fail.
    if (*first == '+' && length > 1 && first[1] != '-') ++first;
    const std::from_chars_result r = std::from_chars(first, text + length, value);
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: the stream extraction gives the signed infinity or 0.
        const bool negative = *first == '-';
        const std::string word(first, static_cast<const char*>(text + length));
        // A negative exponent marks underflow: "1e-999" gives 0.0, while "-1e999" gives -HUGE_VAL.
        const bool tiny = word.find("e-") != std::string::npos || word.find("E-") != std::string::npos;
        value = tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
        // Accepted only if the whole word was used; otherwise ec is still set, and the check below
        // fails it.
        if (r.ptr == text + length) return true;
    }
    // Trailing characters fail the word: "1.5x" stops at 'x'. from_chars also reads "inf" and
    // "nan", so writeNumber's output reads back.
    if (r.ec != std::errc() || r.ptr != text + length) {
        value = 0.0;
        return SceneTokens::fail(in, "cannot read a number in scene file.");
    }
    return true;
}

bool PlugText::readInt(std::istream& in, int& value)
{
    value = 0;
    char text[64];
    int length = 0;
    if (!readWord(in, text, sizeof text, length)) return false;
    const char* first = text;
    // The word must be a whole int: "1.5" stops at '.', and "3000000000" is out of range, so both
    // fail.
    if (*first == '+' && length > 1 && first[1] != '-') ++first;
    const std::from_chars_result r = std::from_chars(first, text + length, value);
    if (r.ec != std::errc() || r.ptr != text + length) {
        value = 0;
        return SceneTokens::fail(in, "cannot read an integer in scene file.");
    }
    return true;
}

bool PlugText::readFlags(std::istream& in, std::uint32_t& value)
{
    value = 0;
    char text[64];
    int length = 0;
    if (!readWord(in, text, sizeof text, length)) return false;
    // No sign is skipped: "+1" and "-1" both fail, since from_chars for an unsigned type accepts
    // neither.
    const std::from_chars_result r = std::from_chars(text, text + length, value);
    if (r.ec != std::errc() || r.ptr != text + length) {
        value = 0;
        return SceneTokens::fail(in, "cannot read the flags of a plug in scene file.");
    }
    return true;
}

bool PlugText::readBool(std::istream& in, bool& value)
{
    int number = 0;
    value = false;
    if (!readInt(in, number)) return false;
    // Any other integer, such as 2, fails rather than reading as true.
    if (number != 0 && number != 1) return SceneTokens::fail(in, "a Bool value is neither 0 nor 1.");
    value = number == 1;
    return true;
}

bool PlugText::readNumbers(std::istream& in, double* values, int n)
{
    // Stops at the first bad number: earlier slots keep what was read, the failing slot is 0, and
    // later slots are untouched.
    for (int i = 0; i < n; ++i)
        if (!readNumber(in, values[i])) return false;
    return true;
}

bool PlugText::readInts(std::istream& in, int* values, int n)
{
    for (int i = 0; i < n; ++i)
        if (!readInt(in, values[i])) return false;
    return true;
}

void PlugText::writeText(std::ostream& out, const String& text)
{
    // The text is written unescaped, so blanks and line breaks survive: "ab c" becomes "4 ab c".
    const int length = text.length();
    writeInteger(out, length);
    out << ' ';
    out.write(text.c_str(), length);
}

bool PlugText::readText(std::istream& in, String& text)
{
    text = String("");
    int length = 0;
    // At one character per item, a length beyond the rest of the file fails before anything is
    // read.
    if (!readCount(in, length, 1)) return false;
    // An empty text reads no separator; the blank after "0" stays, and the next word reader skips
    // it.
    if (length == 0) return true;
    // Consumes the one character after the length, which readWord left in the stream; it is not
    // checked to be a blank.
    if (in.get() == EOF) return SceneTokens::fail(in, "scene file ends inside a text.");
    // Read in bounded pieces so that a length the stream cannot back allocates nothing large.
    std::string chars;
    char piece[4096];
    while (static_cast<int>(chars.size()) < length) {
        // For example, a length of 10000 is read as 4096, 4096 and 1808 characters.
        const int want = std::min<int>(sizeof piece, length - static_cast<int>(chars.size()));
        in.read(piece, want);
        chars.append(piece, static_cast<std::size_t>(in.gcount()));
        if (in.gcount() != want) return SceneTokens::fail(in, "scene file ends inside a text.");
    }
    // A NUL would cut the String built from c_str below, so such a text is refused instead of
    // truncated.
    if (chars.find('\0') != std::string::npos)
        return SceneTokens::fail(in, "a text in the scene file holds a NUL character.");
    text = String(chars.c_str());
    return true;
}

bool PlugText::readCount(std::istream& in, int& count, int minBytesPerItem)
{
    count = 0;
    if (!in.good()) return SceneTokens::fail(in, "scene file ends early.");
    if (!readInt(in, count)) return false;
    if (count < 0) {
        count = 0;
        return SceneTokens::fail(in, "negative count in scene file.");
    }
    // When remaining reports a negative amount, no bound applies.
    const long long left = SceneTokens::remaining(in);
    // The product is taken in long long, so a huge count cannot overflow: 1000 items at 3
    // characters each need 3000, which fails when 2000 remain.
    if (left >= 0 && static_cast<long long>(count) * minBytesPerItem > left) {
        count = 0;
        return SceneTokens::fail(in, "count larger than the rest of the scene file.");
    }
    return true;
}
