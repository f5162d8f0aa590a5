#pragma once

#include <vector>

class Plug;
class PointerMap;

// While a scene file is read: every place that must point to an object of the file, by the
// object's id, filled in one pass once the whole file is read (a link may name a plug that
// comes later in the file). Places are a plug's input and the entries of its affected and
// output lists.
class FixupMap {
public:
    // A slot that must receive the plug read under id (an input, an affected or output entry).
    void addPlugPlace(long long id, Plug** place);
    // Entry `position` of a plug list (an affected or output list) that must receive the plug
    // read under id; the list may grow meanwhile, the entry is found by its position.
    void addPlugListPlace(long long id, std::vector<Plug*>* list, std::size_t position);

    // The fix-up pass: ids in ascending order, each id's places in reading order. A place whose
    // id names no object of the right kind receives null and, when report is set, the line
    // "WARNING! Assigning a null pointer to vAdress <id>" on the standard output. A plug place
    // whose id names a node is a damaged file: an "Error: " line (when reporting)
    // and false. Null entries left in lists are for the caller to drop.
    bool apply(const PointerMap& pointers, bool report = true) const;

    std::size_t placeCount() const { return places_.size(); }
    bool empty() const { return places_.empty(); }
    void clear() { places_.clear(); }

private:
    struct Place {
        Plug** slot;                 // a plug slot, or null for an entry of a list
        std::vector<Plug*>* list;    // the list of that entry
        std::size_t position;        // the entry's position
        long long id;                // the id the place waits for
    };
    void add(const Place& place);

    // In reading order; the pass visits them by id (a stable sort keeps reading order per id).
    std::vector<Place> places_;
};
