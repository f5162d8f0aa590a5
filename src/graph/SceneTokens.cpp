/*
 * Reads scene-file tokens straight from the stream buffer, and reads integers and ids with the
 * stream's own extraction. Counts are checked against a limit and against the characters left.
 * Each failure sets failbit, but prints its "Error: " line only once per stream, tracked in an
 * iword slot. The end position that remaining finds is cached in a second slot.
 */
#include "graph/SceneTokens.h"

#include "math/String.h"

#include <iostream>
#include <string>

namespace {

bool isBlank(int c) { return c == ' ' || c == '\n' || c == '\t'; }
bool isPunctuation(int c) { return c == '[' || c == ']' || c == '{' || c == '}' || c == ','; }

// Slots in the stream's own storage: whether a failure was reported, and where it ends (+1).
int reportedSlot()
{
    // xalloc runs once per slot, so every stream uses the same index; iword slots start at 0,
    // which here means nothing reported.
    static const int slot = std::ios_base::xalloc();
    return slot;
}

int endSlot()
{
    static const int slot = std::ios_base::xalloc();
    return slot;
}

}  // namespace

std::istream& readToken(std::istream& in, String& token)
{
    char text[SceneTokens::maxTokenLength + 1];
    int length = 0;
    text[0] = '\0';
    if (in.good()) {
        std::streambuf* buf = in.rdbuf();
        // sgetc peeks without consuming, so the character that ends a token stays in the buffer
        // for the next read.
        int c = buf->sgetc();
        while (c != EOF && isBlank(c))
            c = buf->snextc();
        if (c == EOF) {
            in.setstate(std::ios::eofbit);
        } else if (isPunctuation(c)) {
            text[length++] = static_cast<char>(c);
            buf->sbumpc();
        } else {
            while (c != EOF && c != '\0' && !isBlank(c) && !isPunctuation(c)) {
                // A token that reaches maxTokenLength fails the stream and comes back empty; the
                // characters already taken are dropped.
                if (length == SceneTokens::maxTokenLength) {
                    SceneTokens::fail(in, "token too long in scene file.");
                    length = 0;
                    break;
                }
                text[length++] = static_cast<char>(c);
                c = buf->snextc();
            }
            if (c == EOF)
                in.setstate(std::ios::eofbit);
        }
        text[length] = '\0';
    }
    token = String(text);
    return in;
}

namespace SceneTokens {

bool readInt(std::istream& in, int& value)
{
    if (!(in >> value)) {
        value = 0;
        return false;
    }
    return true;
}

bool readId(std::istream& in, long long& value)
{
    if (!(in >> value)) {
        value = 0;
        return false;
    }
    return true;
}

bool readCount(std::istream& in, int& value, int limit, int minBytesPerItem, const char* what)
{
    if (!readInt(in, value)) {
        value = 0;
        return fail(in, (std::string("cannot read the ") + what + " in scene file.").c_str());
    }
    return checkCount(in, value, limit, minBytesPerItem, what);
}

bool checkCount(std::istream& in, int& value, int limit, int minBytesPerItem, const char* what)
{
    if (value < 0) {
        value = 0;
        return fail(in, (std::string("negative ") + what + " in scene file.").c_str());
    }
    if (value > limit) {
        value = 0;
        return fail(in, (std::string(what) + " too large in scene file.").c_str());
    }
    const long long left = remaining(in);
    // The product is taken in long long so a large count cannot overflow int; e.g. 1000 items of
    // at least 4 characters with 3000 left fail.
    if (left >= 0 && static_cast<long long>(value) * minBytesPerItem > left) {
        value = 0;
        return fail(in, (std::string(what) + " larger than the rest of the scene file.").c_str());
    }
    return true;
}

bool fail(std::istream& in, const char* message)
{
    long& reported = in.iword(reportedSlot());
    if (!reported) {
        std::cerr << "Error: " << message << std::endl;
        reported = 1;
    }
    in.setstate(std::ios::failbit);
    return false;
}

bool failureReported(std::istream& in)
{
    return in.iword(reportedSlot()) != 0;
}

long long remaining(std::istream& in)
{
    // After end of file nothing is left, and the buffer is not consulted.
    if (in.eof())
        return 0;
    std::streambuf* buf = in.rdbuf();
    if (!buf)
        return -1;
    const std::streampos here = buf->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1))
        return -1;
    long& end = in.iword(endSlot());
    // 0 means the end was not looked up yet, so the stored value is the end plus 1, and the seek
    // to the end is undone at once; e.g. end 100 is stored as 101, and at position 40 this gives
    // 60 left.
    if (end == 0) {
        const std::streampos last = buf->pubseekoff(0, std::ios::end, std::ios::in);
        buf->pubseekpos(here, std::ios::in);
        if (last == std::streampos(-1))
            return -1;
        end = static_cast<long>(last) + 1;
    }
    return static_cast<long long>(end - 1) - static_cast<long long>(here);
}

}  // namespace SceneTokens
