#include "commands/KeyCommand.h"

#include "commands/KeyTargets.h"

#include <iostream>
#include <vector>

KeyCommand::KeyCommand() { addStringParameter("path", 0); }

KeyCommand::~KeyCommand() = default;

DagNode* KeyCommand::run(const String& args) {
    String message("");
    const bool byPath = parseParameters(args, message);
    const String path = byPath ? stringParameter("path") : String("");
    std::vector<Plug*> targets;
    // A refused line takes back the element plugs its lookup made: it changes nothing. So does
    // one that links none of them.
    std::vector<Plug*> made;
    if (!byPath)
        targets = KeyTargets::fromSelection();
    else if (!KeyTargets::fromPath(path, targets, made))
        return nullptr;
    for (Plug* plug : targets) {
        if (!accepts(plug)) {
            KeyTargets::withdraw(made);
            return nullptr;
        }
    }
    if (byPath) std::cout << announcement() << ' ' << path << std::endl;
    for (Plug* plug : targets) applyTo(plug);
    KeyTargets::withdrawUnlinked(made);
    return nullptr;
}
