/*
 * Declares the selection, drawing-mode and draw-signal plugs of drawable nodes, and answers a pull
 * of the signal.
 */
#include "graph/NShape.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"

const String& NShape::staticTypeName()
{
    static const String name("Shape");
    return name;
}

void NShape::init()
{
    DataBlock* block = dataBlock();
    block->addInt(0, -2147483647, 2147483647, "sel", false, true);
    block->addInt(0, 0, 2147483647, "renderIn", false, true);
    block->addSignal("renderOut", false, true);
    // Changing "renderIn" dirties "renderOut", so the next draw pull recomputes it.
    block->affects("renderIn", "renderOut");
}

void NShape::compute(Plug* plug)
{
    if (plug->name() == "renderOut") {
        update("renderIn");
        plug->setSignal();
    }
}
