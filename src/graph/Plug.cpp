/*
 * Implements the base of every plug type: link teardown on destruction, naming and path helpers,
 * typed reads and writes that only report an error and answer a shared zero value, pick names, the
 * registry of creators by type name, and the scene-file record. Reading a record sets
 * linksPending_ and leaves input, dependencies and outputs as placeholders that a FixupMap fills
 * from ids. DataBlock::finishLoad then calls the drop and check methods to remove links the file
 * cannot hold, and resolveLoadedStorage to give up storage before sharing. A record is written in
 * the order read takes it back: header, value when Stored, then links.
 */
#include "graph/Plug.h"

#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/FixupMap.h"
#include "graph/PickNameRecord.h"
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
#include "math/Mat2i.h"
#include "math/Mat3d.h"
#include "math/Mat4d.h"
#include "math/Pnt2d.h"
#include "math/Pnt3d.h"
#include "math/Rgb3d.h"
#include "math/TwistLog.h"
#include "math/Vec3d.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// The zero values that failed reads answer: made once, never changed.
template <class T>
const T& zeroOf()
{
    // A function-local static is built on the first call and lives until exit, so the failing
    // accessors can hand out a reference to it; T{} value-initializes it, giving an empty
    // std::vector or std::list.
    static const T zero{};
    return zero;
}

// Mat4d, TwistLog and Pnt3d take their zero from their own zero() instead of from
// value-initialization.
template <>
const Mat4d& zeroOf<Mat4d>()
{
    static const Mat4d zero = Mat4d::zero();
    return zero;
}

template <>
const TwistLog& zeroOf<TwistLog>()
{
    static const TwistLog zero = TwistLog::zero();
    return zero;
}

template <>
const Pnt3d& zeroOf<Pnt3d>()
{
    static const Pnt3d zero = Pnt3d::zero();
    return zero;
}

// Set while typeRegistry fills itself: each registerType call inside the fill calls typeRegistry
// again, which must then return the half-filled map instead of starting the fill over.
bool registering = false;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

Plug::Plug(DataBlock* block)
    : block_(block), parent_(nullptr), flags_(0), index_(block ? block->takePlugIndex() : 0),
      input_(nullptr)
{
}

// Each plug takes the next index from its block, or 0 with no block. Both names start as the given
// name.
Plug::Plug(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
    : block_(block), parent_(parent), name_(name), name2_(name),
      flags_((editable ? Editable : 0u) | (stored ? Stored : 0u)),
      index_(block ? block->takePlugIndex() : 0), input_(nullptr)
{
}

// leaveWalks runs first so that no upstream walk still under way keeps this plug. A plug still
// loading holds placeholders (input_ may be this, list entries null or unresolved), so its links
// are only emptied, never followed.
Plug::~Plug()
{
    leaveWalks();
    // Concrete types have detached already; this only guards a type that forgot to.
    if (linksPending_) {
        input_ = nullptr;
        clearAffected();
        outputs_.clear();
        return;
    }
    // The input forgets this plug before the pointer is cleared; the loop below stops once
    // disconnect has emptied outputs_.
    if (input_ != nullptr) {
        input_->removeOutput(this);
        input_ = nullptr;
    }
    while (!outputs_.empty()) disconnect(this, outputs_.front());
}

void Plug::setName(const String& name)
{
    name_ = name;
    name2_ = name;
}

// ---------------------------------------------------------------------------------------------
// Owner and utilities

DagNode* Plug::node() const
{
    // Null for a plug without a block, otherwise the block's owner.
    return block_ ? block_->owner() : nullptr;
}

DagNode* Plug::inputNode() const
{
    return input_ ? input_->node() : nullptr;
}

// Only neighbouring repeats merge: outputs on nodes A, A, B, A give A, B, A.
void Plug::outputNodes(std::vector<DagNode*>& nodes) const
{
    nodes.clear();
    for (Plug* out : outputs_) {
        DagNode* n = out->node();
        if (nodes.empty() || nodes.back() != n) nodes.push_back(n);
    }
}

// Letters are tested only for one-character text, so "xy" falls to the number rule and gives 0.
// Numbers read like atoi but cannot overflow: " -12" gives -12, "7a" gives 7, "" gives 0, and
// "99999999999" stops at 2147483648 while reading and ends at 2147483647; its negative ends at
// -2147483648, which fits an int.
int Plug::componentIndex(std::string_view text)
{
    if (text.size() == 1) {
        switch (text[0]) {
        case 'x': case 'r': return 0;
        case 'y': case 'g': return 1;
        case 'z': case 'b': return 2;
        case 'w': case 'a': return 3;
        default: break;
        }
    }
    // As atoi reads it: blanks, an optional sign, then the leading digits.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i++] - '0');
        if (value > 2147483648LL) value = 2147483648LL;  // saturate; no caller has such indexes
    }
    if (negative) value = -value;
    if (value > 2147483647LL) value = 2147483647LL;
    return static_cast<int>(value);
}

int Plug::componentIndex(const String& text)
{
    // The text ends at its first NUL, since the view is measured from c_str.
    return componentIndex(std::string_view(text.c_str()));
}

Plug* Plug::topPlug()
{
    Plug* p = this;
    while (p->parent_ != nullptr) p = p->parent_;
    return p;
}

// Names are prefixed while climbing the parents: element "0" under "2" under "pts" builds "0",
// "2.0", then "pts.2.0". A plug without a node gives just the dot before that.
String Plug::describe() const
{
    std::string within = name_.c_str();
    for (const Plug* p = parent_; p != nullptr; p = p->parent_)
        within = std::string(p->name_.c_str()) + "." + within;
    const DagNode* n = node();
    return (n != nullptr ? n->path() : String("")) + "." + String(within.c_str());
}

long long Plug::idOf(const void* object)
{
    // The address as an integer, 0 for null. Ids only match objects of the run that wrote them, so
    // reading resolves them through the FixupMap instead of using them as pointers.
    return static_cast<long long>(reinterpret_cast<std::uintptr_t>(object));
}

// ---------------------------------------------------------------------------------------------
// Flags

void Plug::setSelected(bool selected)
{
    if (selected)
        flags_ |= Selected;
    else
        flags_ &= ~std::uint32_t(Selected);
}

void Plug::deselect()
{
    flags_ &= ~std::uint32_t(Selected);
}

bool Plug::isSelected() const
{
    return hasFlag(Selected);
}

// The base holds one value, so any index answers as the whole plug.
bool Plug::isElementSelected(int)
{
    return isSelected();
}

void Plug::setEditable(bool editable)
{
    if (editable)
        flags_ |= Editable;
    else
        flags_ &= ~std::uint32_t(Editable);
}

// Raw reads of the base answer false, 0 or 0.0 with no error line, unlike the typed reads below.
bool Plug::rawBool() const { return false; }
int Plug::rawInt() const { return 0; }
double Plug::rawDouble() const { return 0.0; }

bool Plug::isArray() const { return false; }
// A non-array plug counts as one element.
int Plug::numElements() const { return 1; }

void Plug::resize(int, const void*)
{
    // Only reports; the plug is left as it was.
    std::cerr << "Error: plug cannot be resized." << std::endl;
}

void Plug::collectByType(int typeId, std::list<Plug*>& plugs)
{
    // The base adds only itself, and only when its type id matches.
    if (this->typeId() == typeId) plugs.push_back(this);
}

// Copies the storage pointer, not the value: afterwards both references name the source's storage.
// What this plug pointed at before is not released here.
void Plug::shareData(Plug* source)
{
    *dataRef() = *source->dataRef();
}


// ---------------------------------------------------------------------------------------------
// The failing typed accessors of the base

void Plug::reportReadError(const char* typeName) const
{
    // The plain reports leave the plug unnamed; the Named ones below add name_.
    std::cerr << "Error: Plug cannot be read as a " << typeName << "." << std::endl;
}

void Plug::reportWriteError(const char* typeName) const
{
    std::cerr << "Error: Plug cannot be written as a " << typeName << "." << std::endl;
}

void Plug::reportNamedReadError(const char* typeName) const
{
    std::cerr << "Error: Plug " << name_ << " cannot be read as a " << typeName << "." << std::endl;
}

void Plug::reportNamedWriteError(const char* typeName) const
{
    std::cerr << "Error: Plug " << name_ << " cannot be written as a " << typeName << "."
              << std::endl;
}

// Each failing read reports and answers false, 0 or a reference to that type's shared zero.
// getInt, getDouble, getString and getDoubleArray name the plug; the others do not.
bool Plug::getBool() { reportReadError("Bool"); return false; }
int Plug::getInt() { reportNamedReadError("Int"); return 0; }
double Plug::getDouble() { reportNamedReadError("Double"); return 0.0; }
const String& Plug::getString() { reportNamedReadError("String"); return zeroOf<String>(); }

const Pnt2d& Plug::getPnt2d()
{
    // Reports the type id instead of a name.
    std::cerr << "Error: Plug cannot be read as a Pnt2d. " << typeId() << " " << std::endl;
    return zeroOf<Pnt2d>();
}

const Mat2i& Plug::getMat2i() { reportReadError("Mat2i"); return zeroOf<Mat2i>(); }
const Pnt3d& Plug::getPnt3d() { reportReadError("Pnt3d"); return zeroOf<Pnt3d>(); }
const Vec3d& Plug::getVec3d() { reportReadError("Vec3d"); return zeroOf<Vec3d>(); }
const Rgb3d& Plug::getRgb3d() { reportReadError("Rgb3d"); return zeroOf<Rgb3d>(); }
const Mat3d& Plug::getMat3d() { reportReadError("Mat3d"); return zeroOf<Mat3d>(); }
const TwistLog& Plug::getTwistLog() { reportReadError("TwistLog"); return zeroOf<TwistLog>(); }
const Mat4d& Plug::getMat4d() { reportReadError("Mat4d"); return zeroOf<Mat4d>(); }

const std::vector<int>& Plug::getIntArray()
{
    reportReadError("IntArray");
    return zeroOf<std::vector<int>>();
}

const std::vector<double>& Plug::getDoubleArray()
{
    reportNamedReadError("DoubleArray");
    return zeroOf<std::vector<double>>();
}

const std::vector<Pnt2d>& Plug::getPnt2dArray()
{
    reportReadError("Pnt2dArray");
    return zeroOf<std::vector<Pnt2d>>();
}

const Pnt2d& Plug::getPnt2dArrayAt(int) { reportReadError("Pnt2dArray"); return zeroOf<Pnt2d>(); }

const std::vector<Pnt3d>& Plug::getPnt3dArray()
{
    reportReadError("Pnt3dArray");
    return zeroOf<std::vector<Pnt3d>>();
}

const Pnt3d& Plug::getPnt3dArrayAt(int) { reportReadError("Pnt3dArray"); return zeroOf<Pnt3d>(); }

const std::vector<Vec3d>& Plug::getVec3dArray()
{
    reportReadError("Vec3dArray");
    return zeroOf<std::vector<Vec3d>>();
}

const Vec3d& Plug::getVec3dArrayAt(int) { reportReadError("Vec3dArray"); return zeroOf<Vec3d>(); }

const std::vector<TwistLog>& Plug::getTwistLogArray()
{
    reportReadError("TwistLogArray");
    return zeroOf<std::vector<TwistLog>>();
}

const TwistLog& Plug::getTwistLogArrayAt(int)
{
    reportReadError("TwistLogArray");
    return zeroOf<TwistLog>();
}

const std::list<Pnt2d>& Plug::getPnt2dList()
{
    reportReadError("Pnt2dList");
    return zeroOf<std::list<Pnt2d>>();
}

// A signal carries no value, so the base write is setDirty alone, with no error.
void Plug::setSignal() { setDirty(); }
// Each failing write calls setDirty before reporting, so the plug is marked out of date although
// nothing was stored.
void Plug::setBool(bool) { setDirty(); reportWriteError("Bool"); }
void Plug::setInt(int) { setDirty(); reportNamedWriteError("Int"); }
void Plug::setDouble(double) { setDirty(); reportWriteError("Double"); }
void Plug::setString(const String&) { setDirty(); reportWriteError("String"); }
void Plug::setPnt2d(const Pnt2d&) { setDirty(); reportWriteError("Pnt2d"); }
void Plug::setMat2i(const Mat2i&) { setDirty(); reportWriteError("Mat2i"); }
void Plug::setPnt3d(const Pnt3d&) { setDirty(); reportWriteError("Pnt3d"); }
void Plug::setVec3d(const Vec3d&) { setDirty(); reportWriteError("Vec3d"); }
void Plug::setRgb3d(const Rgb3d&) { setDirty(); reportWriteError("Rgb3d"); }
void Plug::setMat3d(const Mat3d&) { setDirty(); reportWriteError("Mat3d"); }
void Plug::setTwistLog(const TwistLog&) { setDirty(); reportWriteError("TwistLog"); }
void Plug::setMat4d(const Mat4d&) { setDirty(); reportWriteError("Mat4d"); }
void Plug::setIntArray(const std::vector<int>&) { setDirty(); reportWriteError("IntArray"); }

void Plug::setDoubleArray(const std::vector<double>&)
{
    setDirty();
    reportNamedWriteError("DoubleArray");
}

void Plug::setPnt2dArray(const std::vector<Pnt2d>&) { setDirty(); reportWriteError("Pnt2dArray"); }
void Plug::setPnt2dArrayAt(int, const Pnt2d&) { setDirty(); reportWriteError("Pnt2dArray"); }
void Plug::setPnt3dArray(const std::vector<Pnt3d>&) { setDirty(); reportWriteError("Pnt3dArray"); }
void Plug::setPnt3dArrayAt(int, const Pnt3d&) { setDirty(); reportWriteError("Pnt3dArray"); }
void Plug::setVec3dArray(const std::vector<Vec3d>&) { setDirty(); reportWriteError("Vec3dArray"); }
void Plug::setVec3dArrayAt(int, const Vec3d&) { setDirty(); reportWriteError("Vec3dArray"); }

void Plug::setTwistLogArray(const std::vector<TwistLog>&)
{
    setDirty();
    reportWriteError("TwistLogArray");
}

void Plug::setTwistLogArrayAt(int, const TwistLog&)
{
    setDirty();
    reportWriteError("TwistLogArray");
}

void Plug::setPnt2dList(const std::list<Pnt2d>&) { setDirty(); reportWriteError("Pnt2dList"); }

// ---------------------------------------------------------------------------------------------
// Pick names

void Plug::pushPickName() const
{
    // ForPlug, the type id and index_, the layout the pick decoder reads; each push needs a
    // popPickName after drawing.
    PickNameRecord::push(PickNameRecord::ForPlug, typeId(), index_);
}

void Plug::popPickName() const
{
    PickNameRecord::pop();
}

// ---------------------------------------------------------------------------------------------
// Plug-type registry

Plug::Registry& Plug::typeRegistry()
{
    // Filled on the first call that is not itself inside the fill. A registerType made before any
    // lookup first triggers the fill and then inserts, so it lands after the built-in types and
    // replaces one of the same name.
    static Registry registry;
    static bool filled = false;
    if (!filled && !registering) {
        registering = true;
        registerType(PlugSignal::staticTypeName(), &PlugSignal::create);
        registerType(PlugBool::staticTypeName(), &PlugBool::create);
        registerType(PlugInt::staticTypeName(), &PlugInt::create);
        registerType(PlugDouble::staticTypeName(), &PlugDouble::create);
        registerType(PlugString::staticTypeName(), &PlugString::create);
        registerType(PlugPnt2d::staticTypeName(), &PlugPnt2d::create);
        registerType(PlugMat2i::staticTypeName(), &PlugMat2i::create);
        registerType(PlugPnt3d::staticTypeName(), &PlugPnt3d::create);
        registerType(PlugVec3d::staticTypeName(), &PlugVec3d::create);
        registerType(PlugRgb3d::staticTypeName(), &PlugRgb3d::create);
        registerType(PlugMat3d::staticTypeName(), &PlugMat3d::create);
        registerType(PlugTwistLog::staticTypeName(), &PlugTwistLog::create);
        registerType(PlugMat4d::staticTypeName(), &PlugMat4d::create);
        registerType(PlugIntArray::staticTypeName(), &PlugIntArray::create);
        registerType(PlugDoubleArray::staticTypeName(), &PlugDoubleArray::create);
        registerType(PlugPnt2dArray::staticTypeName(), &PlugPnt2dArray::create);
        registerType(PlugPnt3dArray::staticTypeName(), &PlugPnt3dArray::create);
        registerType(PlugVec3dArray::staticTypeName(), &PlugVec3dArray::create);
        registerType(PlugTwistLogArray::staticTypeName(), &PlugTwistLogArray::create);
        registerType(PlugPnt2dList::staticTypeName(), &PlugPnt2dList::create);
        registering = false;
        filled = true;
    }
    return registry;
}

void Plug::registerType(const String& typeName, Creator creator)
{
    // std::map operator[] inserts or overwrites: a name registered twice keeps the last creator.
    typeRegistry()[typeName] = creator;
}

Plug::Creator Plug::creatorFor(std::string_view typeName)
{
    // A linear scan comparing each key through its c_str, because the map is keyed by String while
    // the name comes as a string_view; an unknown name gives nullptr.
    const Registry& registry = typeRegistry();
    for (const auto& entry : registry)
        if (std::string_view(entry.first.c_str()) == typeName) return entry.second;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Scene-file record

void Plug::writeHeader(std::ostream& out) const
{
    // Name, second name, flag word and index, separated by spaces; readHeader takes them back in
    // this order.
    out << ' ' << name_ << ' ' << name2_ << ' ';
    PlugText::writeInteger(out, flags_);
    out << ' ';
    PlugText::writeInteger(out, index_);
    out << ' ';
}

namespace {

void writeIdList(std::ostream& out, const std::vector<Plug*>& plugs)
{
    // An empty list is written as "[0]": readIdList needs at least one id and skips zeros, so it
    // reads back empty. Two plugs give "[a,b]".
    out << '[';
    if (plugs.empty()) out << '0';
    for (std::size_t i = 0; i < plugs.size(); ++i) {
        if (i > 0) out << ',';
        PlugText::writeInteger(out, Plug::idOf(plugs[i]));
    }
    out << ']';
}

}  // namespace

void Plug::writeLinks(std::ostream& out)
{
    out << ' ';
    // The storage address, so plugs sharing storage write the same value id. The input follows in
    // brackets (0 for none), then the affected and output lists; quietlyAffected_ and written_ are
    // not written.
    PlugText::writeInteger(out, idOf(*dataRef()));
    out << " [";
    PlugText::writeInteger(out, idOf(input_));
    out << ']';
    writeIdList(out, affected_);
    writeIdList(out, outputs_);
}

void Plug::write(std::ostream& out)
{
    out << typeName() << ' ';
    PlugText::writeInteger(out, idOf(this));
    out << ' ';
    writeHeader(out);
    // Only stored plugs write a value; read tests isStored after readHeader, so both agree on
    // whether one follows.
    if (isStored()) writeValue(out);
    writeLinks(out);
}

bool Plug::readHeader(std::istream& in)
{
    // Reads into locals so that a damaged header leaves the plug's fields unchanged.
    String name;
    String name2;
    readToken(in, name);
    readToken(in, name2);
    // The flag word is read as the unsigned word it is written as: a signed read would accept
    // "-1" and leave a word that the next save writes in a form no reader takes back.
    std::uint32_t flags = 0;
    int index = 0;
    if (!PlugText::readFlags(in, flags) || !PlugText::readInt(in, index)) return false;
    if (name.empty() || name2.empty()) return SceneTokens::fail(in, "plug without a name.");
    name_ = name;
    name2_ = name2;
    // Selection is not kept across a save; a plug is never being computed while it is read.
    flags_ = flags & ~std::uint32_t(Selected | Computing);
    // No value follows for an unstored plug, so it is marked Dirty to be brought up to date on its
    // first read.
    if (!isStored()) flags_ |= Dirty;
    index_ = index;
    return true;
}

namespace {

bool expectToken(std::istream& in, const char* token)
{
    String t;
    readToken(in, t);
    // Any other token fails the stream with a line naming the expected one.
    if (!(t == token)) return SceneTokens::fail(in, (std::string("\"") + token + "\" expected in a plug record.").c_str());
    return true;
}

// One bracket list of ids after its "[" was read: ids until "]", 0 entries skipped.
bool readIdList(std::istream& in, std::vector<long long>& ids)
{
    // An id must come before each separator, so "[]" fails.
    for (;;) {
        long long id = 0;
        if (!SceneTokens::readId(in, id)) return SceneTokens::fail(in, "plug id expected.");
        if (id != 0) ids.push_back(id);
        String t;
        readToken(in, t);
        if (t == "]") return true;
        if (!(t == ",")) return SceneTokens::fail(in, "\",\" or \"]\" expected in a plug's links.");
    }
}

}  // namespace

bool Plug::readConnections(std::istream& in, FixupMap& fixups)
{
    // Set first so that the destructor and the loader treat these lists as placeholders. Every
    // list is emptied, including quietlyAffected_ and written_, which the file does not carry.
    linksPending_ = true;
    input_ = nullptr;
    clearAffected();
    outputs_.clear();
    long long inputId = 0;
    if (!expectToken(in, "[")) return false;
    if (!SceneTokens::readId(in, inputId)) return SceneTokens::fail(in, "input id expected.");
    if (!expectToken(in, "]") || !expectToken(in, "[")) return false;
    std::vector<long long> affectedIds;
    std::vector<long long> outputIds;
    if (!readIdList(in, affectedIds) || !expectToken(in, "[") || !readIdList(in, outputIds))
        return false;
    // An input id that finds no plug leaves the self-pointer below, which dropUnresolvedLinks
    // turns back into null.
    if (inputId != 0) {
        input_ = this;  // placeholder until the fix-up pass
        fixups.addPlugPlace(inputId, &input_);
    }
    // Each slot starts null and the FixupMap fills slot i once the plug of id i is known; slots
    // left null are erased by dropUnresolvedLinks.
    affected_.assign(affectedIds.size(), nullptr);
    for (std::size_t i = 0; i < affectedIds.size(); ++i)
        fixups.addPlugListPlace(affectedIds[i], &affected_, i);
    outputs_.assign(outputIds.size(), nullptr);
    // The node is told it feeds a plug whenever the record lists any output, resolved or not.
    if (!outputIds.empty())
        if (DagNode* fed = node()) fed->noteFedAPlug();
    for (std::size_t i = 0; i < outputIds.size(); ++i)
        fixups.addPlugListPlace(outputIds[i], &outputs_, i);
    return true;
}

bool Plug::readLinks(std::istream& in, PointerMap&, FixupMap& fixups)
{
    // The value id is not needed: shared storage is rebuilt from the connections once the
    // whole file is read (DataBlock::finishLoad), which also covers sources that were not
    // stored and damaged ids.
    long long valueId = 0;
    if (!SceneTokens::readId(in, valueId)) return SceneTokens::fail(in, "value id expected.");
    return readConnections(in, fixups);
}

bool Plug::read(std::istream& in, PointerMap& pointers, FixupMap& fixups)
{
    if (!readHeader(in)) return false;
    // A value sits between header and links only for stored plugs, as write put it.
    if (isStored() && !readValue(in)) return false;
    return readLinks(in, pointers, fixups);
}

// ---------------------------------------------------------------------------------------------
// Completing the links of a loaded plug (DataBlock::finishLoad)

void Plug::forgetLinks()
{
    // linksPending_ is cleared too, so the destructor takes the normal path and finds nothing to
    // detach.
    input_ = nullptr;
    clearAffected();
    outputs_.clear();
    linksPending_ = false;
}

bool Plug::dropUnresolvedLinks()
{
    // Unresolved ids are dropped silently: the self-placeholder and null slots go before any count
    // is compared. Example: affected read as A, null, this, A, P of another block becomes A, this,
    // A, P, then kept holds A alone; 1 differs from 4, so the line is written and false returned.
    if (input_ == this) input_ = nullptr;
    affected_.erase(std::remove(affected_.begin(), affected_.end(), nullptr), affected_.end());
    outputs_.erase(std::remove(outputs_.begin(), outputs_.end(), nullptr), outputs_.end());
    // A dependency reaches only plugs of the same block, each once.
    std::vector<Plug*> kept;
    for (Plug* p : affected_) {
        // A self-dependency, one into another block, or a repeat counts as damage.
        if (p == this || p->block_ != block_) continue;
        if (std::find(kept.begin(), kept.end(), p) == kept.end()) kept.push_back(p);
    }
    bool sound = true;
    if (kept.size() != affected_.size()) {
        std::cerr << "Error: dependencies of " << describe() << " outside its node were dropped."
                  << std::endl;
        sound = false;
    }
    affected_.swap(kept);
    // Each output once.
    std::vector<Plug*> outs;
    // Repeats are removed, keeping first occurrences; unlike dependencies, outputs in other blocks
    // stay.
    for (Plug* p : outputs_)
        if (std::find(outs.begin(), outs.end(), p) == outs.end()) outs.push_back(p);
    if (outs.size() != outputs_.size()) {
        std::cerr << "Error: repeated outputs of " << describe() << " were dropped." << std::endl;
        sound = false;
    }
    outputs_.swap(outs);
    return sound;
}

bool Plug::checkLoadedInput()
{
    if (input_ == nullptr) return true;
    Plug* source = input_;
    const char* fault = nullptr;
    // Tests in order: the source must have been read from this file, be of the same type, and list
    // this plug among its outputs; the first failure names the fault.
    if (!source->linksPending_)
        fault = "its input is not part of the file";
    else if (source->typeId() != typeId())
        fault = "its input is of another plug type";
    else if (std::find(source->outputs_.begin(), source->outputs_.end(), this)
             == source->outputs_.end())
        fault = "its input does not list it as an output";
    if (fault == nullptr) return true;
    std::cerr << "Error: input of " << describe() << " dropped: " << fault << "." << std::endl;
    // Only a loaded source's outputs are edited; a source outside the file is left as it is.
    if (source->linksPending_) source->removeOutput(this);
    input_ = nullptr;
    return false;
}

void Plug::dropInputBecause(const Plug* about, const char* why)
{
    std::cerr << "Error: input of " << describe() << " dropped: " << about->describe() << " " << why << "."
              << std::endl;
    // Callers check input_ first; this step assumes it is non-null.
    input_->removeOutput(this);
    input_ = nullptr;
}

void Plug::dropInputIntoProducedPlug()
{
    if (input_ == nullptr) return;
    const Plug* about = nullptr;
    // whyWrittenOver sets about to the plug it names; null means no write overwrites the link.
    const char* why = whyWrittenOver(about);
    if (why == nullptr) return;
    // A plug the program links itself keeps the program's own link, as a scene saved with it
    // holds it.
    const DagNode* owner = node();
    // The exception needs all four: a top-level plug, a wiring writer, a node, and that node
    // recognizing exactly this source as its own link.
    if (parent_ == nullptr && isWiring(writtenBy()) && owner != nullptr && owner->isOwnWiring(this, input_)) return;
    dropInputBecause(about, why);
}

void Plug::dropInputBelowLinkedPlug()
{
    if (input_ == nullptr) return;
    // The element reads what its linked ancestor brings, so its own input would never be followed.
    if (const Plug* whole = linkedAbove()) dropInputBecause(whole, "is linked as a whole");
}

void Plug::dropCycleClosingInput()
{
    // Refused as connect refuses it, and the rest of the file stands: the file is consistent,
    // only that link was one no command could make.
    if (input_ == nullptr) return;
    std::cerr << "Error: input of " << describe() << " dropped: its input would close a cycle."
              << std::endl;
    // Both ends are edited: the source forgets this output before the input is cleared.
    input_->removeOutput(this);
    input_ = nullptr;
}

bool Plug::dropForeignOutputs()
{
    // An output whose input is another plug (or none) contradicts the file.
    bool sound = true;
    std::vector<Plug*> kept;
    // Kept only while the output's input_ points back at this plug, as input_ stands when called.
    // Example: outputs B and C, with C fed by D, keep B and return false.
    for (Plug* p : outputs_) {
        if (p->input_ == this)
            kept.push_back(p);
        else
            sound = false;
    }
    if (!sound)
        std::cerr << "Error: outputs of " << describe() << " that are fed by another plug were dropped."
                  << std::endl;
    outputs_.swap(kept);
    return sound;
}

void Plug::resolveLoadedStorage()
{
    // Called on top-level plugs with an input: the storage their creator gave them goes, the
    // source's comes with the propagation from the chain's start.
    if (parent_ == nullptr && input_ != nullptr) freeData();
}
