#include "scene/PlugLimits.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"

#include <cmath>
#include <iostream>
#include <locale>
#include <map>
#include <sstream>
#include <utility>

namespace {

// The last line reported for each node and key. A node is known by its serial number, which
// no later node takes over as it may take over the address. Nodes come and go, so the memory is
// dropped now and then: at worst a line is repeated once.
using ReportKey = std::pair<unsigned long long, std::string>;
std::map<ReportKey, std::string>& reported() {
    static std::map<ReportKey, std::string> lines;
    return lines;
}
constexpr std::size_t ReportMemory = 4096;

ReportKey placeOf(const DagNode* node, const char* key) { return ReportKey(node ? node->serial() : 0, std::string(key)); }

template <class T>
std::string text(T value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// The plug a value comes from through its connections; a chain that does not end (it cannot be
// made, but a damaged file might try) stops somewhere along it.
const Plug* holderOf(const Plug* plug) {
    constexpr int MostLinks = 1024;
    for (int link = 0; link < MostLinks && plug->input() != nullptr; ++link) plug = plug->input();
    return plug;
}

// The plug's name as a path below its node ("g.z" for an element of "g").
std::string nameOf(const Plug* plug) {
    std::string name = plug->name().c_str();
    for (const Plug* up = plug->parent(); up != nullptr; up = up->parent())
        name = std::string(up->name().c_str()) + "." + name;
    return name;
}

void reportOnce(const char* kind, const DagNode* node, const char* key, const std::string& line) {
    auto& lines = reported();
    const ReportKey place = placeOf(node, key);
    const auto found = lines.find(place);
    if (found != lines.end() && found->second == line) return;
    if (lines.size() >= ReportMemory) lines.clear();
    lines[place] = line;
    std::cerr << kind << (node ? node->path().c_str() : "") << line << std::endl;
}

}  // namespace

void PlugLimits::warnOnce(const DagNode* node, const char* key, const std::string& line) {
    reportOnce("Warning: ", node, key, line);
}

void PlugLimits::errorOnce(const DagNode* node, const char* key, const std::string& line) {
    reportOnce("Error: ", node, key, line);
}

void PlugLimits::forget(const DagNode* node, const char* key) {
    reported().erase(placeOf(node, key));
}

void PlugLimits::warnOnceAnEpisode(const DagNode* node, const char* key, const std::string& line) {
    if (reported().count(placeOf(node, key)) == 0) reportOnce("Warning: ", node, key, line);
}

bool PlugLimits::outOnceAnEpisode(const DagNode* node, const char* plug, double value, bool out,
                                  const char* consequence) {
    if (!out) {
        forget(node, plug);
        return false;
    }
    warnOnceAnEpisode(node, plug, std::string(".") + plug + " is " + text(value) + "; " + consequence);
    return true;
}

std::string PlugLimits::settingName(const Plug* plug) {
    const Plug* holder = holderOf(plug);
    const DagNode* node = holder->node();
    return std::string(node ? node->path().c_str() : "") + "." + nameOf(holder);
}

std::string PlugLimits::number(double value) { return text(value); }

int PlugLimits::clamp(const DagNode* node, const char* plug, int value, int lo, int hi) {
    const int used = value < lo ? lo : value > hi ? hi : value;
    if (used != value)
        warnOnce(node, plug, std::string(".") + plug + " is " + text(value) + "; " + text(used) + " is used.");
    return used;
}

double PlugLimits::clamp(const DagNode* node, const char* plug, double value, double lo, double hi) {
    const double used = !(value >= lo) ? lo : value > hi ? hi : value;
    if (!(used == value))
        warnOnce(node, plug, std::string(".") + plug + " is " + text(value) + "; " + text(used) + " is used.");
    return used;
}

bool PlugLimits::finite(const DagNode* node, const char* plug, double value, const char* consequence) {
    if (std::isfinite(value)) return true;
    warnOnce(node, plug, std::string(".") + plug + " is " + text(value) + "; " + consequence);
    return false;
}

bool PlugLimits::finite(const Plug* plug, double value, const char* consequence) {
    if (std::isfinite(value)) return true;
    warnOfSetting(plug, value, consequence);
    return false;
}

void PlugLimits::warnOfSetting(const Plug* plug, double value, const char* consequence) {
    const Plug* holder = holderOf(plug);
    const std::string name = nameOf(holder);
    // Each consequence is said once: those of different kinds of node do not take turns.
    const std::string key = name + " " + consequence;
    warnOnce(holder->node(), key.c_str(), "." + name + " is " + text(value) + "; " + consequence);
}
