/*
 * Splits command text at its first dot into a node part and an attribute part.
 */
#include "commands/AttributePath.h"

#include <cstring>
#include <string>

AttributePath::AttributePath(const String& text) {
    const char* all = text.c_str();
    const char* dot = std::strchr(all, '.');
    if (dot == nullptr) {
        node_ = String(all);
        attribute_ = String("");
        return;
    }
    // For "a.b.c" the node part is "a" and the attribute part is "b.c".
    node_ = String(std::string(all, dot).c_str());
    attribute_ = String(dot + 1);
}
