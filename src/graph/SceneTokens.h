#pragma once

#include <iosfwd>

class String;

// The lexical level of scene files. readToken skips blanks, line feeds and tabs; "[", "]",
// "{", "}" and "," are tokens of one character; any other token runs to the next blank, line
// feed, tab, NUL or one of those characters (which is put back). At the end of the input or
// after any failed read the token is empty. A token longer than maxTokenLength fails the
// stream with an "Error: " line rather than growing without bound.
std::istream& readToken(std::istream& in, String& token);

namespace SceneTokens {

constexpr int maxTokenLength = 4096;

// Reads a signed decimal integer into value; on failure value is 0 and the stream is failed.
bool readInt(std::istream& in, int& value);
// Ids are addresses of the saving process: 64-bit.
bool readId(std::istream& in, long long& value);
// A count or a length that sizes storage: fails (with an "Error: " line naming what) when it
// cannot be read, is negative, above limit, or above what the rest of the stream could hold at
// minBytesPerItem characters per item. value is 0 after a failure.
bool readCount(std::istream& in, int& value, int limit, int minBytesPerItem, const char* what);
// The checks of readCount on a count already read (a negative one included).
bool checkCount(std::istream& in, int& value, int limit, int minBytesPerItem, const char* what);

// Reports a damaged scene file: writes "Error: " + message to the error stream unless this
// stream already reported one (so a reader that fails deep down is reported once), then fails
// the stream so every later read stops. Always returns false.
bool fail(std::istream& in, const char* message);
// Whether fail() already wrote a message for this stream.
bool failureReported(std::istream& in);
// Characters left in the stream when it can tell (a file or a string); -1 when unknown.
long long remaining(std::istream& in);

}  // namespace SceneTokens
