/*
 * Implements the String plug. A read that pulls an input copies the input's characters into this
 * plug's own String and clears the dirty mark. A write is always noted, but stores and dirties
 * only when the characters differ. The text form is PlugText's length-prefixed text.
 */
#include "graph/PlugString.h"

#include "graph/PlugText.h"

#include <cstring>
#include <ostream>

const String& PlugString::staticTypeName()
{
    static const String name("String");
    return name;
}

Plug* PlugString::create(DataBlock* block)
{
    PlugString* plug = new PlugString(block);
    plug->allocData();
    return plug;
}

const String& PlugString::getString()
{
    if (pullInput()) {
        value() = String(input()->getString().c_str());
        clearDirty();
    }
    return value();
}

void PlugString::setString(const String& v)
{
    noteWrite();
    // Equal text, such as "a" written over "a", still counts as a write but leaves dependents
    // clean.
    if (std::strcmp(value().c_str(), v.c_str()) == 0) return;
    value() = String(v.c_str());
    setDirty();
}

void PlugString::assign(const void* v)
{
    noteWrite();
    // Unlike setString, this copy never marks the plug dirty.
    if (v != nullptr && hasStorage()) value() = String(static_cast<const String*>(v)->c_str());
}

void PlugString::writeValue(std::ostream& out) const
{
    PlugText::writeText(out, value());
}

bool PlugString::readValue(std::istream& in)
{
    String text;
    if (!PlugText::readText(in, text)) return false;
    // On a failed read the previous value stays.
    value() = text;
    return true;
}
