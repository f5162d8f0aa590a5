/*
 * Fuzzes a particle list plug's text value: an accepted list is written, read into a second plug
 * and must write the same text again, or the process aborts.
 */
#include "ParticleListTarget.h"

#include "commands/MemoryInput.h"
#include "smoke/PlugSmokeParticles.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Turns the plug's value into a string, so that the two plugs are compared by their written text.
std::string textOf(const Plug& plug) {
    std::ostringstream out;
    plug.writeValue(out);
    return out.str();
}

}  // namespace

int ParticleListTarget::run(const std::uint8_t* data, std::size_t size) {
    MemoryInput in(reinterpret_cast<const char*>(data), size);
    const std::unique_ptr<Plug> list(PlugSmokeParticles::create(nullptr));
    if (!list->readValue(in)) return 0;
    const std::string written = textOf(*list);
    const std::unique_ptr<Plug> again(PlugSmokeParticles::create(nullptr));
    MemoryInput back(written.data(), written.size());
    if (!again->readValue(back) || textOf(*again) != written) {
        std::fprintf(stderr, "A particle list that was read is not read back the same once written\n");
        std::abort();
    }
    return 0;
}
