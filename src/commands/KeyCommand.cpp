#include "commands/KeyCommand.h"

#include "commands/KeyTargets.h"

#include <iostream>
#include <vector>

KeyCommand::KeyCommand() { addStringParameter("path", 0); }

KeyCommand::~KeyCommand() = default;

DagNode* KeyCommand::run(const String& args) {
    String message("");
    if (!parseParameters(args, message)) {
        for (Plug* plug : KeyTargets::fromSelection()) applyTo(plug);
        return nullptr;
    }
    const String path = stringParameter("path");
    std::vector<Plug*> targets;
    if (!KeyTargets::fromPath(path, targets)) return nullptr;
    std::cout << announcement() << ' ' << path << std::endl;
    for (Plug* plug : targets) applyTo(plug);
    return nullptr;
}
