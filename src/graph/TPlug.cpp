/*
 * Implements compound plugs whose element plugs sit in a map keyed by index, where an absent key
 * or a null entry means no element plug yet. Element plugs are made on demand from the element
 * type name, named by their decimal index and pointed at the compound's own storage for that
 * index. When that storage moves or the count changes, rederiveLevel repoints or drops them. The
 * scene record writes elements in braces with "0" for gaps, and reading places each by the index
 * in its name, keeping refused ones in rejected_.
 */
#include "graph/TPlug.h"

#include "graph/DataBlock.h"
#include "graph/PlugBool.h"
#include "graph/PlugDouble.h"
#include "graph/PlugInt.h"
#include "graph/PlugPnt2d.h"
#include "graph/PlugPnt3d.h"
#include "graph/PlugSignal.h"
#include "graph/PlugTwistLog.h"
#include "graph/PlugVec3d.h"
#include "graph/PointerMap.h"
#include "graph/SceneTokens.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

namespace {

String decimalName(int i)
{
    char text[16];
    std::snprintf(text, sizeof text, "%i", i);
    return String(text);
}

}  // namespace

// Element plugs and the plugs refused while reading are owned by the compound and deleted here.
TPlug::~TPlug()
{
    deleteAllElements();
    for (Plug* p : rejected_) delete p;
}

Plug* TPlug::element(int i) const
{
    if (i < 0) return nullptr;
    const auto it = elements_.find(static_cast<std::uint32_t>(i));
    return it == elements_.end() ? nullptr : it->second;
}

namespace {

// The plug indexes of p and of its element plugs, at every depth.
void collectIndexes(const Plug* p, std::vector<int>& indexes)
{
    indexes.push_back(p->index());
    if (!p->isCompound()) return;
    for (const auto& entry : static_cast<const TPlug*>(p)->elements())
        if (entry.second) collectIndexes(entry.second, indexes);
}

}  // namespace

// e is looked up by pointer, not by index; a plug not held here is left alone.
void TPlug::withdrawElement(Plug* e)
{
    auto it = elements_.begin();
    while (it != elements_.end() && it->second != e) ++it;
    if (it == elements_.end()) return;
    std::vector<int> indexes;
    collectIndexes(e, indexes);
    // Indexes of e and all its sub-elements are gathered; e.g. 7, 8, 9 with the block's counter at
    // 10 are contiguous and the last given out, so the counter goes back to 7.
    const auto [lowest, highest] = std::minmax_element(indexes.begin(), indexes.end());
    const int first = *lowest;
    // The indexes go back only when they are the last ones the block gave out.
    const bool last = *highest - first + 1 == static_cast<int>(indexes.size())
                   && block() != nullptr && block()->plugCounter() == *highest + 1;
    elements_.erase(it);
    delete e;
    if (last) block()->setPlugCounter(first);
}

const TPlug* TPlug::linkChainStart() const
{
    // Follows inputs while the plug is top-level, has no pending links and its input has the same
    // type, and returns the plug where that chain stops.
    const Plug* p = this;
    while (p->parent() == nullptr && p->input() != nullptr && !p->linksPending()
           && p->input()->typeId() == p->typeId())
        p = p->input();
    return static_cast<const TPlug*>(p);
}

bool TPlug::elementInRange(int i) const
{
    return i >= 0 && i < numElements();
}

Plug* TPlug::makeElementPlug(int i)
{
    // An element plug shares the compound's block and its editable and stored flags, has this
    // compound as parent and its decimal index as name.
    const String& type = elementTypeName();
    DataBlock* b = block();
    const String name = decimalName(i);
    const bool editable = isEditable();
    const bool stored = isStored();
    if (type == "Signal") return new PlugSignal(b, name, editable, stored, this);
    if (type == "Bool") return new PlugBool(b, name, editable, stored, this);
    if (type == "Int") return new PlugInt(b, name, editable, stored, this);
    if (type == "Double") return new PlugDouble(b, name, editable, stored, this);
    if (type == "Pnt2d") return new PlugPnt2d(b, name, editable, stored, this);
    if (type == "Pnt3d") return new PlugPnt3d(b, name, editable, stored, this);
    if (type == "Vec3d") return new PlugVec3d(b, name, editable, stored, this);
    if (type == "TwistLog") return new PlugTwistLog(b, name, editable, stored, this);
    return nullptr;
}

void TPlug::createElement(int i)
{
    if (element(i) != nullptr) return;
    const String& type = elementTypeName();
    if (!(type == "Signal" || type == "Bool" || type == "Int" || type == "Double"
          || type == "Pnt2d" || type == "Pnt3d" || type == "Vec3d" || type == "TwistLog")) {
        std::cerr << "Error: cannot add subdata to data." << std::endl;
        return;
    }
    // The type check comes first, so a compound of another element type reports an error even for
    // an index out of range.
    if (i < 0 || i >= numElements()) return;
    void* place = elementData(i);
    if (place == nullptr) return;
    Plug* e = makeElementPlug(i);
    // Signal elements get no pointer into the compound's storage; every other element reads and
    // writes the compound's value at i directly.
    if (type != "Signal") *e->dataRef() = place;
    elements_[static_cast<std::uint32_t>(i)] = e;
}

TPlug::ElementIterator TPlug::iteratorBegin()
{
    ElementIterator it;
    it.elem = elements_.begin();
    if (std::list<Pnt2d>* keys = keyList()) it.key = keys->begin();
    it.index = 0;
    return it;
}

TPlug::ElementIterator TPlug::iteratorEnd()
{
    ElementIterator it;
    it.elem = elements_.end();
    if (std::list<Pnt2d>* keys = keyList()) it.key = keys->end();
    it.index = numElements();
    return it;
}

Plug*& TPlug::firstElement()
{
    // operator[] inserts a null entry when key 0 is absent, so the reference can be assigned; the
    // other loops skip null entries.
    return elements_[0];
}

Plug*& TPlug::lastElement()
{
    const int n = numElements();
    return elements_[static_cast<std::uint32_t>(n > 0 ? n - 1 : 0)];
}

void TPlug::disconnectAll()
{
    disconnectLinks();
    for (auto& entry : elements_)
        if (entry.second) entry.second->disconnectAll();
}

void TPlug::detachForDestruction()
{
    Plug::detachForDestruction();
    for (auto& entry : elements_)
        if (entry.second) entry.second->disconnectAll();
}

void TPlug::resolveLoadedStorage()
{
    // Plug::resolveLoadedStorage runs with an empty element map; the elements are swapped back
    // unchanged afterwards.
    ElementMap kept;
    kept.swap(elements_);
    Plug::resolveLoadedStorage();
    elements_.swap(kept);
}

void TPlug::deselect()
{
    Plug::deselect();
    for (auto& entry : elements_)
        if (entry.second) entry.second->deselect();
}

bool TPlug::isElementSelected(int i)
{
    // Only an array answers; the element plug is made on demand before its selection is read, so a
    // query can add an entry.
    if (!isArray()) {
        std::cerr << "Error: Plug cannot be treated as an array." << std::endl;
        return false;
    }
    createElement(i);
    Plug* e = element(i);
    return e != nullptr && e->isSelected();
}

void TPlug::resize(int, const void*)
{
    // A fixed-size compound cannot change its element count.
}

void TPlug::collectByType(int typeId, std::list<Plug*>& plugs)
{
    // Missing element plugs are made only for the listed pairs of wanted and own type, e.g. Vec3d
    // (9) in a Vec3dArray (18); otherwise only existing elements are searched.
    if (this->typeId() == typeId) plugs.push_back(this);
    const int own = this->typeId();
    // Pairs (wanted type, compound type) for which missing element plugs are made.
    const bool make = (typeId == 4 && (own == 6 || own == 8))
                   || (typeId == 6 && (own == 16 || own == 20))
                   || (typeId == 8 && own == 17)
                   || (typeId == 9 && own == 18)
                   || (typeId == 12 && own == 19);
    const int n = numElements();
    for (int i = 0; i < n; ++i) {
        if (make) createElement(i);
        if (Plug* e = element(i)) e->collectByType(typeId, plugs);
    }
}

void TPlug::shareData(Plug* source)
{
    // After the base shares this plug's data, each index below numElements gets element plugs on
    // both sides, made if missing, so every pair of elements shares too.
    Plug::shareData(source);
    if (!source->isCompound()) return;
    TPlug* s = static_cast<TPlug*>(source);
    const int n = numElements();
    for (int i = 0; i < n; ++i) {
        createElement(i);
        s->createElement(i);
        Plug* e = element(i);
        Plug* se = s->element(i);
        if (e != nullptr && se != nullptr) e->shareData(se);
    }
}

void TPlug::rederiveLevel()
{
    // The count is clamped first, so elementInRange tests against the new size.
    clampCount();
    for (auto it = elements_.begin(); it != elements_.end();) {
        Plug* e = it->second;
        const int i = static_cast<int>(it->first);
        if (e == nullptr) {
            ++it;
            continue;
        }
        if (!elementInRange(i)) {
            it = elements_.erase(it);
            delete e;  // disconnects it; whatever it fed gets storage of its own
            continue;
        }
        // The compound's storage may have moved, so each kept element is pointed at its slot
        // again.
        if (!(elementTypeName() == "Signal")) *e->dataRef() = elementData(i);
        ++it;
    }
}

void TPlug::rederiveElements()
{
    rederiveLevel();
    for (auto& entry : elements_)
        if (entry.second && entry.second->isCompound())
            static_cast<TPlug*>(entry.second)->rederiveElements();
}

namespace {

void forgetTree(Plug* p)
{
    p->forgetLinks();
    if (!p->isCompound()) return;
    for (const auto& entry : static_cast<TPlug*>(p)->elements())
        if (entry.second) forgetTree(entry.second);
}

}  // namespace

void TPlug::neutraliseRejected()
{
    for (Plug* p : rejected_) forgetTree(p);
}

void TPlug::storageMoved()
{
    rederiveLevel();
    for (auto& entry : elements_)
        if (entry.second) entry.second->storageMoved();
    Plug::storageMoved();
}

void TPlug::evaluateElements()
{
    // An element's read may pull a computation that rewrites this compound and with it the
    // element map: find the next entry afresh after each read. A clean element of one value
    // reads nothing and changes nothing, and is passed over: a compound read every time a
    // particle asks for the field (a transform's matrix) mostly has clean elements alone.
    for (auto it = elements_.begin(); it != elements_.end();) {
        Plug* e = it->second;
        // Null entries and clean elements holding one value are passed over.
        if (!e || (!e->isDirty() && !e->isCompound())) {
            ++it;
            continue;
        }
        const std::uint32_t i = it->first;
        e->evaluate();
        // upper_bound(i) finds the entry after i in the map as it is now, even when the read
        // erased or added entries, i included.
        it = elements_.upper_bound(i);
    }
}

void TPlug::deleteElement(std::uint32_t i)
{
    const auto it = elements_.find(i);
    if (it == elements_.end()) return;
    Plug* e = it->second;
    elements_.erase(it);
    delete e;
}

void TPlug::deleteAllElements()
{
    while (!elements_.empty()) {
        const auto it = elements_.begin();
        Plug* e = it->second;
        elements_.erase(it);
        delete e;
    }
}

void TPlug::moveElement(std::uint32_t from, std::uint32_t to)
{
    // The plug at from is taken out first, then whatever sits at to is deleted; e.g. moving 2 to 5
    // deletes the plug at 5 and renames the former 2 "5".
    Plug* moving = nullptr;
    const auto it = elements_.find(from);
    if (it != elements_.end()) {
        moving = it->second;
        elements_.erase(it);
    }
    deleteElement(to);
    if (moving != nullptr) {
        moving->setName(decimalName(static_cast<int>(to)));
        elements_[to] = moving;
    }
}

// ---------------------------------------------------------------------------------------------
// Scene-file record

void TPlug::write(std::ostream& out)
{
    Plug::write(out);
    if (!isStored()) return;
    out << '{';
    const int n = numElements();
    // E.g. three elements with no plug at index 1 write "{", the first record, a comma and line
    // feed, "0", the same separator, the third record, then "}".
    for (int i = 0; i < n; ++i) {
        if (i > 0) out << ",\n";
        if (Plug* e = element(i))
            e->write(out);
        else
            out << '0';
    }
    out << '}';
}

bool TPlug::read(std::istream& in, PointerMap& pointers, FixupMap& fixups)
{
    if (!Plug::read(in, pointers, fixups)) return false;
    if (!isStored()) return true;
    return readElementBlock(in, pointers, fixups);
}

bool TPlug::readElementBlock(std::istream& in, PointerMap& pointers, FixupMap& fixups)
{
    String token;
    readToken(in, token);
    if (!(token == "{")) return SceneTokens::fail(in, "\"{\" expected before element plugs.");
    for (;;) {
        readToken(in, token);
        // An empty block "{}" is accepted, as is "}" right after a ","; a "0" stands for an index
        // without an element plug.
        if (token == "}") return true;
        if (!(token == "0") && !readElementRecord(in, token, pointers, fixups)) return false;
        readToken(in, token);
        if (token == "}") return true;
        if (!(token == ","))
            return SceneTokens::fail(in, "\",\" or \"}\" expected between element plugs.");
    }
}

bool TPlug::readElementRecord(std::istream& in, const String& typeName, PointerMap& pointers,
                              FixupMap& fixups)
{
    if (!(typeName == elementTypeName()))
        return SceneTokens::fail(in, "element plug of a wrong type in scene file.");
    const Creator creator = creatorFor(std::string_view(typeName.c_str()));
    if (creator == nullptr) return SceneTokens::fail(in, "element plug type without creator.");
    long long id = 0;
    if (!SceneTokens::readId(in, id)) return SceneTokens::fail(in, "element plug id expected.");
    Plug* e = creator(block());
    // The new plug is registered under its id before its record is read, so links naming it can be
    // fixed up.
    pointers.addPlug(id, e);
    // The element's record is read into the storage its creator gave it; the value itself
    // lives in the compound, so that storage goes once the element has its place.
    const bool ok = e->read(in, pointers, fixups);
    // The index is taken by componentIndex from the name read in the element's own record.
    const int i = ok ? componentIndex(e->name()) : -1;
    // A second record for an index already held is refused like one out of range.
    const bool placeable = ok && elementInRange(i) && element(i) == nullptr;
    if (!placeable) {
        // Refused plugs stay in rejected_, while pointers still maps their id to them, and are
        // deleted with the compound.
        rejected_.push_back(e);
        if (!ok) return false;
        return SceneTokens::fail(in, "element plug index outside its compound in scene file.");
    }
    e->freeData();
    e->setParent(this);
    *e->dataRef() = elementData(i);
    elements_[static_cast<std::uint32_t>(i)] = e;
    if (e->isCompound()) static_cast<TPlug*>(e)->rederiveElements();
    return true;
}
