/*
 * Saves and loads the orbit camera as one line of numbers. values() and assign() move its fifteen
 * fields to and from a flat array in one fixed order. format() writes that array and parse() reads
 * it token by token. parse() fills a copy of the current view and hands it to check() before
 * assign() touches the camera.
 */
#include "ui/ViewFile.h"

#include "commands/RegularFileReader.h"
#include "commands/SafeFileWriter.h"
#include "ui/Trackball.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>

namespace {

// Indexed like Values, so an error names the failing field; the order must match values() and
// assign().
const char* const valueNames[ViewFile::valueCount] = {
    "orientation x", "orientation y", "orientation z", "orientation w", "centre x", "centre y",
    "centre z",      "roll",          "distance",      "zNear",         "zFar",     "scale",
    "extentX",       "extentY",       "pointerRadius"};

// One whole token as a double, in the C numeric conventions; false for anything else,
// including a value out of the double range.
bool readNumber(const std::string& token, double& value) {
    std::istringstream in(token);
    // The classic locale makes "0.5" read the same whatever the global locale's decimal separator
    // is.
    in.imbue(std::locale::classic());
    in >> value;
    // For "1.5x" reading stops after "1.5", so peek sees 'x' and the token is refused.
    return !in.fail() && in.peek() == std::char_traits<char>::eof();
}

}  // namespace

ViewFile::Values ViewFile::values(const Trackball& view)
{
    return {view.orientation.x, view.orientation.y, view.orientation.z, view.orientation.w,
            view.centre.x,      view.centre.y,      view.centre.z,      view.roll,
            view.distance,      view.zNear,         view.zFar,          view.scale,
            view.extentX,       view.extentY,       view.pointerRadius};
}

// Index for index the inverse of values(); a field moved in one must move in both.
void ViewFile::assign(const Values& v, Trackball& view)
{
    view.orientation.x = v[0];
    view.orientation.y = v[1];
    view.orientation.z = v[2];
    view.orientation.w = v[3];
    view.centre = Pnt3d(v[4], v[5], v[6]);
    view.roll = v[7];
    view.distance = v[8];
    view.zNear = v[9];
    view.zFar = v[10];
    view.scale = v[11];
    view.extentX = v[12];
    view.extentY = v[13];
    view.pointerRadius = v[14];
}

std::string ViewFile::format(const Trackball& view)
{
    std::string text;
    const Values v = values(view);
    for (int i = 0; i < valueCount; ++i) {
        if (i > 0) text += ' ';
        char number[64];
        // Without a format or precision, to_chars gives the shortest round-trip form. 64
        // characters is well beyond the longest it writes, such as -1.7976931348623157e+308.
        const std::to_chars_result written = std::to_chars(number, number + sizeof number, v[i]);
        text.append(number, written.ptr);
    }
    return text;
}

bool ViewFile::check(const Values& v, std::string& error)
{
    for (int i = 0; i < valueCount; ++i) {
        if (!std::isfinite(v[i])) {
            error = std::string(valueNames[i]) + " is not a finite number";
            return false;
        }
    }
    if (v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0 && v[3] == 0.0) {
        error = "the orientation is zero";
        return false;
    }
    // zNear 0.1 with zFar 0.1 fails the strict test, as does zNear 0.
    if (!(v[9] > 0.0 && v[9] < v[10])) {
        error = "the clipping distances are not 0 < zNear < zFar";
        return false;
    }
    if (!(v[11] > 0.0 && v[12] > 0.0 && v[13] > 0.0)) {
        error = "scale and extents must be above 0";
        return false;
    }
    return true;
}

bool ViewFile::parse(const std::string& text, Trackball& view, std::string& error)
{
    std::istringstream in(text);
    // A file that ends early sets the fields it holds; the others keep the current view's.
    Values v = values(view);
    std::string token;
    for (int i = 0; i < valueCount; ++i) {
        // Running out of tokens ends the loop early; an empty text changes no field and then only
        // has to pass check().
        if (!(in >> token)) break;
        if (!readNumber(token, v[i])) {
            // Only 40 characters of a bad token go into the message, however long it is.
            error = std::string(valueNames[i]) + " is not a number: " + token.substr(0, 40);
            return false;
        }
    }
    // A sixteenth token of any kind refuses the whole file.
    if (in >> token) {
        error = "text after the " + std::to_string(valueCount) + " numbers";
        return false;
    }
    // check() runs on the copy, so a refused file leaves the camera as it was.
    if (!check(v, error)) return false;
    assign(v, view);
    return true;
}

std::string ViewFile::withExtension(const std::string& name)
{
    return name.find(".vu") == std::string::npos ? name + ".vu" : name;
}

bool ViewFile::save(const std::string& path, const Trackball& view)
{
    std::string error;
    if (SafeFileWriter::write(path, format(view), error)) return true;
    std::cerr << "Error: cannot write view file " << path << ": " << error << std::endl;
    return false;
}

bool ViewFile::load(const std::string& path, Trackball& view)
{
    std::string text;
    const RegularFileReader::Status status = RegularFileReader::read(path, maximumSize, text);
    if (status == RegularFileReader::Status::CannotOpen) return false;
    if (status != RegularFileReader::Status::Read) {
        std::cerr << "Error: " << path << " " << RegularFileReader::reason(status, maximumSize, "view file") << "."
                  << std::endl;
        return false;
    }
    std::string error;
    if (parse(text, view, error)) return true;
    std::cerr << "Error: view file " << path << " refused: " << error << std::endl;
    return false;
}
