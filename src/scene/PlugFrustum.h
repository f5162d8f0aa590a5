#pragma once

#include "graph/ValuePlug.h"
#include "scene/Frustum.h"

// A camera's view frustum: six planes, 24 numbers. Written to scene files as the 24 numbers,
// plane by plane (left, right, bottom, top, near, far), each followed by one blank.
class PlugFrustum : public ValuePlug<Frustum> {
public:
    static const int id = 67;
    static const String& staticTypeName();  // "PlugFrustum"
    static Plug* create(DataBlock* block);

    using ValuePlug<Frustum>::ValuePlug;

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void writeValue(std::ostream& out) const override;
    bool readValue(std::istream& in) override;
};
