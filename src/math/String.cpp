/*
 * Manages one owned heap array per String. Constructors and copy assignment copy the text into a
 * fresh array of length + 1, while moves hand the pointer over and null the source. Reads go
 * through c_str, so a null buffer acts as "" everywhere.
 */
#include "math/String.h"

#include <cstring>
#include <ostream>

namespace {

char* copyText(const char* text, std::size_t length) {
    char* buf = new char[length + 1];
    std::memcpy(buf, text, length);
    buf[length] = '\0';
    return buf;
}

}  // namespace

String::String(const char* text) : buf_(text ? copyText(text, std::strlen(text)) : nullptr) {}

String::String(const String& other)
    : buf_(other.buf_ ? copyText(other.buf_, std::strlen(other.buf_)) : nullptr) {}

String::~String() {
    delete[] buf_;
    buf_ = nullptr;
}

// The copy is made before the old buffer is freed, so a failed allocation leaves this String as it
// was. Copying from a null String gives a buffer holding "".
String& String::operator=(const String& other) {
    if (this == &other) return *this;
    const char* text = other.c_str();
    char* fresh = copyText(text, std::strlen(text));
    delete[] buf_;
    buf_ = fresh;
    return *this;
}

String& String::operator=(String&& other) noexcept {
    if (this == &other) return *this;
    if (!other.buf_) return *this = static_cast<const String&>(other);  // "" with a buffer
    delete[] buf_;
    buf_ = other.buf_;
    other.buf_ = nullptr;
    return *this;
}

int String::length() const { return buf_ ? int(std::strlen(buf_)) : 0; }

bool String::operator==(const char* text) const {
    const char* a = c_str();
    // Stops at the first differing byte or at the terminator both texts share.
    for (;; ++a, ++text) {
        if (*a != *text) return false;
        if (*a == '\0') return true;
    }
}

bool String::operator<(const String& other) const {
    const char* a = c_str();
    const char* b = other.c_str();
    const std::size_t la = std::strlen(a);
    const std::size_t lb = std::strlen(b);
    const std::size_t n = la < lb ? la : lb;
    for (std::size_t i = 0; i < n; ++i) {
        // Bytes above 127 count as negative, so 0xE9 (-23) sorts before 'a' (97).
        const signed char ca = static_cast<signed char>(a[i]);
        const signed char cb = static_cast<signed char>(b[i]);
        if (ca != cb) return ca < cb;
    }
    // When all shared bytes are equal, the shorter text comes first: "ab" < "abc".
    return la < lb;
}

String String::operator+(const String& other) const {
    const char* a = c_str();
    const char* b = other.c_str();
    const std::size_t la = std::strlen(a);
    const std::size_t lb = std::strlen(b);
    String result;
    result.buf_ = new char[la + lb + 1];
    std::memcpy(result.buf_, a, la);
    std::memcpy(result.buf_ + la, b, lb);
    result.buf_[la + lb] = '\0';
    return result;
}

std::ostream& operator<<(std::ostream& os, const String& s) { return os << s.c_str(); }
