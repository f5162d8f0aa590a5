#pragma once

#include "smoke/SmokeLook.h"

#include <map>

// The looks of one splat pass by emitter key. A key that names no emitter (its emitter was
// deleted, the particle was read from a scene file, or the scene has no emitter of its kind)
// gets the fallback look, by default that of SmokeLook's defaults.
class LookTable {
public:
    void setFallback(const SmokeLook& look) { fallback_ = look; }
    // A later look under the same key replaces the earlier one.
    void set(int key, const SmokeLook& look) { looks_[key] = look; }
    const SmokeLook& find(int key) const {
        const auto found = looks_.find(key);
        return found == looks_.end() ? fallback_ : found->second;
    }
    bool empty() const { return looks_.empty(); }

private:
    std::map<int, SmokeLook> looks_;
    SmokeLook fallback_;
};
