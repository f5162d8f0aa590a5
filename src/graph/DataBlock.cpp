/*
 * Keeps a node's plugs: plugs_ holds the top-level plugs in the order they were entered, and
 * plugsByName_ finds one of them by name. Node initialisation declares plugs through the add
 * functions (declare, then a value and a range) and links plugs by name into dependencies. Lookups
 * take a plain name at once and read an element path only on a miss, and the typed getters and
 * setters go through plugOrReport. A scene file holds one block record per node; once every block
 * is read, finishLoad prunes the loaded links and settles shared storage, and editor windows
 * registered here are closed whenever the plugs they show go.
 */
#include "graph/DataBlock.h"

#include "graph/DagNode.h"
#include "graph/EditorWindow.h"
#include "graph/PlugBool.h"
#include "graph/PlugDouble.h"
#include "graph/PlugDoubleArray.h"
#include "graph/PlugInt.h"
#include "graph/PlugIntArray.h"
#include "graph/PlugMat2i.h"
#include "graph/PlugMat3d.h"
#include "graph/PlugMat4d.h"
#include "graph/PlugPnt2d.h"
#include "graph/PlugPnt2dArray.h"
#include "graph/PlugPnt2dList.h"
#include "graph/PlugPnt3d.h"
#include "graph/PlugPnt3dArray.h"
#include "graph/PlugRgb3d.h"
#include "graph/PlugSignal.h"
#include "graph/PlugString.h"
#include "graph/PlugText.h"
#include "graph/PlugTwistLog.h"
#include "graph/PlugTwistLogArray.h"
#include "graph/PlugVec3d.h"
#include "graph/PlugVec3dArray.h"
#include "graph/PointerMap.h"
#include "graph/SceneTokens.h"
#include "graph/TPlug.h"

#include <algorithm>
#include <iostream>
#include <string>

namespace {

// What a getter answers for a name that no plug has: one object per operation, made once.
template <class T, int Operation>
const T& missing()
{
    // One object per T and Operation, so the element getters (Operation 1) never hand out the same
    // object as the whole-value getters (Operation 0).
    static const T zero{};
    return zero;
}

template <int Operation>
const Mat4d& missingMat4d()
{
    // Made from the type's zero() rather than a default-constructed value, as are the TwistLog and
    // Pnt3d ones below.
    static const Mat4d zero = Mat4d::zero();
    return zero;
}

template <int Operation>
const TwistLog& missingTwistLog()
{
    static const TwistLog zero = TwistLog::zero();
    return zero;
}

template <int Operation>
const Pnt3d& missingPnt3d()
{
    static const Pnt3d zero = Pnt3d::zero();
    return zero;
}

}  // namespace

DataBlock::DataBlock(DagNode* owner) : owner_(owner), plugCounter_(0) {}

DataBlock::~DataBlock()
{
    // Every plug is disconnected and deleted before the windows still registered are closed.
    clear();
    closeEditors();
}

// ---------------------------------------------------------------------------------------------
// Whole block

void DataBlock::disconnectAll()
{
    for (Plug* p : plugs_) p->disconnectAll();
}

void DataBlock::clear()
{
    // Every link goes before any plug does, so no plug is deleted while another refers to it.
    disconnectAll();
    // Swapping empties plugs_, and the name index is emptied before any delete, so nothing in this
    // block still lists a plug while it is destroyed. plugCounter_ is kept here; only
    // clearAndCloseEditors resets it.
    std::vector<Plug*> doomed;
    doomed.swap(plugs_);
    plugsByName_.clear();
    for (Plug* p : doomed) delete p;
}

void DataBlock::clearAndCloseEditors()
{
    clear();
    closeEditors();
    // plugCounter_ returns to 0 only here; clear keeps it and read takes the file's.
    plugCounter_ = 0;
}

void DataBlock::deselectAll()
{
    for (Plug* p : plugs_) p->deselect();
}

void DataBlock::addEditor(EditorWindow* editor)
{
    // A null window is ignored. removeEditor drops every entry equal to the window, so one removal
    // undoes adding it twice.
    if (editor != nullptr) editors_.push_back(editor);
}

void DataBlock::removeEditor(EditorWindow* editor)
{
    editors_.erase(std::remove(editors_.begin(), editors_.end(), editor), editors_.end());
}

void DataBlock::closeEditors()
{
    // A window may unregister itself while it closes: walk a copy.
    const std::vector<EditorWindow*> open = editors_;
    // closeWindow may call removeEditor on this block; the list is emptied afterwards whether or
    // not each window unregistered.
    for (EditorWindow* e : open) e->closeWindow();
    editors_.clear();
}

// ---------------------------------------------------------------------------------------------
// Declaring plugs and dependencies

bool DataBlock::nameTaken(const char* name) const
{
    // A null name is looked up as the empty name. True, after the warning, when the name is
    // already in the index; the callers then add nothing.
    if (plugsByName_.find(std::string_view(name ? name : "")) == nullptr) return false;
    std::cerr << "Warning: " << (name ? name : "") << " exists already, not added." << std::endl;
    return true;
}

bool DataBlock::enterPlug(Plug* plug)
{
    // No name test here: addPlug and declare test first, while read and adoptPlug enter whatever
    // they get. Always answers true.
    plugsByName_.enter(plug->name().c_str(), plug);
    plugs_.push_back(plug);
    return true;
}

bool DataBlock::addPlug(Plug* plug, const String& name, bool editable, bool stored)
{
    if (plug == nullptr || nameTaken(name.c_str())) return false;
    plug->setName(name);
    // The flags are set from these two switches alone.
    plug->setFlags((editable ? Plug::Editable : 0u) | (stored ? Plug::Stored : 0u));
    return enterPlug(plug);
}

namespace {

// The two plugs of a dependency by name, or false after the " is not a plug." warning.
bool dependencyPlugs(const PlugNameIndex& plugs, const char* input, const char* output, Plug*& in,
                     Plug*& out)
{
    in = plugs.find(std::string_view(input ? input : ""));
    // The input is tested first; when it is missing, the output is neither looked up nor reported.
    if (in == nullptr) {
        std::cerr << "Warning: " << (input ? input : "") << " is not a plug." << std::endl;
        return false;
    }
    out = plugs.find(std::string_view(output ? output : ""));
    if (out == nullptr) {
        std::cerr << "Warning: " << (output ? output : "") << " is not a plug." << std::endl;
        return false;
    }
    return true;
}

}  // namespace

void DataBlock::affects(const char* input, const char* output)
{
    Plug* in = nullptr;
    Plug* out = nullptr;
    // A missing plug ends here after the warning; otherwise addAffected records the link.
    if (dependencyPlugs(plugsByName_, input, output, in, out)) addAffected(in, out);
}

void DataBlock::readsWithoutDirtying(const char* input, const char* output)
{
    Plug* in = nullptr;
    Plug* out = nullptr;
    if (!dependencyPlugs(plugsByName_, input, output, in, out)) return;
    // Unlike affects, a repeat is skipped without a warning and the output is not marked dirty.
    const std::vector<Plug*>& list = in->quietlyAffected();
    if (std::find(list.begin(), list.end(), out) == list.end()) in->appendQuietlyAffected(out);
}

void DataBlock::readsWithoutDirtying(std::initializer_list<const char*> inputs, const char* output)
{
    for (const char* input : inputs) readsWithoutDirtying(input, output);
}

void DataBlock::computeWrites(const char* output, std::initializer_list<const char*> written)
{
    // output is the computing plug, each name a plug it writes. A missing written name skips that
    // name only; a missing output is reported once per name, e.g. computeWrites("out", {"a", "b"})
    // without "out" prints two warnings.
    for (const char* name : written) {
        Plug* writer = nullptr;
        Plug* target = nullptr;
        if (!dependencyPlugs(plugsByName_, output, name, writer, target)) continue;
        const std::vector<Plug*>& list = writer->written();
        if (std::find(list.begin(), list.end(), target) == list.end()) writer->appendWritten(target);
    }
}

Plug* DataBlock::declaredPlug(const char* name)
{
    Plug* plug = plugsByName_.find(std::string_view(name ? name : ""));
    if (plug == nullptr) std::cerr << "Warning: " << (name ? name : "") << " is not a plug." << std::endl;
    return plug;
}

void DataBlock::writtenBy(Plug::Writer writer, std::initializer_list<const char*> names)
{
    // Names without a plug are reported by declaredPlug and skipped; the rest of the list is still
    // handled, as in placedPoints.
    for (const char* name : names)
        if (Plug* plug = declaredPlug(name)) plug->setWriter(writer);
}

void DataBlock::placedPoints(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (Plug* plug = declaredPlug(name)) plug->markPlacedPoint();
}

void DataBlock::addAffected(Plug* input, Plug* output)
{
    const std::vector<Plug*>& list = input->affected();
    // A repeated dependency is refused with a warning; a new one marks the output dirty at once.
    if (std::find(list.begin(), list.end(), output) != list.end()) {
        std::cerr << "Warning: plugs are already connected." << std::endl;
        return;
    }
    input->appendAffected(output);
    output->markDirty();
}

template <class P>
P* DataBlock::declare(const char* name, bool editable, bool stored)
{
    // A taken name gives null, so the add functions below then store no value and no range.
    if (nameTaken(name)) return nullptr;
    P* plug = new P(this, String(name), editable, stored, nullptr);
    // Storage is allocated before the plug is entered, so no declared plug is entered without
    // data.
    plug->allocData();
    enterPlug(plug);
    return plug;
}

void DataBlock::addSignal(const char* name, bool editable, bool stored)
{
    declare<PlugSignal>(name, editable, stored);
}

void DataBlock::addBool(bool value, const char* name, bool editable, bool stored)
{
    if (PlugBool* p = declare<PlugBool>(name, editable, stored)) p->assign(&value);
}

void DataBlock::addInt(int value, int min, int max, const char* name, bool editable, bool stored)
{
    if (PlugInt* p = declare<PlugInt>(name, editable, stored)) {
        p->assign(&value);
        p->setRange(min, max);
    }
}

void DataBlock::addDouble(double value, double min, double max, const char* name, bool editable,
                          bool stored)
{
    if (PlugDouble* p = declare<PlugDouble>(name, editable, stored)) {
        p->assign(&value);
        p->setRange(min, max);
    }
}

void DataBlock::addDoubleUnbounded(double value, const char* name, bool editable, bool stored)
{
    // Bounds of plus and minus 3.4028234663852886e38, the magnitude of the largest finite float.
    addDouble(value, -3.4028234663852886e38, 3.4028234663852886e38, name, editable, stored);
}

void DataBlock::addString(const String& value, const char* name, bool editable, bool stored)
{
    if (PlugString* p = declare<PlugString>(name, editable, stored)) p->assign(&value);
}

void DataBlock::addPnt2d(const Pnt2d& value, const char* name, bool editable, bool stored)
{
    if (PlugPnt2d* p = declare<PlugPnt2d>(name, editable, stored)) p->assign(&value);
}

void DataBlock::addMat2i(const Mat2i& value, const char* name, bool editable, bool stored)
{
    if (PlugMat2i* p = declare<PlugMat2i>(name, editable, stored)) p->assign(&value);
}

void DataBlock::addPnt3d(const Pnt3d& value, const char* name, bool editable, bool stored)
{
    if (PlugPnt3d* p = declare<PlugPnt3d>(name, editable, stored)) p->assign(&value);
}

void DataBlock::addPnt3dRange(const Pnt3d& value, double min, double max, const char* name,
                              bool editable, bool stored)
{
    if (PlugPnt3d* p = declare<PlugPnt3d>(name, editable, stored)) {
        p->assign(&value);
        p->setRange(min, max);
    }
}

void DataBlock::addVec3d(const Vec3d& value, const char* name, bool editable, bool stored)
{
    if (PlugVec3d* p = declare<PlugVec3d>(name, editable, stored)) p->assign(&value);
}

void DataBlock::addVec3dRange(const Vec3d& value, double min, double max, const char* name,
                              bool editable, bool stored)
{
    if (PlugVec3d* p = declare<PlugVec3d>(name, editable, stored)) {
        p->assign(&value);
        p->setRange(min, max);
    }
}

void DataBlock::addRgb3d(const Rgb3d& value, const char* name, bool editable, bool stored)
{
    // Colours take the range 0 to 1.
    addRgb3dRange(value, 0.0, 1.0, name, editable, stored);
}

void DataBlock::addRgb3dRange(const Rgb3d& value, double min, double max, const char* name,
                              bool editable, bool stored)
{
    if (PlugRgb3d* p = declare<PlugRgb3d>(name, editable, stored)) {
        p->assign(&value);
        p->setRange(min, max);
    }
}

void DataBlock::addMat3d(const Mat3d& value, const char* name, bool editable, bool stored)
{
    if (PlugMat3d* p = declare<PlugMat3d>(name, editable, stored)) p->assign(&value);
}

void DataBlock::addTwistLog(const TwistLog& value, const char* name, bool editable, bool stored)
{
    if (PlugTwistLog* p = declare<PlugTwistLog>(name, editable, stored)) p->assign(&value);
}

void DataBlock::addMat4d(const Mat4d& value, const char* name, bool editable, bool stored)
{
    if (PlugMat4d* p = declare<PlugMat4d>(name, editable, stored)) p->assign(&value);
}

void DataBlock::addIntArray(int count, int fill, const char* name, bool editable, bool stored)
{
    // count items, each filled from fill, as in the other array declarations below.
    if (PlugIntArray* p = declare<PlugIntArray>(name, editable, stored)) p->resize(count, &fill);
}

void DataBlock::addDoubleArray(int count, double fill, const char* name, bool editable,
                               bool stored)
{
    if (PlugDoubleArray* p = declare<PlugDoubleArray>(name, editable, stored))
        p->resize(count, &fill);
}

void DataBlock::addPnt2dArray(int count, const Pnt2d& fill, const char* name, bool editable,
                              bool stored)
{
    if (PlugPnt2dArray* p = declare<PlugPnt2dArray>(name, editable, stored))
        p->resize(count, &fill);
}

void DataBlock::addPnt3dArray(int count, const Pnt3d& fill, const char* name, bool editable,
                              bool stored)
{
    if (PlugPnt3dArray* p = declare<PlugPnt3dArray>(name, editable, stored))
        p->resize(count, &fill);
}

void DataBlock::addVec3dArray(int count, const Vec3d& fill, const char* name, bool editable,
                              bool stored)
{
    if (PlugVec3dArray* p = declare<PlugVec3dArray>(name, editable, stored))
        p->resize(count, &fill);
}

void DataBlock::addTwistLogArray(int count, const TwistLog& fill, const char* name,
                                 bool editable, bool stored)
{
    if (PlugTwistLogArray* p = declare<PlugTwistLogArray>(name, editable, stored))
        p->resize(count, &fill);
}

void DataBlock::addPnt2dList(const char* name, bool editable, bool stored)
{
    // A list plug gets no initial items here.
    declare<PlugPnt2dList>(name, editable, stored);
}

namespace {

// The plug and, for a compound, its element plugs at every level.
void collectWithElements(Plug* p, std::vector<Plug*>& all)
{
    // Pre-order, skipping empty element slots: a compound with two element plugs gives compound,
    // first element, second element.
    all.push_back(p);
    if (!p->isCompound()) return;
    for (const auto& entry : static_cast<TPlug*>(p)->elements())
        if (entry.second) collectWithElements(entry.second, all);
}

}  // namespace

void DataBlock::releasePlug(Plug* plug)
{
    // Only a top-level plug of this block is released; any other pointer leaves everything as it
    // was. The plug is not deleted here, and adoptPlug can enter it into another block.
    const auto place = std::find(plugs_.begin(), plugs_.end(), plug);
    if (place == plugs_.end()) return;
    plug->disconnectAll();
    std::vector<Plug*> leaving;
    collectWithElements(plug, leaving);
    for (Plug* p : leaving) p->forgetLinks();
    plugs_.erase(place);
    std::vector<Plug*> staying;
    for (Plug* p : plugs_) collectWithElements(p, staying);
    // Every staying plug and element plug loses the affected, quietly affected and written entries
    // that name a leaving one, so no list in this block still points at the released plug or its
    // elements.
    for (Plug* p : staying)
        for (Plug* gone : leaving) {
            p->affected_.erase(std::remove(p->affected_.begin(), p->affected_.end(), gone),
                               p->affected_.end());
            p->quietlyAffected_.erase(
                std::remove(p->quietlyAffected_.begin(), p->quietlyAffected_.end(), gone),
                p->quietlyAffected_.end());
            p->written_.erase(std::remove(p->written_.begin(), p->written_.end(), gone), p->written_.end());
        }
    const std::string_view name(plug->name().c_str());
    // The index entry changes only when it names this plug. Since read and adoptPlug may enter a
    // second plug of one name, the last such plug still in plugs_ then takes the name over.
    if (plugsByName_.find(name) == plug) {
        plugsByName_.remove(name, plug);
        for (auto it = plugs_.rbegin(); it != plugs_.rend(); ++it)
            if ((*it)->name() == plug->name()) {
                plugsByName_.enter(name, *it);
                break;
            }
    }
}

void DataBlock::adoptPlug(Plug* plug)
{
    std::vector<Plug*> arriving;
    collectWithElements(plug, arriving);
    // The compound and each of its element plugs, in pre-order, move to this block and take a
    // fresh index from it; the name is entered without the nameTaken test.
    for (Plug* p : arriving) {
        p->block_ = this;
        p->index_ = takePlugIndex();
    }
    enterPlug(plug);
}

// ---------------------------------------------------------------------------------------------
// Lookup

Plug* DataBlock::plug(std::string_view path)
{
    // A plain name is found at once; only a miss is read as an element path.
    if (Plug* p = plugsByName_.find(path)) return p;
    // A plain name missing from the index gives null; "pos.x" or "pts[3]" goes on to
    // resolveElementPath. A name found in the index is answered even when it holds "." or "[".
    if (path.find_first_of(".[") == std::string_view::npos) return nullptr;
    return resolveElementPath(path, nullptr);
}

Plug* DataBlock::plug(std::string_view path, Plug*& made)
{
    // made reports the first element plug this resolution created, null when none was, so a caller
    // can undo it with withdrawMade; the one-argument plug keeps whatever it creates.
    made = nullptr;
    if (Plug* p = plugsByName_.find(path)) return p;
    if (path.find_first_of(".[") == std::string_view::npos) return nullptr;
    return resolveElementPath(path, &made);
}

void DataBlock::withdrawMade(Plug* made)
{
    // A null made is ignored; otherwise its parent is the compound that created it.
    if (made != nullptr) static_cast<TPlug*>(made->parent())->withdrawElement(made);
}

void DataBlock::bringUpToDateBeforeIndexing(TPlug* compound)
{
    // An element plug of an array or a key list reads what the array holds, never its compute,
    // which may change the items and their count: a path is resolved against the array as it is
    // now, so what it names is up to date and an index past the new count is refused.
    const std::uint32_t stale = compound->flags() & (Plug::Computing | Plug::Dirty);
    // Evaluated only for an array whose item count follows its value, only once its loaded links
    // are settled, and only when it is Dirty without being Computing, so a compute already running
    // is not re-entered.
    if (compound->countFollowsValue() && !compound->linksPending() && stale == Plug::Dirty)
        compound->evaluate();
}

Plug* DataBlock::resolveElementPath(std::string_view path, Plug** made)
{
    // For "pts[3].x": head "pts", rest "3].x"; the first component "3]" is cut at "]" to "3" with
    // rest "x", and the second, "x", ends the loop. Commas separate indices too: "m[1,2]" gives
    // "1" then "2".
    const std::size_t split = path.find_first_of(".[");
    Plug* current = plugsByName_.find(path.substr(0, split));
    if (current == nullptr) return nullptr;
    std::string_view rest = path.substr(split + 1);
    bool more = true;
    bool first = true;
    // first makes the loop run once even when nothing follows the separator, as in "pos.".
    while (more && (first || !rest.empty())) {
        first = false;
        std::string_view component;
        const std::size_t sep = rest.find_first_of(",.[");
        if (sep == std::string_view::npos) {
            component = rest;
            more = false;
        } else {
            component = rest.substr(0, sep);
            rest = rest.substr(sep + 1);
        }
        const std::size_t bracket = component.find(']');
        if (bracket != std::string_view::npos) component = component.substr(0, bracket);
        const int index = Plug::componentIndex(component);
        // Plugs without components have no element plugs: the path names nothing.
        if (!current->isCompound()) return nullptr;
        TPlug* compound = static_cast<TPlug*>(current);
        bringUpToDateBeforeIndexing(compound);
        // The unsigned comparison also refuses a negative index, which turns into a value above
        // any count.
        if (static_cast<unsigned>(index) < static_cast<unsigned>(compound->numElements())) {
            // existed tells a new element from one already there; only the first element created
            // along the path is reported through made.
            const bool existed = compound->element(index) != nullptr;
            compound->createElement(index);
            Plug* e = compound->element(index);
            // createElement may leave the slot empty; the path then names nothing.
            if (e == nullptr) return nullptr;
            if (!existed && made != nullptr && *made == nullptr) *made = e;
            current = e;
        } else {
            // The path names nothing: answering the compound instead would let a command act on
            // all of it after the error.
            std::cerr << "Error: index over-estimates array capacity " << std::endl;
            return nullptr;
        }
    }
    return current;
}

Plug* DataBlock::namedPlug(const String& name) const
{
    // Plain names only; no element path is resolved here.
    return plugsByName_.find(std::string_view(name.c_str()));
}

Plug* DataBlock::plugByIndex(int index) const
{
    // Top-level plugs only, in plugs_ order, so an element plug's index is not found here; the
    // first match wins.
    for (Plug* p : plugs_)
        if (p->index() == index) return p;
    return nullptr;
}

void DataBlock::collectPlugsByType(int typeId, std::list<Plug*>& plugs) const
{
    // Compound plugs are skipped whatever their type id.
    for (Plug* p : plugs_)
        if (!p->isCompound() && p->typeId() == typeId) plugs.push_back(p);
}

// ---------------------------------------------------------------------------------------------
// Typed access by name

Plug* DataBlock::plugOrReport(const char* name)
{
    // Goes through plug, so element paths are accepted and element plugs created on the way
    // remain. The report names the owner's path, or nothing for a block without owner.
    Plug* p = plug(std::string_view(name ? name : ""));
    if (p == nullptr)
        std::cerr << "Error: plug " << (name ? name : "") << " does not exist in "
                  << (owner_ ? owner_->path() : String("")) << std::endl;
    return p;
}

double DataBlock::rawDouble(const char* name)
{
    Plug* p = plugOrReport(name);
    // For a missing name each getter below answers zero, false or a fixed zero object that lasts
    // the whole run.
    return p ? p->rawDouble() : 0.0;
}

void DataBlock::update(const char* name)
{
    if (Plug* p = plugOrReport(name)) p->update();
}

bool DataBlock::getBool(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getBool() : false;
}

int DataBlock::getInt(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getInt() : 0;
}

double DataBlock::getDouble(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getDouble() : 0.0;
}

const String& DataBlock::getString(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getString() : missing<String, 0>();
}

const Pnt2d& DataBlock::getPnt2d(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getPnt2d() : missing<Pnt2d, 0>();
}

const Mat2i& DataBlock::getMat2i(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getMat2i() : missing<Mat2i, 0>();
}

const Pnt3d& DataBlock::getPnt3d(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getPnt3d() : missingPnt3d<0>();
}

const Vec3d& DataBlock::getVec3d(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getVec3d() : missing<Vec3d, 0>();
}

const Rgb3d& DataBlock::getRgb3d(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getRgb3d() : missing<Rgb3d, 0>();
}

const Mat3d& DataBlock::getMat3d(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getMat3d() : missing<Mat3d, 0>();
}

const TwistLog& DataBlock::getTwistLog(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getTwistLog() : missingTwistLog<0>();
}

const Mat4d& DataBlock::getMat4d(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getMat4d() : missingMat4d<0>();
}

const std::vector<int>& DataBlock::getIntArray(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getIntArray() : missing<std::vector<int>, 0>();
}

const std::vector<double>& DataBlock::getDoubleArray(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getDoubleArray() : missing<std::vector<double>, 0>();
}

const std::vector<Pnt2d>& DataBlock::getPnt2dArray(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getPnt2dArray() : missing<std::vector<Pnt2d>, 0>();
}

const Pnt2d& DataBlock::getPnt2dArrayAt(const char* name, int i)
{
    Plug* p = plugOrReport(name);
    return p ? p->getPnt2dArrayAt(i) : missing<Pnt2d, 1>();
}

const std::vector<Pnt3d>& DataBlock::getPnt3dArray(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getPnt3dArray() : missing<std::vector<Pnt3d>, 0>();
}

const Pnt3d& DataBlock::getPnt3dArrayAt(const char* name, int i)
{
    Plug* p = plugOrReport(name);
    return p ? p->getPnt3dArrayAt(i) : missingPnt3d<1>();
}

const std::vector<Vec3d>& DataBlock::getVec3dArray(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getVec3dArray() : missing<std::vector<Vec3d>, 0>();
}

const Vec3d& DataBlock::getVec3dArrayAt(const char* name, int i)
{
    Plug* p = plugOrReport(name);
    return p ? p->getVec3dArrayAt(i) : missing<Vec3d, 1>();
}

const std::vector<TwistLog>& DataBlock::getTwistLogArray(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getTwistLogArray() : missing<std::vector<TwistLog>, 0>();
}

const TwistLog& DataBlock::getTwistLogArrayAt(const char* name, int i)
{
    Plug* p = plugOrReport(name);
    return p ? p->getTwistLogArrayAt(i) : missingTwistLog<1>();
}

const std::list<Pnt2d>& DataBlock::getPnt2dList(const char* name)
{
    Plug* p = plugOrReport(name);
    return p ? p->getPnt2dList() : missing<std::list<Pnt2d>, 0>();
}

void* DataBlock::data(const char* name)
{
    Plug* p = plugOrReport(name);
    // No plug gives a null pointer.
    return p ? p->data() : nullptr;
}

void DataBlock::setSignal(const char* name)
{
    // Each setter stores nothing when the name has no plug, after plugOrReport's line.
    if (Plug* p = plugOrReport(name)) p->setSignal();
}

void DataBlock::setBool(const char* name, bool value)
{
    if (Plug* p = plugOrReport(name)) p->setBool(value);
}

void DataBlock::setInt(const char* name, int value)
{
    if (Plug* p = plugOrReport(name)) p->setInt(value);
}

void DataBlock::setDouble(const char* name, double value)
{
    if (Plug* p = plugOrReport(name)) p->setDouble(value);
}

void DataBlock::setString(const char* name, const String& value)
{
    if (Plug* p = plugOrReport(name)) p->setString(value);
}

void DataBlock::setPnt2d(const char* name, const Pnt2d& value)
{
    if (Plug* p = plugOrReport(name)) p->setPnt2d(value);
}

void DataBlock::setMat2i(const char* name, const Mat2i& value)
{
    if (Plug* p = plugOrReport(name)) p->setMat2i(value);
}

void DataBlock::setPnt3d(const char* name, const Pnt3d& value)
{
    if (Plug* p = plugOrReport(name)) p->setPnt3d(value);
}

void DataBlock::setVec3d(const char* name, const Vec3d& value)
{
    if (Plug* p = plugOrReport(name)) p->setVec3d(value);
}

void DataBlock::setRgb3d(const char* name, const Rgb3d& value)
{
    if (Plug* p = plugOrReport(name)) p->setRgb3d(value);
}

void DataBlock::setMat3d(const char* name, const Mat3d& value)
{
    if (Plug* p = plugOrReport(name)) p->setMat3d(value);
}

void DataBlock::setTwistLog(const char* name, const TwistLog& value)
{
    if (Plug* p = plugOrReport(name)) p->setTwistLog(value);
}

void DataBlock::setMat4d(const char* name, const Mat4d& value)
{
    if (Plug* p = plugOrReport(name)) p->setMat4d(value);
}

void DataBlock::setIntArray(const char* name, const std::vector<int>& value)
{
    if (Plug* p = plugOrReport(name)) p->setIntArray(value);
}

void DataBlock::setDoubleArray(const char* name, const std::vector<double>& value)
{
    if (Plug* p = plugOrReport(name)) p->setDoubleArray(value);
}

void DataBlock::setPnt2dArray(const char* name, const std::vector<Pnt2d>& value)
{
    if (Plug* p = plugOrReport(name)) p->setPnt2dArray(value);
}

void DataBlock::setPnt2dArrayAt(const char* name, int i, const Pnt2d& value)
{
    if (Plug* p = plugOrReport(name)) p->setPnt2dArrayAt(i, value);
}

void DataBlock::setPnt3dArray(const char* name, const std::vector<Pnt3d>& value)
{
    if (Plug* p = plugOrReport(name)) p->setPnt3dArray(value);
}

void DataBlock::setPnt3dArrayAt(const char* name, int i, const Pnt3d& value)
{
    if (Plug* p = plugOrReport(name)) p->setPnt3dArrayAt(i, value);
}

void DataBlock::setVec3dArray(const char* name, const std::vector<Vec3d>& value)
{
    if (Plug* p = plugOrReport(name)) p->setVec3dArray(value);
}

void DataBlock::setVec3dArrayAt(const char* name, int i, const Vec3d& value)
{
    if (Plug* p = plugOrReport(name)) p->setVec3dArrayAt(i, value);
}

void DataBlock::setTwistLogArray(const char* name, const std::vector<TwistLog>& value)
{
    if (Plug* p = plugOrReport(name)) p->setTwistLogArray(value);
}

void DataBlock::setTwistLogArrayAt(const char* name, int i, const TwistLog& value)
{
    if (Plug* p = plugOrReport(name)) p->setTwistLogArrayAt(i, value);
}

void DataBlock::setPnt2dList(const char* name, const std::list<Pnt2d>& value)
{
    if (Plug* p = plugOrReport(name)) p->setPnt2dList(value);
}

void DataBlock::setData(const char* name, const void* value)
{
    if (Plug* p = plugOrReport(name)) p->setData(value);
}

// ---------------------------------------------------------------------------------------------
// Scene file

void DataBlock::write(std::ostream& out) const
{
    // Counter 7 with plugs a and b writes "{\n7\n", a, ",\n", b, "\n}\n"; no plugs and counter 0
    // give "{\n0\n\n}\n".
    out << "{\n";
    // The counter precedes the plugs, so read restores it before any plug is made.
    PlugText::writeInteger(out, plugCounter_);
    out << '\n';
    for (std::size_t i = 0; i < plugs_.size(); ++i) {
        if (i > 0) out << ",\n";
        plugs_[i]->write(out);
    }
    out << "\n}\n";
}

bool DataBlock::read(std::istream& in, PointerMap& pointers, FixupMap& fixups,
                     std::list<Plug*>& unstored)
{
    // The windows show plugs that are about to go.
    closeEditors();
    // Windows close, then every plug is disconnected and deleted, so a read starts from an empty
    // block even when it then fails.
    clear();
    String token;
    readToken(in, token);
    if (!(token == "{")) return SceneTokens::fail(in, "\"{\" expected before a node's plugs.");
    int counter = 0;
    // A bad counter fails with the block already emptied and plugCounter_ unchanged.
    if (!PlugText::readInt(in, counter)) return false;
    plugCounter_ = counter;
    for (;;) {
        readToken(in, token);
        // A "}" right after the counter is an empty block.
        if (token == "}") return true;
        const Plug::Creator creator = Plug::creatorFor(std::string_view(token.c_str()));
        if (creator == nullptr) {
            // An empty token is the end of the stream, reported apart from an unknown type name.
            if (token.empty()) return SceneTokens::fail(in, "scene file ends inside a node's plugs.");
            return SceneTokens::fail(in, (std::string("unknown plug type ") + token.c_str()
                                          + " in scene file.").c_str());
        }
        long long id = 0;
        if (!SceneTokens::readId(in, id)) return SceneTokens::fail(in, "plug id expected.");
        Plug* plug = creator(this);
        // The plug is recorded under its file id before its body is read.
        pointers.addPlug(id, plug);
        const bool ok = plug->read(in, pointers, fixups);
        // Entered even when damaged, so that the block owns (and deletes) it.
        enterPlug(plug);
        if (!ok) return false;
        // Plugs that are not stored go to the caller through unstored.
        if (!plug->isStored()) unstored.push_back(plug);
        readToken(in, token);
        // After each plug only "," (another plug follows) or "}" is accepted.
        if (token == "}") return true;
        if (!(token == ",")) return SceneTokens::fail(in, "\",\" or \"}\" expected between plugs.");
    }
}

bool DataBlock::finishLoad(const std::vector<DataBlock*>& blocks,
                           const std::function<bool(const Plug*)>& staying)
{
    // tops holds the top-level plugs of every block given (null blocks skipped); all holds those
    // plugs with their element plugs in pre-order.
    std::vector<Plug*> tops;
    std::vector<Plug*> all;
    for (DataBlock* b : blocks)
        if (b != nullptr)
            for (Plug* p : b->plugs_) {
                tops.push_back(p);
                collectWithElements(p, all);
            }
    // Each compound neutralises what it rejected before any link is examined.
    for (Plug* p : all)
        if (p->isCompound()) static_cast<TPlug*>(p)->neutraliseRejected();
    // Placeholders first, then the links that the rest of the file contradicts.
    bool sound = true;
    // Only plugs still marked linksPending_ by a read take part in these steps; a failed check
    // makes the answer false, but every step still runs.
    for (Plug* p : all)
        if (p->linksPending_ && !p->dropUnresolvedLinks()) sound = false;
    for (Plug* p : all)
        if (p->linksPending_ && !p->checkLoadedInput()) sound = false;
    // Cycles on the graph as it will run.
    std::vector<Plug*> kept;
    // staying picks the top-level plugs kept for the cycle search; an empty function keeps them
    // all. The other steps run over every plug.
    for (Plug* p : tops)
        if (!staying || staying(p)) kept.push_back(p);
    for (Plug* p : all)
        if (p->linksPending_) p->dropInputIntoProducedPlug();
    // Inputs that close a cycle among the kept plugs are dropped, as is the input of a kept plug
    // written back by what reads it; neither makes the answer false.
    for (Plug* p : Plug::cycleClosingInputs(kept)) p->dropCycleClosingInput();
    for (Plug* p : kept)
        if (p->linksPending_ && p->writtenBackByWhatReadsIt()) p->dropCycleClosingInput();
    // Once the whole links stand: an element link below one would never be read.
    for (Plug* p : all)
        if (p->linksPending_) p->dropInputBelowLinkedPlug();
    for (Plug* p : all)
        if (p->linksPending_ && !p->dropForeignOutputs()) sound = false;
    // Clearing the mark makes each step above act once per loaded plug; a later finishLoad leaves
    // these plugs alone.
    for (Plug* p : all) p->linksPending_ = false;
    // Storage: destinations give up what their creators gave them and share their source's,
    // propagated from the start of every chain; element plugs follow their compounds. (An
    // array destination loses its element plugs here, as it does when connected.)
    for (Plug* p : tops) p->resolveLoadedStorage();
    for (Plug* p : tops)
        if (p->input() == nullptr) {
            // An unconnected plug left without storage gets new storage, and storageMoved is then
            // called on every unconnected top-level plug.
            if (*p->dataRef() == nullptr) p->allocData();
            p->storageMoved();
        }
    for (Plug* p : tops)
        if (p->input() != nullptr && *p->dataRef() == nullptr && p->typeId() != PlugSignal::id)
            Plug::disconnect(p->input(), p);
    // False when a placeholder, loaded-input or foreign-output check failed; the links and storage
    // are settled either way.
    return sound;
}
