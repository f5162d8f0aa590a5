/*
 * Implements the vortex-list plug, whose value lives in value_ as allocated by create. Every
 * method copes with that storage being absent. Writing and reading agree on a count followed by
 * seven numbers per vortex, so a written list reads back with the same positions, axes and radii.
 */
#include "sources/PlugNoiseVortices.h"

#include "graph/PlugText.h"

#include <istream>
#include <ostream>

const String& PlugNoiseVortices::staticTypeName() {
    static const String name("NoiseVortices");
    return name;
}

Plug* PlugNoiseVortices::create(DataBlock* block) {
    PlugNoiseVortices* plug = new PlugNoiseVortices(block);
    plug->allocData();
    return plug;
}

const PlugNoiseVortices::Vortices* PlugNoiseVortices::vortices() const {
    return static_cast<const Vortices*>(value_);
}

void PlugNoiseVortices::writeValue(std::ostream& out) const {
    const Vortices* list = vortices();
    // With no storage the plug writes count 0, and that reads back as an empty append.
    PlugText::writeInteger(out, list ? static_cast<long long>(list->size()) : 0);
    out << ' ';
    if (!list) return;
    for (const NoiseVortex& v : *list) {
        const double numbers[7] = {v.pos.x, v.pos.y, v.pos.z, v.axis.x, v.axis.y, v.axis.z, v.radius};
        for (double e : numbers) {
            PlugText::writeNumber(out, e);
            out << ' ';
        }
    }
}

bool PlugNoiseVortices::readValue(std::istream& in) {
    int count = 0;
    // A bad count or a short record returns false, and any vortices read before it stay appended.
    if (!PlugText::readInt(in, count)) return false;
    Vortices* list = static_cast<Vortices*>(value_);
    // A negative count reads no records and still succeeds.
    for (int i = 0; i < count; ++i) {
        double n[7];
        if (!PlugText::readNumbers(in, n, 7)) return false;
        NoiseVortex v;
        v.pos = Pnt3d(n[0], n[1], n[2]);
        v.axis = Vec3d(n[3], n[4], n[5]);
        v.radius = n[6];
        // Without storage the numbers are still consumed, which keeps the stream in step.
        if (list) list->push_back(v);
    }
    return true;
}

void PlugNoiseVortices::appendSites(std::vector<Pnt3d>& sites) const {
    // One site per vortex, in list order.
    if (const Vortices* list = vortices())
        for (const NoiseVortex& v : *list) sites.push_back(v.pos);
}
