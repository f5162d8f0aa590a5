#include "graph/PlugSignal.h"

const String& PlugSignal::staticTypeName()
{
    static const String name("Signal");
    return name;
}

Plug* PlugSignal::create(DataBlock* block)
{
    return new PlugSignal(block);
}

void** PlugSignal::dataRef()
{
    static void* shared = nullptr;
    shared = nullptr;  // nothing may ever be stored through it
    return &shared;
}
