#pragma once

// A node for the plug tests: its compute counts calls per plug name and runs a function the
// test sets, so a test can tell a pull from a cached read.

#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"

#include <functional>
#include <map>
#include <string>

namespace plugtest {

class TestNode : public DagNode {
public:
    static const int id = 911;
    static const String& staticTypeName()
    {
        static const String n("PlugTestNode");
        return n;
    }

    explicit TestNode(const char* name = "N", DagNode* parent = nullptr) : DagNode(parent)
    {
        setName(String(name));
    }

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override
    {
        ++computed[plug->name().c_str()];
        if (onCompute) onCompute(plug);
    }

    DataBlock& block() { return *dataBlock(); }
    int computeCount(const char* plug) { return computed[plug]; }

    std::map<std::string, int> computed;
    std::function<void(Plug*)> onCompute;
};

}  // namespace plugtest
