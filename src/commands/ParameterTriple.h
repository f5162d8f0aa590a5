#pragma once

#include "commands/Parameter.h"

// "-name x y z": a value of three numbers of the command language's form (points, vectors).
template <class T>
class ParameterTriple : public Parameter {
public:
    explicit ParameterTriple(const String& name) : Parameter(name, false) {}
    ParameterTriple(const T& defaultValue, const String& name)
        : Parameter(name, true), default_(defaultValue) {}

    bool parse(const String& args, String& message) override {
        const Tokens tokens = tokenize(args);
        const int flag = findFlag(tokens);
        if (flag >= 0) {
            double xyz[3];
            if (!readTriple(tokens, flag, xyz)) return false;  // usage alone, no message
            value_ = T(xyz[0], xyz[1], xyz[2]);
            return true;
        }
        if (hasDefault()) {
            value_ = default_;
            return true;
        }
        reportMissing(message);
        return false;
    }

    String usageHint() const override { return String("<x, y, z>"); }

protected:
    T value_{0.0, 0.0, 0.0};

private:
    T default_{0.0, 0.0, 0.0};
};
