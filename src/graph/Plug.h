#pragma once

#include "math/String.h"

#include <cstdint>
#include <iosfwd>
#include <list>
#include <map>
#include <string_view>
#include <vector>

class DagNode;
class DataBlock;
class PointerMap;
class FixupMap;
struct Pnt2d;
struct Pnt3d;
struct Vec3d;
struct Rgb3d;
struct Mat2i;
struct Mat3d;
struct TwistLog;
class Mat4d;

// One typed attribute of a node, held in the node's DataBlock. Values are pulled (a dirty plug
// is brought up to date when read, from its input or by its node's compute) and dirtiness is
// pushed along declared dependencies and output connections. Connected plugs share one value
// storage; every concrete type keeps a pointer to its value and hands out its address through
// dataRef(), which is how storage is shared and re-pointed.
//
// Storage invariant kept by every operation that changes a connection or moves a value:
// a top-level plug with an input always points at its input's current storage, and an element
// plug at its component inside its compound's current storage, however long the chain.
class Plug {
public:
    enum Flag : std::uint32_t {
        Computing = 0x1,
        Dirty = 0x2,
        Editable = 0x4,
        Selected = 0x8,
        Stored = 0x10,
    };

    using Creator = Plug* (*)(DataBlock*);
    using Registry = std::map<String, Creator>;

    // Short form, used by the creators of the registry: no name, flags 0.
    explicit Plug(DataBlock* block);
    // Full form: both names set, Editable/Stored as asked, parent null for a top-level plug.
    Plug(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent);
    virtual ~Plug();

    Plug(const Plug&) = delete;
    Plug& operator=(const Plug&) = delete;

    // --- fields -------------------------------------------------------------------------
    DataBlock* block() const { return block_; }
    Plug* parent() const { return parent_; }
    void setParent(Plug* parent) { parent_ = parent; }
    const String& name() const { return name_; }
    const String& name2() const { return name2_; }
    // Sets the name and the second name together.
    void setName(const String& name);
    std::uint32_t flags() const { return flags_; }
    // Replaces the whole flag word (declaration and scene reading only).
    void setFlags(std::uint32_t flags) { flags_ = flags; }
    bool hasFlag(std::uint32_t flag) const { return (flags_ & flag) != 0; }
    bool isDirty() const { return hasFlag(Dirty); }
    bool isComputing() const { return hasFlag(Computing); }
    bool isEditable() const { return hasFlag(Editable); }
    bool isStored() const { return hasFlag(Stored); }
    void markDirty() { flags_ |= Dirty; }
    void clearDirty() { flags_ &= ~std::uint32_t(Dirty); }
    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }
    Plug* input() const { return input_; }
    const std::vector<Plug*>& affected() const { return affected_; }
    // Plugs of the same node whose compute reads this plug without being made out of date by
    // it (DataBlock::readsWithoutDirtying): dirtying does not follow them, the cycle test does.
    const std::vector<Plug*>& quietlyAffected() const { return quietlyAffected_; }
    // Plugs of the same node that this plug's compute writes besides this plug (the state a
    // frame step carries on, DataBlock::computeWrites): what they hold then follows from what
    // the compute reads. The cycle test follows them, and through a written plug that shares
    // its input's storage on to that input, which the write reaches; dirtying does not.
    const std::vector<Plug*>& written() const { return written_; }
    const std::vector<Plug*>& outputs() const { return outputs_; }
    // Who, besides the user, writes the plug whatever its input (DataBlock::writtenBy, and a
    // node of its own for a single instance: DagNode::writerOf), and so the storage a link
    // shares with its source. None for a plug that only the user and its own computes write.
    enum class Writer : std::uint8_t {
        None,
        // A query point: other nodes' computes write it and then read what its node computes
        // from it.
        Queries,
        // A record its node writes when the scene is saved.
        Save,
        // State that other nodes' frame steps keep in it (a ring's arc length along its path).
        OtherSteps,
        // The playback bar, as it plays (the frame of the scene's clock).
        Playback,
        // The viewport and the renderer, as they draw, pick and look through a camera.
        Drawing,
        // The selection.
        Selection,
        // The manipulator: the selection shows and hides it, a click on a handle chooses it.
        Manipulator,
        // A plug the viewport and the renderer link to the camera they draw through, whatever
        // its input.
        ViewWiring,
        // A plug through which the selection links the manipulator to the node it moves, whatever
        // its input.
        ManipulatorWiring,
    };
    Writer writer() const { return writer_; }
    void setWriter(Writer writer) { writer_ = writer; }
    // Whether the program links the plug itself (ViewWiring, ManipulatorWiring): then it takes
    // no other link, and the program's own goes through Plug::wire.
    static bool isWiring(Writer writer) { return writer == Writer::ViewWiring || writer == Writer::ManipulatorWiring; }
    // A point its node computes that the user places too (DataBlock::placedPoints): a curve's
    // handles, which move its points and follow its frame. A link into one of its components
    // holds as a value set there does, until what the point is computed from moves it.
    bool isPlacedPoint() const { return placedPoint_; }
    void markPlacedPoint() { placedPoint_ = true; }
    // Append to the lists without any test (DataBlock::addAffected does the tests).
    void appendAffected(Plug* plug) { affected_.push_back(plug); }
    void appendQuietlyAffected(Plug* plug) { quietlyAffected_.push_back(plug); }
    void appendWritten(Plug* plug) { written_.push_back(plug); }
    // Empties the lists of dependents and of written plugs.
    void clearAffected()
    {
        affected_.clear();
        quietlyAffected_.clear();
        written_.clear();
    }

    // --- owner and utilities ------------------------------------------------------------
    DagNode* node() const;
    DagNode* inputNode() const;
    // The owner nodes of the outputs; a run of outputs of one node gives one entry.
    void outputNodes(std::vector<DagNode*>& nodes) const;
    // "x"/"r" 0, "y"/"g" 1, "z"/"b" 2, "w"/"a" 3, else the leading decimal number (atoi).
    static int componentIndex(const String& text);
    static int componentIndex(std::string_view text);
    // The topmost plug of the parent chain (the plug itself when it has no parent).
    Plug* topPlug();
    // The plug's whole path as a command line names it, for messages: the node's path
    // (DagNode::path), a dot, the plug's name and, for an element plug, the indexes down to it:
    // ":Transform1.matChild.12", ":Bezier3d0.pts.2.0".
    String describe() const;

    // --- virtual operations -------------------------------------------------------------
    virtual void setDirty();
    virtual void disconnectAll();
    virtual void setSelected(bool selected);
    virtual void deselect();
    virtual bool isSelected() const;
    virtual bool isElementSelected(int i);
    virtual void setEditable(bool editable);
    virtual bool rawBool() const;
    virtual int rawInt() const;
    virtual double rawDouble() const;
    virtual void update();

    virtual bool getBool();
    virtual int getInt();
    virtual double getDouble();
    virtual const String& getString();
    virtual const Pnt2d& getPnt2d();
    virtual const Mat2i& getMat2i();
    virtual const Pnt3d& getPnt3d();
    virtual const Vec3d& getVec3d();
    virtual const Rgb3d& getRgb3d();
    virtual const Mat3d& getMat3d();
    virtual const TwistLog& getTwistLog();
    virtual const Mat4d& getMat4d();
    virtual const std::vector<int>& getIntArray();
    virtual const std::vector<double>& getDoubleArray();
    virtual const std::vector<Pnt2d>& getPnt2dArray();
    virtual const Pnt2d& getPnt2dArrayAt(int i);
    virtual const std::vector<Pnt3d>& getPnt3dArray();
    virtual const Pnt3d& getPnt3dArrayAt(int i);
    virtual const std::vector<Vec3d>& getVec3dArray();
    virtual const Vec3d& getVec3dArrayAt(int i);
    virtual const std::vector<TwistLog>& getTwistLogArray();
    virtual const TwistLog& getTwistLogArrayAt(int i);
    virtual const std::list<Pnt2d>& getPnt2dList();
    // Brings the plug up to date like update() and returns the address of its value.
    virtual void* data();

    virtual void setSignal();
    virtual void setBool(bool value);
    virtual void setInt(int value);
    virtual void setDouble(double value);
    virtual void setString(const String& value);
    virtual void setPnt2d(const Pnt2d& value);
    virtual void setMat2i(const Mat2i& value);
    virtual void setPnt3d(const Pnt3d& value);
    virtual void setVec3d(const Vec3d& value);
    virtual void setRgb3d(const Rgb3d& value);
    virtual void setMat3d(const Mat3d& value);
    virtual void setTwistLog(const TwistLog& value);
    virtual void setMat4d(const Mat4d& value);
    virtual void setIntArray(const std::vector<int>& value);
    virtual void setDoubleArray(const std::vector<double>& value);
    virtual void setPnt2dArray(const std::vector<Pnt2d>& value);
    virtual void setPnt2dArrayAt(int i, const Pnt2d& value);
    virtual void setPnt3dArray(const std::vector<Pnt3d>& value);
    virtual void setPnt3dArrayAt(int i, const Pnt3d& value);
    virtual void setVec3dArray(const std::vector<Vec3d>& value);
    virtual void setVec3dArrayAt(int i, const Vec3d& value);
    virtual void setTwistLogArray(const std::vector<TwistLog>& value);
    virtual void setTwistLogArrayAt(int i, const TwistLog& value);
    virtual void setPnt2dList(const std::list<Pnt2d>& value);
    // assign() of the value, then setDirty(); no comparison with the old value.
    virtual void setData(const void* value);

    virtual bool isDriven() const;
    virtual bool isArray() const;
    virtual int numElements() const;
    virtual void resize(int count, const void* fill);
    virtual void collectByType(int typeId, std::list<Plug*>& plugs);
    virtual bool isCompound() const { return false; }
    // Evaluates the plug through its own typed read, ignoring the result (update() for types
    // without one).
    virtual void evaluate() { update(); }

    virtual int typeId() const = 0;
    virtual const String& typeName() const = 0;
    // Releases the storage the plug owns (none for an element plug) and empties the reference.
    virtual void freeData() = 0;
    // Gives a plug whose reference is empty fresh storage of its type, value unset.
    virtual void allocData() = 0;
    // The address of the value reference.
    virtual void** dataRef() = 0;
    // This plug's value reference becomes the source's.
    virtual void shareData(Plug* source);
    // Copies a value of the plug's type in, without change test or notification.
    virtual void assign(const void* value) = 0;

    // Scene-file record (reading returns false, after an "Error: " line or a failed stream,
    // when the record is damaged; the stream is then left failed).
    virtual void writeHeader(std::ostream& out) const;
    virtual void writeValue(std::ostream& out) const = 0;
    virtual void writeLinks(std::ostream& out);
    virtual bool readHeader(std::istream& in);
    virtual bool readValue(std::istream& in) = 0;
    virtual bool readLinks(std::istream& in, PointerMap& pointers, FixupMap& fixups);
    virtual void write(std::ostream& out);
    virtual bool read(std::istream& in, PointerMap& pointers, FixupMap& fixups);
    bool readConnections(std::istream& in, FixupMap& fixups);

    void pushPickName() const;
    void popPickName() const;

    // --- connections --------------------------------------------------------------------
    // A connection from source to destination, made or about to be made.
    struct Link {
        Plug* source = nullptr;
        Plug* destination = nullptr;
    };

    // Refuses (with an "Error: " line, changing nothing) a plug to itself, plugs of different
    // types, a link that a write would overwrite and write into its source (whyWrittenOver), a
    // link from or into a component of a plug that scene files do not store (whyNotSaved), a
    // link that reading would never follow (into an element of a plug that has an input, or
    // into a plug that keeps element plugs with inputs of their own), and a connection that would
    // close a cycle; returns whether the link was made.
    static bool connect(Plug* source, Plug* destination);
    // The program's own link into a plug that it links itself (isWiring): connect, but for the
    // refusal of every other link into such a plug.
    static bool wire(Plug* source, Plug* destination);
    // Whether connect (wire, with wiring) would refuse the link; writes the "Error: " line it
    // would write. A link made together with this one (alongWith) counts as made already.
    static bool refuses(const Link& link, const Link* alongWith = nullptr, bool wiring = false);
    // Whether linking source -> destination would make the source's value depend on itself, or
    // is a plug to itself. A value depends on its input and on the plugs that its node declares
    // to affect it or to be read without dirtying it; with alongWith, that link counts as made
    // already. Plugs are judged whole: an element stands for the top-level plug it lies in, with
    // all the links of its elements.
    // connect, parent and the loader all ask here.
    static bool wouldCycle(Plug* source, Plug* destination, const Link* alongWith = nullptr);
    static void disconnect(Plug* source, Plug* destination);
    // The links to drop between a set of plugs (a loaded file's top-level plugs, in file order,
    // with their elements' links; links to or from other plugs are not followed, dependencies
    // are) so that no value depends on itself, plugs judged whole as wouldCycle judges them; each
    // given by its destination, in the order found. Each closes a cycle with the links not found
    // before it, as connect would refuse it; a link that closes none is not among them. One
    // depth-first pass over the links and dependencies: linear in their number, whatever it
    // finds.
    static std::vector<Plug*> cycleClosingInputs(const std::vector<Plug*>& plugs);
    // Whether a compute of its node computes this top-level plug (a declared dependency of
    // either kind leads to it).
    bool isComputedByItsNode() const;
    // Whether a compute of its node writes this top-level plug besides the plug it computes
    // (DataBlock::computeWrites: the state a frame step carries on).
    bool isWrittenByItsStep() const;
    // Who besides the user writes this top-level plug: what its type declares, else what its
    // node answers for itself (DagNode::writerOf).
    Writer writtenBy() const;
    // Why a write would overwrite what a link into this plug brings, whole or by component (its
    // writer, or its node's step), or by component only (a plug its node computes, the points
    // the user places too aside), naming the plug in about; null when none would.
    const char* whyWrittenOver(const Plug*& about) const;
    // Why a link of this plug would be lost on saving (a component of a plug that scene files
    // do not store, which they store no component of), naming that plug in about; null when
    // none would.
    const char* whyNotSaved(const Plug*& about) const;
    // Why connect refuses every link into this plug whatever its source (whyInputLost, then
    // whyNotSaved), naming the plug in about; null when it refuses none on that ground.
    const char* whyNoInput(const Plug*& about) const;
    // Why an input of this plug would be written over or never read (whyWrittenOver, an element
    // of a plug with an input, a plug over an element with an input of its own that it keeps),
    // naming the plug in about; null when none would.
    const char* whyInputLost(const Plug*& about) const;
    // The nearest plug above this element that has an input (whose value it then reads), or null.
    Plug* linkedAbove() const;
    // An element plug below this plug that has an input of its own, or null.
    Plug* elementLinkedBelow() const;
    // Input and outputs of this plug only (not those of element plugs).
    void disconnectLinks();

    // The value storage of this plug has moved or been replaced: re-derive element places and
    // re-point every top-level plug downstream that shares it.
    virtual void storageMoved();

    // --- observing evaluation ------------------------------------------------------------
    // Told of each compute as it begins and ends, and of each plug read or written in between
    // (a typed read, update, data or a raw read; a typed write, whether or not it changes the
    // value, an assignment, or a notification of the plug's dependents), so that a test can
    // record what every compute reads and writes. The program installs none: a read or a write
    // then costs one test of a null pointer.
    class ReadObserver {
    public:
        virtual ~ReadObserver() = default;
        virtual void computeBegins(const Plug* plug) = 0;
        virtual void computeEnds(const Plug* plug) = 0;
        virtual void plugRead(const Plug* plug) = 0;
        virtual void plugWritten(const Plug*) {}
    };
    static void observeReads(ReadObserver* observer) { readObserver_ = observer; }

    // --- plug-type registry -------------------------------------------------------------
    static Registry& typeRegistry();
    static void registerType(const String& typeName, Creator creator);
    static Creator creatorFor(std::string_view typeName);

    // The id under which an object is written to scene files (its address, 0 for null).
    static long long idOf(const void* object);

    // Load bookkeeping: between reading a record and DataBlock::finishLoad the links hold
    // placeholders and must not be followed.
    bool linksPending() const { return linksPending_; }
    // Drops input, dependencies and outputs without touching any other plug (a record of a
    // damaged file that was left out).
    void forgetLinks();

protected:
    // Every read of the plug's value passes here.
    void noteRead() const
    {
        if (readObserver_ != nullptr) [[unlikely]]
            readObserver_->plugRead(this);
    }
    // Every write of the plug's value passes here.
    void noteWrite() const
    {
        if (readObserver_ != nullptr) [[unlikely]]
            readObserver_->plugWritten(this);
    }
    // Evaluation step shared by every typed read: brings a dirty plug up to date (an element
    // plug first brings its compound up to date, whose value it lies in). Returns true
    // when the plug is an element with an input of its own inside an undriven compound, in
    // which case the caller copies its input's value into place (after reading it). A clean
    // plug costs the flag test alone.
    bool pullInput()
    {
        noteRead();
        if (parent_ != nullptr) [[unlikely]]
            pullCompound();
        return (flags_ & (Computing | Dirty)) == Dirty && pullDirty();
    }
    // Runs the owner's compute for this plug, flagged Computing meanwhile.
    void computeNow();
    void reportReadError(const char* typeName) const;
    void reportWriteError(const char* typeName) const;
    void reportNamedReadError(const char* typeName) const;
    void reportNamedWriteError(const char* typeName) const;
    // Links of a plug read from a file, resolved and checked after the fix-up pass.
    friend class DataBlock;
    // Each returns false when it dropped a link that only a damaged file holds.
    bool dropUnresolvedLinks();
    // An input that contradicts the file is dropped (returns false).
    bool checkLoadedInput();
    // An input that would close a cycle (cycleClosingInputs) is dropped without counting as damage.
    void dropCycleClosingInput();
    // An input that a write would overwrite (whyWrittenOver) is dropped, as connect refuses it.
    void dropInputIntoProducedPlug();
    // An element's input below a plug that has an input is dropped, as connect refuses it.
    void dropInputBelowLinkedPlug();
    // Drops the input with the loader's line: "about" and why it takes no link.
    void dropInputBecause(const Plug* about, const char* why);
    bool dropForeignOutputs();
    // A loaded destination gives up the storage its creator gave it; its source's reaches it
    // with the propagation from the start of its chain.
    virtual void resolveLoadedStorage();

    // Drops every link before the storage is released: never re-allocates this plug's own
    // storage and never follows placeholders of a plug still being loaded. Every concrete
    // destructor calls it before releasing its storage; ~Plug calls it again (a no-op then).
    virtual void detachForDestruction();

private:
    // Links source -> destination once the link is known to be sound; returns true.
    static bool makeLink(Plug* source, Plug* destination);
    bool pullDirty();
    // An element plug's value lies in its compound's: a compound that is out of date is brought
    // up to date before the element is read. Not for elements of arrays and key lists, whose
    // compute may drop the very element being read: those are pulled by the plugs they feed
    // (pullInputsCompound) and by the iterative walk.
    void pullCompound();
    // Before this plug reads its input: when the input is an element, its compound is brought up
    // to date first, whatever its kind. The input may be gone afterwards (dropped with its item).
    void pullInputsCompound();
    // Brings up to date, in an order where each finds what it reads up to date already, every
    // plug that this plug's pull would read: its input, or the plugs its node declares to
    // affect it, and the same for its element plugs, transitively. Iterative: a pull nested
    // deep inside other pulls walks from there instead of recursing further.
    void bringUpstreamUpToDate();
    // A plug being deleted leaves every walk of bringUpstreamUpToDate under way.
    void leaveWalks();
    // Calls visit with each plug whose value this plug's pull reads directly (see above).
    template <class Visit>
    void visitUpstream(Visit&& visit) const;
    void removeOutput(Plug* destination);
    // Calls visit with each plug whose value depends directly on this one's: the plugs it
    // affects and its outputs that take it as input (with alongWith counted as made).
    template <class Visit>
    void visitDependents(const Link* alongWith, Visit&& visit) const;
    // The same for this top-level plug and all its element plugs, each dependent given as its
    // top-level plug.
    template <class Visit>
    void visitWholeDependents(const Link* alongWith, Visit&& visit) const;
    // The same along declared dependencies only (of both kinds) and declared writes, without
    // the links.
    template <class Visit>
    void visitWholeDeclaredDependents(Visit&& visit) const;
    // Calls visit with each plug that this plug's compute writes (written_), and with every
    // top-level plug whose storage such a plug shares upstream (its input, that input's, ...),
    // inputOf giving each plug's input.
    template <class InputOf, class Visit>
    void visitWritten(InputOf&& inputOf, Visit&& visit) const;
    // Whether a step from one plug to a plug that depends on it (visitWholeDependents) for
    // which found answers true lies on the way from the top-level plug from.
    template <class Found>
    static bool reaches(Plug* from, const Link* alongWith, Found&& found);
    // Whether a compute writing this top-level destination (or what shares its storage) depends
    // on its input's value, which it would write: the loader's test of what wouldCycle refuses
    // beyond the loops its one pass over the links finds.
    bool writtenBackByWhatReadsIt();
    // Whether a compute that writes destinationTop's storage (collectWritersOfSharedStorage)
    // depends on the storage of source's chain of inputs, with made counted as made.
    static bool writesBackWhatItReads(const Plug* destinationTop, Plug* source, const Link* made);
    // The plugs whose computes write top or a top-level plug downstream that shares its storage.
    static void collectWritersOfSharedStorage(const Plug* top, std::vector<const Plug*>& writers);

    DataBlock* block_;
    Plug* parent_;
    String name_;
    String name2_;
    std::uint32_t flags_;
    int index_;
    Plug* input_;
    std::vector<Plug*> affected_;
    std::vector<Plug*> quietlyAffected_;
    std::vector<Plug*> written_;
    std::vector<Plug*> outputs_;
    bool linksPending_ = false;
    Writer writer_ = Writer::None;
    bool placedPoint_ = false;
    // Expanded by bringUpstreamUpToDate and not yet brought up to date: a dependency cycle
    // reaching it again goes no further, as a pull reaching a Computing plug does.
    bool onWalk_ = false;

    static inline ReadObserver* readObserver_ = nullptr;
};
