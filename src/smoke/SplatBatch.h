#pragma once

#include "smoke/LookTable.h"
#include "smoke/SplatBuilder.h"

#include <vector>

// The client-side arrays of a splat pass, four corners per particle in list order, filled in
// one walk of the list and drawn with one call; a particle system keeps its batch from pass to
// pass.
class SplatBatch {
public:
    // Returns what the pass has to report ("!!!", "???").
    SplatBuilder::Diagnostics fill(const SmokeParticleList& particles, const SplatBuilder::Settings& settings,
                                   const LookTable& looks);

    // Draws the quads blended, textured with texture, without writing depth; with separateAlpha
    // (when the driver offers it) the destination alpha accumulates the splats' alpha. Leaves
    // blending on and the texture environment at modulate for whatever is drawn next; restores
    // the lighting state and the shade model.
    void draw(unsigned texture, bool separateAlpha) const;

    std::size_t corners() const { return vertices_.size() / 3; }
    // The splats of the last fill that show: an unborn or dead particle's quad has no alpha.
    std::size_t visibleSplats() const { return visible_; }
    const std::vector<double>& vertices() const { return vertices_; }
    const std::vector<double>& colours() const { return colours_; }

private:
    std::vector<double> vertices_;
    std::vector<double> colours_;
    std::vector<double> texCoords_;
    std::size_t visible_ = 0;
};
