/*
 * Holds the command registry and the shared parameter machinery. execute splits a line into its
 * command word and the rest, maps the word to an id and the id to a creator, builds a fresh
 * command and calls its run on the remaining text. run then uses parseOrReport to let each
 * declared parameter parse that text in name order, and reads the values back through the typed
 * getters. A depth counter makes nested execute calls notify the windows only once.
 */
#include "commands/Command.h"

#include "commands/Parameter.h"
#include "commands/ParameterInt.h"
#include "commands/ParameterPnt3d.h"
#include "commands/ParameterSignal.h"
#include "commands/ParameterString.h"
#include "commands/ParameterVec3d.h"
#include "commands/UserInterface.h"

#include <cstdlib>
#include <iostream>

Command::Command() = default;

Command::~Command() = default;

// Function-local static: it is built on first use, so registrations made during other files'
// static initialisation never find it unconstructed.
std::map<String, int>& Command::idRegistry() {
    static std::map<String, int> registry;
    return registry;
}

std::map<int, Command::Creator>& Command::creatorRegistry() {
    static std::map<int, Creator> registry;
    return registry;
}

std::map<int, String>& Command::nameRegistry() {
    static std::map<int, String> registry;
    return registry;
}

// A repeated name or id overwrites the earlier entry; re-registering an id under a new name leaves
// the old name in idRegistry, still leading to that id.
void Command::registerCommand(int id, const String& name, Creator creator) {
    idRegistry()[name] = id;
    creatorRegistry()[id] = creator;
    nameRegistry()[id] = name;
}

namespace {

// The command word of a line: leading blanks dropped, up to the first blank. Only the blank
// (code 32) separates words; a tab or a line end belongs to the word.
const char* splitCommandWord(const char* line, std::string& word) {
    while (*line == ' ') ++line;
    // Example: "  select -path a" gives the word "select" and returns "-path a"; a line with
    // nothing after the word returns the empty tail.
    const char* end = line;
    while (*end != '\0' && *end != ' ') ++end;
    word.assign(line, end);
    return *end == ' ' ? end + 1 : end;
}

int registeredId(const String& word) {
    const auto& ids = Command::idRegistry();
    const auto found = ids.find(word);
    // Id 0 means "not registered", so a command registered with id 0 can never be run.
    return found == ids.end() ? 0 : found->second;
}

Command::Creator registeredCreator(int id) {
    const auto& creators = Command::creatorRegistry();
    const auto found = creators.find(id);
    return found == creators.end() ? nullptr : found->second;
}

DagNode* executeLine(const String& line) {
    std::string word;
    const String args(splitCommandWord(line.c_str(), word));
    const String name(word.c_str());
    const int id = registeredId(name);
    // An unknown word and a known id without a creator produce the same error.
    const Command::Creator creator = id == 0 ? nullptr : registeredCreator(id);
    if (creator == nullptr) {
        std::cerr << "Error: unknown command " << name << std::endl;
        return nullptr;
    }
    // The command object lives only for this call; unique_ptr deletes it once run returns or
    // throws.
    std::unique_ptr<Command> command(creator());
    return command->run(args);
}

// How many command lines are running, one inside another.
int linesRunning = 0;

}  // namespace

// Lines run inside others (a node that "new" makes runs one for its transform): the windows hear
// of the change once, when the outermost line is done.
DagNode* Command::execute(const String& line) {
    // The counter rises before the line runs, so an execute nested inside run does not notify.
    // Example: an outer line and one nested line take the counter 0 → 1 → 2 → 1 → 0, and
    // sceneChanged is called only at the final 0.
    ++linesRunning;
    DagNode* made = executeLine(line);
    if (--linesRunning == 0) UserInterface::sceneChanged();
    return made;
}

bool Command::parseParameters(const String& args, String& message) {
    for (auto& entry : parameters_) {
        // Parsing stops at the first failing parameter, so parameters later in name order are not
        // parsed.
        if (!entry.second->parse(args, message)) {
            message = message + "\nUsage: " + usage();
            return false;
        }
    }
    return true;
}

String Command::usage() const {
    // Example: a command named "save" with the single parameter "file" gives "save -file ", then
    // that parameter's hint and a blank.
    std::string text = std::string(typeName().c_str()) + " ";
    for (const auto& entry : parameters_) {
        text += std::string("-") + entry.first.c_str() + " " + entry.second->usageHint().c_str() + " ";
    }
    return String(text.c_str());
}

bool Command::parseOrReport(const String& args) {
    String message("");
    if (parseParameters(args, message)) return true;
    std::cerr << "Error: " << message << std::endl;
    return false;
}

void Command::declare(Parameter* parameter) {
    // A second declaration of a name replaces (and destroys) the first.
    parameters_[parameter->name()].reset(parameter);
}

void Command::addStringParameter(const String& name, int selIndex) {
    declare(new ParameterString(name, selIndex));
}

void Command::addStringParameter(const String& defaultValue, const String& name, int selIndex) {
    declare(new ParameterString(defaultValue, name, selIndex));
}

void Command::addIntParameter(const String& name) { declare(new ParameterInt(name)); }

void Command::addIntParameter(int defaultValue, const String& name) {
    declare(new ParameterInt(defaultValue, name));
}

void Command::addPnt3dParameter(const String& name) { declare(new ParameterPnt3d(name)); }

void Command::addPnt3dParameter(const Pnt3d& defaultValue, const String& name) {
    declare(new ParameterPnt3d(defaultValue, name));
}

void Command::addVec3dParameter(const String& name) { declare(new ParameterVec3d(name)); }

void Command::addVec3dParameter(const Vec3d& defaultValue, const String& name) {
    declare(new ParameterVec3d(defaultValue, name));
}

void Command::addSignalParameter(const String& name) { declare(new ParameterSignal(name)); }

const Parameter& Command::parameter(const String& name) const {
    const auto found = parameters_.find(name);
    if (found == parameters_.end()) {
        std::cerr << "Invalid parameter request." << std::endl;
        std::exit(1);
    }
    return *found->second;
}

String Command::stringParameter(const String& name) const { return parameter(name).getString(); }

int Command::intParameter(const String& name) const { return parameter(name).getInt(); }

bool Command::signalParameter(const String& name) const { return parameter(name).getSignal(); }

Pnt3d Command::pnt3dParameter(const String& name) const { return parameter(name).getPnt3d(); }

Vec3d Command::vec3dParameter(const String& name) const { return parameter(name).getVec3d(); }
