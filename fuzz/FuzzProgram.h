#pragma once

#include <string>

class MainWindow;

// The editor as it runs, built once per process for the harnesses that need it: the start-up's
// registration, the application object and the main window, shown, with its scene, viewport and
// playback bar. It works in a scratch folder of its own holding the default data files, as the
// editor does in its working directory. Needs a display (Xvfb).
class FuzzProgram {
public:
    // Builds the program on the first call and draws with it once; later calls do nothing. The
    // working directory becomes the scratch folder with the first reset.
    static void start();
    static MainWindow& window();

    // Back to how the program starts: a new default scene, the scratch folder holding the
    // default data files and nothing else.
    static void reset();
    // Two frames as the playback bar plays them, each stepped and then drawn by the viewport.
    static void playFrames();

    // Where the data files are (the repository's data/).
    static std::string dataFolder();

private:
    static void warmUp();
    static void fillScratchFolder();
};
