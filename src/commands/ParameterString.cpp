/*
 * Resolves its value in a fixed order: the word after its flag, then the path of a selected node,
 * then the default, and otherwise the missing report. The word is taken verbatim, so "-name
 * -other" gives "-other".
 */
#include "commands/ParameterString.h"

#include "graph/DagNode.h"

#include <list>

ParameterString::ParameterString(const String& name, int selIndex)
    : Parameter(name, false), selIndex_(selIndex) {}

ParameterString::ParameterString(const String& defaultValue, const String& name, int selIndex)
    : Parameter(name, true), default_(defaultValue), selIndex_(selIndex) {}

ParameterString::~ParameterString() = default;

bool ParameterString::parse(const String& args, String& message) {
    const Tokens tokens = tokenize(args);
    const int flag = findFlag(tokens);
    if (flag >= 0) {
        // A flag without a word after it is an error even when a default exists.
        const std::size_t valueAt = static_cast<std::size_t>(flag) + 1;
        if (valueAt >= tokens.size()) {
            reportMissing(message);
            return false;
        }
        value_ = String(tokens[valueAt].c_str());
        return true;
    }
    // A selection comes before the default; when too few nodes are selected, the default is used
    // instead.
    if (selIndex_ >= 1 && takeSelectedPath()) return true;
    if (hasDefault()) {
        value_ = default_;
        return true;
    }
    reportMissing(message);
    return false;
}

bool ParameterString::takeSelectedPath() {
    std::list<DagNode*> selected;
    DagNode::selection(selected);
    if (static_cast<int>(selected.size()) < selIndex_) return false;
    auto it = selected.begin();
    // selIndex_ counts from 1: with 3 nodes selected and selIndex_ 2, the iterator advances once,
    // to the second node.
    std::advance(it, selIndex_ - 1);
    value_ = (*it)->path();
    return true;
}

String ParameterString::getString() const { return value_; }

String ParameterString::usageHint() const { return String("<string>"); }
