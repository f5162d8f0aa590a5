#pragma once

#include <array>
#include <string>

class Trackball;

// A saved viewport camera: one line of fifteen numbers, the orbit camera's orientation x, y, z,
// w, centre x, y, z, roll, distance, zNear, zFar, scale, extentX, extentY and pointerRadius,
// with one blank between every two and no line end. Scene files do not hold the view.
//
// Reading takes the numbers in that order; a file that ends early sets the fields it holds and
// keeps the others. A damaged file, or one that would leave a view that could not make a
// picture (a number that is not finite, a clipping range that is empty or starts at or behind
// the eye, an empty window scale, a zero orientation), is refused as a whole and the orbit
// camera keeps its view.
class ViewFile {
public:
    static const int valueCount = 15;
    using Values = std::array<double, valueCount>;

    static Values values(const Trackball& view);
    static void assign(const Values& values, Trackball& view);

    // Each number in the shortest form that reads back as the same double (0.01, 1e-05,
    // 0.70710678), so a saved view loads as exactly the view that was saved.
    static std::string format(const Trackball& view);
    // False (the view untouched) with a reason in error when text is not a sound view.
    static bool parse(const std::string& text, Trackball& view, std::string& error);

    // The name the view is saved under: ".vu" is appended unless the name holds it anywhere.
    static std::string withExtension(const std::string& name);

    // Written as every file the program saves is (SafeFileWriter); a failure writes an
    // "Error: " line and leaves any old file as it was.
    static bool save(const std::string& path, const Trackball& view);
    // False without a message when the file cannot be opened; false after an "Error: " line
    // when it is not a regular file, is too large for a view or its content is refused.
    static bool load(const std::string& path, Trackball& view);

    // Longest file taken for a view; fifteen numbers written by hand fit many times over.
    static const std::size_t maximumSize = 4096;

private:
    static bool check(const Values& values, std::string& error);
};
