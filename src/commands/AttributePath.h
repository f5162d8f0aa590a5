#pragma once

#include "math/String.h"

// A node path followed by a dot and an attribute name, as the commands take it: the node part
// runs up to the first dot (all of the text when there is none), the attribute part is
// everything after that dot (empty when there is none) and may use the element syntax.
class AttributePath {
public:
    explicit AttributePath(const String& text);

    const String& nodePart() const { return node_; }
    const String& attributePart() const { return attribute_; }

private:
    String node_;
    String attribute_;
};
