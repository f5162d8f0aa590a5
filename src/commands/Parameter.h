#pragma once

#include "math/Pnt3d.h"
#include "math/String.h"
#include "math/Vec3d.h"

#include <string>
#include <vector>

// A named argument of a command: "-name value". Each parameter finds its own flag in the
// argument text, reads and checks its value, and falls back on a default (or, for node paths,
// on a selected node) when the flag is absent. The command reads the value back by name.
class Parameter {
public:
    Parameter(const String& name, bool hasDefault);
    virtual ~Parameter();

    // True when the parameter has a value; false when the command must not run. Some
    // failures write the reason into message, others leave it alone (see each class).
    virtual bool parse(const String& args, String& message) = 0;

    // Each class answers its own type; the others answer zero values.
    virtual bool getSignal() const;
    virtual int getInt() const;
    virtual String getString() const;
    virtual const Pnt3d& getPnt3d() const;
    virtual const Vec3d& getVec3d() const;

    virtual String usageHint() const = 0;

    const String& name() const { return name_; }
    bool hasDefault() const { return hasDefault_; }

    using Tokens = std::vector<std::string>;

    // The words of the argument text: only the blank separates words, and the first line end
    // ends the text (what follows it is never seen).
    static Tokens tokenize(const String& args);

protected:
    // The position of the first token that is exactly "-" followed by the name, or -1.
    int findFlag(const Tokens& tokens) const;
    // "Parameter "name" needs to be specified", replacing the message.
    void reportMissing(String& message) const;
    // The three point-form numbers after the flag at position flag.
    static bool readTriple(const Tokens& tokens, int flag, double (&xyz)[3]);

private:
    String name_;
    bool hasDefault_;
};
