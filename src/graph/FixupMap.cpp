/*
 * Stores places that wait for a plug by id while a file is read, then fills them all in one pass
 * from a PointerMap. Slots are written directly. List entries are found by their position, so a
 * list that grew in the meantime still gets the right entry.
 */
#include "graph/FixupMap.h"

#include "graph/PointerMap.h"

#include <algorithm>
#include <iostream>

void FixupMap::add(const Place& place)
{
    places_.push_back(place);
}

void FixupMap::addPlugPlace(long long id, Plug** place)
{
    add(Place{place, nullptr, 0, id});
}

void FixupMap::addPlugListPlace(long long id, std::vector<Plug*>* list, std::size_t position)
{
    add(Place{nullptr, list, position, id});
}

bool FixupMap::apply(const PointerMap& pointers, bool report) const
{
    std::vector<const Place*> order;
    order.reserve(places_.size());
    for (const Place& place : places_)
        order.push_back(&place);
    std::stable_sort(order.begin(), order.end(),
                     [](const Place* a, const Place* b) { return a->id < b->id; });
    bool sound = true;
    for (const Place* place : order) {
        Plug* plug = pointers.plug(place->id);
        if (place->slot)
            *place->slot = plug;
        else if (place->position < place->list->size())
            (*place->list)[place->position] = plug;
        if (plug)
            continue;
        if (pointers.contains(place->id)) {
            // Only a damaged file links a plug to a node.
            if (report && sound)
                std::cerr << "Error: scene file links id " << place->id
                          << " to something that is not a plug." << std::endl;
            sound = false;
        } else if (report) {
            std::cout << "WARNING! Assigning a null pointer to vAdress " << place->id << std::endl;
        }
    }
    return sound;
}
