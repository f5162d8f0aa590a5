/*
 * Gives the New-menu smoke emitter its target, its emission by mode and its glyph. Mode 0 emits
 * the lattice and draws an icosahedron, mode 1 emits a circle and draws a torus, and any other
 * mode emits and draws nothing.
 */
#include "smoke/NSmokeGenerator.h"

#include "graph/Plug.h"
#include "math/Angles.h"
#include "smoke/SmokeGlyphs.h"

const String& NSmokeGenerator::staticTypeName() {
    static const String name("SmokeGenerator");
    return name;
}

DagNode* NSmokeGenerator::create() { return new NSmokeGenerator(); }

std::uint32_t& NSmokeGenerator::ringPhaseState() {
    static std::uint32_t state = 0;
    return state;
}

SmokeEmitter::Defaults NSmokeGenerator::defaults() const { return Defaults{SmokeLook(), ":SmokeParticles0", true}; }

SmokeEmission::Target NSmokeGenerator::target() {
    SmokeEmission::Target target;
    target.list = listOf(findNodeByPath(":SmokeParticles0"));
    askField(findNodeByPath(":VortexSet0"), target);
    return target;
}

void NSmokeGenerator::emit(long long events, long long spaceRes) {
    const int mode = plugs()->mode->getInt();
    if (mode == 0)
        emitGrid(events, spaceRes);
    else if (mode == 1)
        emitRing(events, spaceRes);
}

// Only the circle pattern draws from the shared phase: an emitter in another mode leaves it to
// those that do.
void NSmokeGenerator::restartPattern() {
    if (plugs()->mode->getInt() == 1) ringPhaseState() = 0;
}

void NSmokeGenerator::emitRing(long long events, long long spaceRes) {
    const ClockReading clock = readClock();
    std::uint32_t& state = ringPhaseState();
    // A linear congruential step on the state shared by all mode-1 emitters. Bits 16 to 30 then
    // scale the phase into [0, 2 pi]: 0 gives 0, 32767 gives TwoPi.
    state = state * 1103515245u + 12345u;
    const double phase = TwoPi * double((state >> 16) & 0x7fffu) / 32767.0;
    // The phase advances before this check, so a call with no events still moves the shared
    // sequence on for the next emitter.
    if (events <= 0 || spaceRes <= 0) return;
    SmokeEmission step = emission(clock);
    step.circle(events, spaceRes, phase);
    reportShortfall(step);
}

void NSmokeGenerator::drawGlyph() {
    const int shape = plugs()->mode->getInt();
    if (shape == 0)
        SmokeGlyphs::drawIcosahedron();
    else if (shape == 1)
        SmokeGlyphs::drawTorus(32, 16);
}
