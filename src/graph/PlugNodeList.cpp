/*
 * Gives the NodeList plug its type name and a factory that allocates the new plug's storage before
 * returning it.
 */
#include "graph/PlugNodeList.h"

const String& PlugNodeList::staticTypeName()
{
    static const String name("NodeList");
    return name;
}

Plug* PlugNodeList::create(DataBlock* block)
{
    PlugNodeList* plug = new PlugNodeList(block);
    plug->allocData();
    return plug;
}
