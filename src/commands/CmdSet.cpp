#include "commands/CmdSet.h"

#include "commands/AttributePath.h"
#include "commands/CommandNumber.h"
#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugDouble.h"
#include "graph/PlugInt.h"

#include <iostream>

const String& CmdSet::staticTypeName() {
    static const String name("set");
    return name;
}

Command* CmdSet::create() { return new CmdSet(); }

CmdSet::~CmdSet() = default;

int CmdSet::typeId() const { return id; }

const String& CmdSet::typeName() const { return staticTypeName(); }

CmdSet::CmdSet() {
    addStringParameter("path", 0);
    addStringParameter("value", 0);
}

namespace {

// A component is written into its compound's value as it is now: a compound still to be computed
// (a curve's handle that no read has derived yet) would otherwise compute over the written
// component at its next read. The read is the one any display of the attribute makes.
void bringCompoundUpToDate(Plug* plug) {
    if (plug->parent() == nullptr) return;
    if (plug->typeId() == PlugInt::id)
        (void)plug->getInt();
    else if (plug->typeId() == PlugDouble::id)
        (void)plug->getDouble();
}

}  // namespace

DagNode* CmdSet::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    const AttributePath path(stringParameter("path"));
    DagNode* node = DagNode::findNodeByPath(path.nodePart());
    if (node == nullptr) {
        std::cerr << "Error: node " << path.nodePart() << " does not exists" << std::endl;
        return nullptr;
    }
    // A refused line takes back the element plugs its lookup made: it changes nothing.
    Plug* made = nullptr;
    Plug* plug = node->dataBlock()->plug(std::string_view(path.attributePart().c_str()), made);
    if (plug == nullptr) {
        DataBlock::withdrawMade(made);
        std::cerr << "Error: " << path.attributePart() << " unknown data attribute" << std::endl;
        return nullptr;
    }
    const String value = stringParameter("value");
    bringCompoundUpToDate(plug);
    if (plug->typeId() == PlugInt::id) {
        int number = 0;
        if (!CommandNumber::leadingInt(value.c_str(), number)) {
            DataBlock::withdrawMade(made);
            std::cerr << "Error: " << value << " does not fit an Int." << std::endl;
            return nullptr;
        }
        plug->setInt(number);
    } else if (plug->typeId() == PlugDouble::id) {
        plug->setDouble(CommandNumber::toDouble(value.c_str()));
    } else {
        DataBlock::withdrawMade(made);
        std::cerr << "Error: data type cannot be set." << std::endl;
    }
    return nullptr;
}
