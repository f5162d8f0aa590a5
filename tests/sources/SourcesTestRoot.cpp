#include "SourcesTestRoot.h"

#include "commands/Command.h"
#include "commands/CommandRegistration.h"
#include "graph/Plug.h"
#include "graph/PlugBBox3d.h"
#include "graph/PlugNodeList.h"
#include "scene/SceneRegistration.h"
#include "sources/SourcesRegistration.h"
#include "vortex/VortexRegistration.h"

const String& SourcesTestRoot::typeName() const {
    static const String name("SourcesTestRoot");
    return name;
}

void SourcesTestRoot::registerTypes() {
    static const bool done = [] {
        // Other fixtures of this program may have registered some of them already.
        if (Command::idRegistry().find(String("new")) == Command::idRegistry().end())
            CommandRegistration::registerAll();
        if (DagNode::typeIdOf("Clock") == 0) SceneRegistration::registerAll();
        if (DagNode::typeIdOf("VortexSet") == 0) VortexRegistration::registerAll();
        if (DagNode::typeIdOf("Wind") == 0) SourcesRegistration::registerAll();
        DagNode::registerNode(id, String("SourcesTestRoot"), create);
        // Plug types of the graph that the start-up registers, needed to read scenes back.
        if (!Plug::creatorFor("PlugBBox3d")) Plug::registerType(PlugBBox3d::staticTypeName(), PlugBBox3d::create);
        if (!Plug::creatorFor("NodeList")) Plug::registerType(PlugNodeList::staticTypeName(), PlugNodeList::create);
        return true;
    }();
    (void)done;
}
