#pragma once

#include "math/Pnt3d.h"

#include <vector>

// What the field cache needs of a plug whose value is a list of records placed in space
// (smoke particles, noise vortices, an obstacle's shed vortices): their positions. Such plug
// types live in later subsystems; they derive from this as well as from their plug base, and
// the vortex set reaches them through it without knowing their records.
class SiteList {
public:
    virtual ~SiteList() = default;
    // Appends the position of every record, in list order.
    virtual void appendSites(std::vector<Pnt3d>& sites) const = 0;

protected:
    SiteList() = default;
    SiteList(const SiteList&) = default;
    SiteList& operator=(const SiteList&) = default;
};
