#include "scene/PlugLimits.h"

#include "graph/DagNode.h"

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
