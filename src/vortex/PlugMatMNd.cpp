#include "vortex/PlugMatMNd.h"

// Names the matrix plug type and makes new plugs with their storage allocated.
const String& PlugMatMNd::staticTypeName() {
    static const String name("PlugMatMNd");
    return name;
}

Plug* PlugMatMNd::create(DataBlock* block) {
    PlugMatMNd* plug = new PlugMatMNd(block);
    plug->allocData();
    return plug;
}
