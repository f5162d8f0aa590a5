#include "commands/CommandNumber.h"

#include <cctype>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

// One C locale object for the whole run; strtod_l reads with it whatever LC_NUMERIC says.
locale_t cNumericLocale() {
    // Created on the first call and never freed. The "C" locale always reads '.' as the decimal
    // point.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Appends one decimal digit to a non-negative magnitude; false when it would pass the limit.
bool appendDigit(long long& magnitude, char digit, long long limit) {
    // Between calls magnitude is never above limit, which is at most 2147483648, so magnitude * 10
    // + 9 cannot overflow long long before the check.
    magnitude = magnitude * 10 + (digit - '0');
    return magnitude <= limit;
}

}  // namespace

bool CommandNumber::isPointNumber(const std::string& token) {
    std::size_t i = 0;
    const std::size_t n = token.size();
    if (i < n && token[i] == '-') ++i;
    while (i < n && isDigit(token[i])) ++i;
    // An empty token ends here and counts as a number.
    if (i == n) return true;
    if (token[i] != '.') return false;
    ++i;
    while (i < n && isDigit(token[i])) ++i;
    if (i == n) return true;
    if (token[i] != 'e' && token[i] != 'E') return false;
    ++i;
    if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
    const std::size_t firstExponentDigit = i;
    while (i < n && isDigit(token[i])) ++i;
    // At least one exponent digit is needed: "1.5e" and "1.5e+" fail, and "1.5e3" passes.
    return i == n && i > firstExponentDigit;
}

double CommandNumber::toDouble(const char* text) {
    return strtod_l(text, nullptr, cNumericLocale());
}

bool CommandNumber::digitsToInt(const std::string& token, int& value) {
    if (token.empty()) return false;
    long long magnitude = 0;
    for (char c : token) {
        if (!isDigit(c)) return false;
        if (!appendDigit(magnitude, c, INT_MAX)) return false;
    }
    value = static_cast<int>(magnitude);
    return true;
}

bool CommandNumber::leadingInt(const char* text, int& value) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    // A minus sign allows one more: "-2147483648" gives a magnitude of 2147483648, equal to the
    // limit, and negates to INT_MIN, while "2147483648" fails at its last digit.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    for (; isDigit(*p); ++p) {
        if (!appendDigit(magnitude, *p, limit)) return false;
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}
