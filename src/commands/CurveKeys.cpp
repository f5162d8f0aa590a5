#include "commands/CurveKeys.h"

#include "graph/DagNode.h"
#include "graph/PlugPnt2dList.h"
#include "math/Pnt2d.h"

#include <list>

namespace {

// The key operations walk the element map and the keys together, so every key must have its
// element plug (a list read from a file may lack some).
void ensureElementPerKey(PlugPnt2dList* keys) {
    const int count = keys->numElements();
    for (int i = 0; i < count; ++i) keys->createElement(i);
}

// The position of the first key for which stop(key) holds, or the end.
template <class Stop>
TPlug::ElementIterator findKey(PlugPnt2dList* keys, Stop stop) {
    ensureElementPerKey(keys);
    TPlug::ElementIterator it = keys->iteratorBegin();
    const TPlug::ElementIterator end = keys->iteratorEnd();
    while (it != end && !stop(*it.key)) ++it;
    return it;
}

// The list that holds the keys. A key list fed by a connection shares its source's keys but
// keeps an element count of its own (0 after the connection), and the key operations place a
// new key by that count: run on the fed list they would overwrite the first key and leave a
// stray key behind. Edits therefore go to the top of the input chain, which counts the keys.
PlugPnt2dList* keyHolder(PlugPnt2dList* keys) {
    Plug* holder = keys;
    while (holder->input() != nullptr) holder = holder->input();
    return holder->typeId() == PlugPnt2dList::id ? static_cast<PlugPnt2dList*>(holder) : keys;
}

}  // namespace

PlugPnt2dList* CurveKeys::keyList(DagNode* node) {
    if (node == nullptr || node->typeName() != "Curve") return nullptr;
    Plug* plug = node->plug("ci");
    if (plug == nullptr || plug->typeId() != PlugPnt2dList::id) return nullptr;
    return static_cast<PlugPnt2dList*>(plug);
}

void CurveKeys::setKey(DagNode* curve, const Pnt2d& key) {
    PlugPnt2dList* keys = keyList(curve);
    if (keys == nullptr) return;
    keys = keyHolder(keys);
    const std::list<Pnt2d>& list = keys->getPnt2dList();
    if (list.empty() || key.x <= list.front().x) {
        keys->pushFront(key);
    } else if (key.x >= list.back().x) {
        keys->pushBack(key);
    } else {
        keys->insert(findKey(keys, [&](const Pnt2d& k) { return k.x >= key.x; }), key);
    }
    keys->setDirty();
}

void CurveKeys::removeKey(DagNode* curve, double x) {
    PlugPnt2dList* keys = keyList(curve);
    if (keys == nullptr) return;
    keys = keyHolder(keys);
    const TPlug::ElementIterator found = findKey(keys, [&](const Pnt2d& k) { return k.x == x; });
    if (found == keys->iteratorEnd()) return;
    keys->erase(found);
    keys->setDirty();
}
