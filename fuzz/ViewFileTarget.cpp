/*
 * Parses a fuzzed view file into a trackball, computes its matrices and angle-axis, then checks
 * that the saved text parses back and formats the same, aborting otherwise.
 */
#include "ViewFileTarget.h"

#include "ui/GLViewState.h"
#include "ui/Trackball.h"
#include "ui/ViewFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int ViewFileTarget::run(const std::uint8_t* data, std::size_t size) {
    if (size > ViewFile::maximumSize) return -1;  // the loader refuses it before parsing
    const std::string text(reinterpret_cast<const char*>(data), size);
    GLViewState state;
    Trackball view(&state);
    std::string error;
    if (!ViewFile::parse(text, view, error)) return 0;
    // Their results are thrown away; the calls only run on the parsed values.
    view.updateAspect();
    view.perspectiveMatrix();
    view.viewMatrix();
    double degrees = 0.0;
    Vec3d axis;
    view.orientationAngleAxis(degrees, axis);

    const std::string saved = ViewFile::format(view);
    Trackball again(&state);
    // The comparison is on formatted text, so the saved text must reproduce itself after one
    // parse.
    if (!ViewFile::parse(saved, again, error) || ViewFile::format(again) != saved) {
        std::fprintf(stderr, "A view that was accepted is refused once saved (%s): %s\n", error.c_str(), saved.c_str());
        std::abort();
    }
    return 0;
}
