#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class Plug;

// The plugs of one block by name: a sorted array of names that keep their lengths, ordered by
// length first, so that a search mostly compares two integers and reads the bytes of a name
// only when the lengths agree. Finding a name allocates nothing.
class PlugNameIndex {
public:
    Plug* find(std::string_view name) const {
        const auto it = lowerBound(name);
        return it != entries_.end() && it->name == name ? it->plug : nullptr;
    }

    // Enters the plug under name; a plug entered before under the same name is replaced.
    void enter(std::string_view name, Plug* plug) {
        const auto it = lowerBound(name);
        if (it != entries_.end() && it->name == name)
            entries_[std::size_t(it - entries_.begin())].plug = plug;
        else
            entries_.insert(it, Entry{std::string(name), plug});
    }

    // Takes the entry of name out of the index when it names plug.
    void remove(std::string_view name, const Plug* plug) {
        const auto it = lowerBound(name);
        if (it != entries_.end() && it->name == name && it->plug == plug) entries_.erase(it);
    }

    void clear() { entries_.clear(); }

private:
    struct Entry {
        std::string name;
        Plug* plug;
    };

    static bool before(const Entry& e, std::string_view name) {
        if (e.name.size() != name.size()) return e.name.size() < name.size();
        return std::memcmp(e.name.data(), name.data(), name.size()) < 0;
    }

    std::vector<Entry>::const_iterator lowerBound(std::string_view name) const {
        return std::lower_bound(entries_.begin(), entries_.end(), name, before);
    }

    std::vector<Entry> entries_;
};
