#pragma once

#include <iosfwd>

// The system's own text: a heap copy of a NUL-terminated text with value semantics. A null
// buffer and an empty text both read as ""; the byte-wise order makes it a map key.
class String {
public:
    String() : buf_(nullptr) {}
    String(const char* text);  // implicit on purpose: names are written as literals everywhere
    String(const String& other);
    String(String&& other) noexcept : buf_(other.buf_) { other.buf_ = nullptr; }
    virtual ~String();

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;

    // Never null: "" for a null buffer.
    const char* c_str() const { return buf_ ? buf_ : ""; }
    // The buffer itself, null when the String was made from null or default-constructed.
    const char* buffer() const { return buf_; }
    bool isNull() const { return buf_ == nullptr; }
    bool empty() const { return buf_ == nullptr || buf_[0] == '\0'; }
    int length() const;

    // text must not be null.
    bool operator==(const char* text) const;
    bool operator==(const String& other) const { return *this == other.c_str(); }
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator!=(const String& other) const { return !(*this == other); }

    // Byte-wise with signed bytes, a proper prefix first; null and "" are the same key.
    bool operator<(const String& other) const;
    bool operator>(const String& other) const { return other < *this; }
    bool operator<=(const String& other) const { return !(other < *this); }
    bool operator>=(const String& other) const { return !(*this < other); }

    // Always has a buffer, also when both texts are empty.
    String operator+(const String& other) const;
    String& operator+=(const String& other) { return *this = *this + other; }

private:
    char* buf_;
};

inline String operator+(const char* a, const String& b) { return String(a) + b; }
inline bool operator==(const char* a, const String& b) { return b == a; }
inline bool operator!=(const char* a, const String& b) { return !(b == a); }

std::ostream& operator<<(std::ostream& os, const String& s);
