/*
 * Gives the Int plug its type name and a factory that allocates storage for each new plug.
 */
#include "graph/PlugInt.h"

const String& PlugInt::staticTypeName()
{
    static const String name("Int");
    return name;
}

Plug* PlugInt::create(DataBlock* block)
{
    // The plug is built first and its storage allocated after, so a caller never gets a plug
    // without storage.
    PlugInt* plug = new PlugInt(block);
    plug->allocData();
    return plug;
}
