#pragma once

#include "graph/ValuePlug.h"

#include <list>

class DagNode;

// Node-specific plug "NodeList" (type id 73): an ordered list of nodes it does not own. It has
// no text form: a loaded one starts empty and its node's computation refills it.
class PlugNodeList : public ValuePlug<std::list<DagNode*>> {
public:
    static constexpr int id = 73;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugNodeList(DataBlock* block) : ValuePlug(block) {}

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void writeValue(std::ostream&) const override {}
    bool readValue(std::istream&) override { return true; }
};
