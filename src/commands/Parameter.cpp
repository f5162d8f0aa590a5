/*
 * Shared groundwork for parameters: tokenize splits the argument text, findFlag finds the
 * parameter's flag among the tokens, and readTriple or a subclass reads the value after it. The
 * base getters answer zero values for the types a subclass does not hold.
 */
#include "commands/Parameter.h"

#include "commands/CommandNumber.h"

Parameter::Parameter(const String& name, bool hasDefault) : name_(name), hasDefault_(hasDefault) {}

Parameter::~Parameter() = default;

bool Parameter::getSignal() const { return false; }

int Parameter::getInt() const { return 0; }

String Parameter::getString() const { return String(""); }

const Pnt3d& Parameter::getPnt3d() const {
    // A static zero keeps the returned reference valid after the call.
    static const Pnt3d zero(0.0, 0.0, 0.0);
    return zero;
}

const Vec3d& Parameter::getVec3d() const {
    static const Vec3d zero(0.0, 0.0, 0.0);
    return zero;
}

Parameter::Tokens Parameter::tokenize(const String& args) {
    Tokens tokens;
    const char* p = args.c_str();
    while (*p == ' ') ++p;
    // Tabs do not separate words, so "-a\t1" is one word; "-a  1 2\n-b" gives -a, 1 and 2.
    while (*p != '\0' && *p != '\n') {
        const char* start = p;
        while (*p != '\0' && *p != '\n' && *p != ' ') ++p;
        tokens.emplace_back(start, p);
        while (*p == ' ') ++p;
    }
    return tokens;
}

int Parameter::findFlag(const Tokens& tokens) const {
    const std::string flag = std::string("-") + name_.c_str();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == flag) return static_cast<int>(i);
    }
    return -1;
}

void Parameter::reportMissing(String& message) const {
    message = String("Parameter \"") + name_ + "\" needs to be specified";
}

bool Parameter::readTriple(const Tokens& tokens, int flag, double (&xyz)[3]) {
    const std::size_t first = static_cast<std::size_t>(flag) + 1;
    // With the flag last of three tokens, first is 3 and 3 + 3 > 3 fails; a rejected number may
    // leave earlier coordinates already written.
    if (first + 3 > tokens.size()) return false;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string& token = tokens[first + k];
        if (!CommandNumber::isPointNumber(token)) return false;
        xyz[k] = CommandNumber::toDouble(token.c_str());
    }
    return true;
}
