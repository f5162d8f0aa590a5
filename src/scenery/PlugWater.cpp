/*
 * Makes, writes and reads the water plug: creating a plug allocates its storage, and reading
 * allocates it when it is missing and then always reports success.
 */
#include "scenery/PlugWater.h"

#include <istream>
#include <ostream>

const String& PlugWater::staticTypeName() {
    static const String name("PlugWater");
    return name;
}

Plug* PlugWater::create(DataBlock* block) {
    PlugWater* plug = new PlugWater(block);
    plug->allocData();
    return plug;
}

void PlugWater::writeValue(std::ostream& out) const {
    if (hasStorage()) out << value();
}

bool PlugWater::readValue(std::istream& in) {
    if (!hasStorage()) allocData();
    if (hasStorage()) in >> value();
    return true;
}
