#pragma once

// The GL state that the viewport and the renderer set once per context: clear colour, identity
// matrices, filled and culled polygons, depth test, coloured material and the four lights. Both
// draw the same scene, so a final render looks like the interactive view.
class FixedGLState {
public:
    static void apply();
};
