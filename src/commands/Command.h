#pragma once

#include "math/Pnt3d.h"
#include "math/String.h"
#include "math/Vec3d.h"

#include <map>
#include <memory>

class DagNode;
class Parameter;

// Base of every command. A command object lives for one execution: the interpreter makes it
// through the registry, runs it on the argument text and deletes it. Its only state is its
// parameter map, ordered by name: that order, not the order of declaration, is the order of
// parsing and of the usage text.
class Command {
public:
    using Creator = Command* (*)();

    Command();
    virtual ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    virtual int typeId() const = 0;
    virtual const String& typeName() const = 0;
    // The command's work on the text after the command word; the node it created, or null.
    virtual DagNode* run(const String& args) = 0;

    // Enters (or overwrites) a command in the registry.
    static void registerCommand(int id, const String& name, Creator creator);
    // Runs one command line; re-entrant, so commands and node initialisations may call it. When
    // the outermost line is done, the windows hear that the scene changed.
    static DagNode* execute(const String& line);

    static std::map<String, int>& idRegistry();
    static std::map<int, Creator>& creatorRegistry();
    static std::map<int, String>& nameRegistry();

    // Lets every parameter parse args, in name order. On the first failure appends
    // "\nUsage: " and the usage text to message and answers false.
    bool parseParameters(const String& args, String& message);
    // The command word, a blank, then "-name hint " for each parameter in name order.
    String usage() const;

protected:
    void addStringParameter(const String& name, int selIndex);
    void addStringParameter(const String& defaultValue, const String& name, int selIndex);
    void addIntParameter(const String& name);
    void addIntParameter(int defaultValue, const String& name);
    void addPnt3dParameter(const String& name);
    void addPnt3dParameter(const Pnt3d& defaultValue, const String& name);
    void addVec3dParameter(const String& name);
    void addVec3dParameter(const Vec3d& defaultValue, const String& name);
    void addSignalParameter(const String& name);

    // Getters by name after a successful parse. An undeclared name is a programming error:
    // "Invalid parameter request." and exit status 1.
    String stringParameter(const String& name) const;
    int intParameter(const String& name) const;
    bool signalParameter(const String& name) const;
    Pnt3d pnt3dParameter(const String& name) const;
    Vec3d vec3dParameter(const String& name) const;

    // The common first step of run: parse, and on failure write "Error: " with the message
    // and the usage to the error stream. True when the command may go on.
    bool parseOrReport(const String& args);

private:
    void declare(Parameter* parameter);
    const Parameter& parameter(const String& name) const;

    std::map<String, std::unique_ptr<Parameter>> parameters_;
};
