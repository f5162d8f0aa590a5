#pragma once

// The OpenGL the viewport draws with, chosen before the application object is made: a
// compatibility context (immediate mode, display lists, selection picking), shared between the
// viewport and the renderer so that they share textures.
class ViewportFormat {
public:
    static void install();
};
