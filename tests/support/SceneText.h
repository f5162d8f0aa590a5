#pragma once

// Hand edits of a saved scene's text, for tests that need what only an edited or damaged file
// holds.

#include "graph/DagNode.h"
#include "graph/Plug.h"

#include <string>

namespace scenetext {

// The id under which an object is written.
inline std::string id(const void* object)
{
    return std::to_string(DagNode::fileId(object));
}

// Replaces the three bracket lists (input, affected, outputs) of plug's record with links, as
// in "[0][0][0]". The plug's value must hold no '['. Returns false when the record is not there.
inline bool relink(std::string& text, const Plug* plug, const std::string& links)
{
    const std::string head = " " + id(plug) + "  " + plug->name().c_str() + " ";
    const std::size_t at = text.find(head);
    if (at == std::string::npos) return false;
    const std::size_t open = text.find('[', at);
    std::size_t close = open;
    for (int list = 0; list < 3 && close != std::string::npos; ++list) close = text.find(']', close + 1);
    if (close == std::string::npos) return false;
    text.replace(open, close + 1 - open, links);
    return true;
}

// Replaces plug's whole record (type name to links, and the element block of a compound) with
// record; an empty record takes the plug out of its block, with the separator after it. The
// plug's value must hold no '['. Returns false when the record is not there.
inline bool replaceRecord(std::string& text, const Plug* plug, const std::string& record)
{
    const std::string head =
        std::string(plug->typeName().c_str()) + " " + id(plug) + "  " + plug->name().c_str() + " ";
    const std::size_t at = text.find(head);
    if (at == std::string::npos) return false;
    std::size_t end = text.find('[', at);
    for (int list = 0; list < 3 && end != std::string::npos; ++list) end = text.find(']', end + 1);
    if (end == std::string::npos) return false;
    ++end;
    if (end < text.size() && text[end] == '{') {
        int depth = 0;
        do {
            if (text[end] == '{') ++depth;
            if (text[end] == '}') --depth;
            ++end;
        } while (depth > 0 && end < text.size());
    }
    if (record.empty() && text.compare(end, 2, ",\n") == 0) end += 2;
    text.replace(at, end - at, record);
    return true;
}

}  // namespace scenetext
