#pragma once

#include "graph/Plug.h"
#include "graph/PlugNameIndex.h"
#include "math/String.h"

#include <climits>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <list>
#include <string_view>
#include <vector>

class DagNode;
class EditorWindow;
class Plug;
class TPlug;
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

// The plugs of one node, by name and in creation order, with the editor windows opened on the
// node. Owns its plugs. Lookups by name never allocate (PlugNameIndex).
class DataBlock {
public:
    explicit DataBlock(DagNode* owner);
    virtual ~DataBlock();

    DataBlock(const DataBlock&) = delete;
    DataBlock& operator=(const DataBlock&) = delete;

    DagNode* owner() const { return owner_; }
    // Hands the block to another node (a block read into a stand-in moves into the live root).
    void setOwner(DagNode* owner) { owner_ = owner; }
    const std::vector<Plug*>& plugs() const { return plugs_; }
    int plugCounter() const { return plugCounter_; }
    void setPlugCounter(int counter) { plugCounter_ = counter; }
    // The index for a plug being constructed on this block; advances the counter. A counter
    // read from a file may stand at the top of the int range: it then stays there.
    int takePlugIndex() { return plugCounter_ == INT_MAX ? INT_MAX : plugCounter_++; }

    // --- whole block ----------------------------------------------------------------------
    void clear();
    void clearAndCloseEditors();
    void disconnectAll();
    void deselectAll();
    void addEditor(EditorWindow* editor);
    void removeEditor(EditorWindow* editor);
    const std::vector<EditorWindow*>& editors() const { return editors_; }
    // Closes every registered window in list order and forgets them all.
    void closeEditors();

    // --- declaring plugs and dependencies --------------------------------------------------
    // Enters a node-specific plug constructed on this block; on a duplicate name it warns and
    // the plug stays the caller's (returns false).
    bool addPlug(Plug* plug, const String& name, bool editable, bool stored);
    void affects(const char* input, const char* output);
    void addAffected(Plug* input, Plug* output);
    // Declares that the output's compute reads the input, while a change of the input is not to
    // make the output out of date (it waits for a change of what does affect it): dirtying does
    // not follow this dependency, the cycle test does (Plug::quietlyAffected). Each name is looked
    // up and reported as affects does; a pair declared twice is entered once.
    void readsWithoutDirtying(const char* input, const char* output);
    void readsWithoutDirtying(std::initializer_list<const char*> inputs, const char* output);
    // Declares that the output's compute also writes these plugs of the node (the state a frame
    // step carries on): the cycle test follows the writes (Plug::written), dirtying does not.
    // Names are looked up and reported as affects does; a pair declared twice is entered once.
    void computeWrites(const char* output, std::initializer_list<const char*> written);
    // Declares who besides the user writes these plugs whatever their inputs (a query point
    // that other nodes' computes write, a record the save writes, what other nodes' steps, the
    // viewport and the renderer or the selection write, a plug the program links itself), so
    // that no link may feed them (Plug::Writer). Names are looked up and reported as affects
    // does.
    void writtenBy(Plug::Writer writer, std::initializer_list<const char*> names);
    // Declares points that the node computes and that the user places too (a curve's handles,
    // which move its points and follow its frame): a link or a key into one of their components
    // is taken, as a value set there is (Plug::isPlacedPoint). Names are looked up and reported
    // as affects does.
    void placedPoints(std::initializer_list<const char*> names);

    // Takes plug (a top-level plug of this block) out of the block; the caller owns it then. Its
    // links and those of its element plugs go, and no plug of the block keeps it among its
    // dependencies. Another plug of the same name, if the block holds one, becomes the named one.
    void releasePlug(Plug* plug);
    // Enters a plug released from another block under its own name, which this block must not
    // hold yet: the plug and its element plugs belong to this block from now on, with fresh
    // indexes from its counter.
    void adoptPlug(Plug* plug);

    void addSignal(const char* name, bool editable, bool stored);
    void addBool(bool value, const char* name, bool editable, bool stored);
    void addInt(int value, int min, int max, const char* name, bool editable, bool stored);
    void addDouble(double value, double min, double max, const char* name, bool editable,
                   bool stored);
    void addDoubleUnbounded(double value, const char* name, bool editable, bool stored);
    void addString(const String& value, const char* name, bool editable, bool stored);
    void addPnt2d(const Pnt2d& value, const char* name, bool editable, bool stored);
    void addMat2i(const Mat2i& value, const char* name, bool editable, bool stored);
    void addPnt3d(const Pnt3d& value, const char* name, bool editable, bool stored);
    void addPnt3dRange(const Pnt3d& value, double min, double max, const char* name,
                       bool editable, bool stored);
    void addVec3d(const Vec3d& value, const char* name, bool editable, bool stored);
    void addVec3dRange(const Vec3d& value, double min, double max, const char* name,
                       bool editable, bool stored);
    void addRgb3d(const Rgb3d& value, const char* name, bool editable, bool stored);
    void addRgb3dRange(const Rgb3d& value, double min, double max, const char* name,
                       bool editable, bool stored);
    void addMat3d(const Mat3d& value, const char* name, bool editable, bool stored);
    void addTwistLog(const TwistLog& value, const char* name, bool editable, bool stored);
    void addMat4d(const Mat4d& value, const char* name, bool editable, bool stored);
    void addIntArray(int count, int fill, const char* name, bool editable, bool stored);
    void addDoubleArray(int count, double fill, const char* name, bool editable, bool stored);
    void addPnt2dArray(int count, const Pnt2d& fill, const char* name, bool editable,
                       bool stored);
    void addPnt3dArray(int count, const Pnt3d& fill, const char* name, bool editable,
                       bool stored);
    void addVec3dArray(int count, const Vec3d& fill, const char* name, bool editable,
                       bool stored);
    void addTwistLogArray(int count, const TwistLog& fill, const char* name, bool editable,
                          bool stored);
    void addPnt2dList(const char* name, bool editable, bool stored);

    // --- lookup -----------------------------------------------------------------------------
    // A plain name or an element path (pos.x, pts[3].x, pts[3,0]); null when absent, and null
    // after an "Error: " line when an index lies past its compound's element count.
    Plug* plug(std::string_view path);
    Plug* plug(const char* path) { return plug(std::string_view(path ? path : "")); }
    Plug* plug(const String& path) { return plug(std::string_view(path.c_str())); }
    // As plug(path); made receives the outermost element plug that the lookup made on its way
    // (null when it made none), for a caller whose operation may then be refused.
    Plug* plug(std::string_view path, Plug*& made);
    // Takes back what such a lookup made (nothing for null), the element plugs below it and,
    // when they were the last ones given out, their plug indexes: a refused operation leaves
    // the block as it was.
    static void withdrawMade(Plug* made);
    // The top-level plug of exactly that name, read as a name and never as an element path.
    Plug* namedPlug(const String& name) const;
    Plug* plugByIndex(int index) const;
    void collectPlugsByType(int typeId, std::list<Plug*>& plugs) const;

    // --- typed access by name (errors name the owner's path) --------------------------------
    double rawDouble(const char* name);
    void update(const char* name);
    bool getBool(const char* name);
    int getInt(const char* name);
    double getDouble(const char* name);
    const String& getString(const char* name);
    const Pnt2d& getPnt2d(const char* name);
    const Mat2i& getMat2i(const char* name);
    const Pnt3d& getPnt3d(const char* name);
    const Vec3d& getVec3d(const char* name);
    const Rgb3d& getRgb3d(const char* name);
    const Mat3d& getMat3d(const char* name);
    const TwistLog& getTwistLog(const char* name);
    const Mat4d& getMat4d(const char* name);
    const std::vector<int>& getIntArray(const char* name);
    const std::vector<double>& getDoubleArray(const char* name);
    const std::vector<Pnt2d>& getPnt2dArray(const char* name);
    const Pnt2d& getPnt2dArrayAt(const char* name, int i);
    const std::vector<Pnt3d>& getPnt3dArray(const char* name);
    const Pnt3d& getPnt3dArrayAt(const char* name, int i);
    const std::vector<Vec3d>& getVec3dArray(const char* name);
    const Vec3d& getVec3dArrayAt(const char* name, int i);
    const std::vector<TwistLog>& getTwistLogArray(const char* name);
    const TwistLog& getTwistLogArrayAt(const char* name, int i);
    const std::list<Pnt2d>& getPnt2dList(const char* name);
    void* data(const char* name);

    void setSignal(const char* name);
    void setBool(const char* name, bool value);
    void setInt(const char* name, int value);
    void setDouble(const char* name, double value);
    void setString(const char* name, const String& value);
    void setPnt2d(const char* name, const Pnt2d& value);
    void setMat2i(const char* name, const Mat2i& value);
    void setPnt3d(const char* name, const Pnt3d& value);
    void setVec3d(const char* name, const Vec3d& value);
    void setRgb3d(const char* name, const Rgb3d& value);
    void setMat3d(const char* name, const Mat3d& value);
    void setTwistLog(const char* name, const TwistLog& value);
    void setMat4d(const char* name, const Mat4d& value);
    void setIntArray(const char* name, const std::vector<int>& value);
    void setDoubleArray(const char* name, const std::vector<double>& value);
    void setPnt2dArray(const char* name, const std::vector<Pnt2d>& value);
    void setPnt2dArrayAt(const char* name, int i, const Pnt2d& value);
    void setPnt3dArray(const char* name, const std::vector<Pnt3d>& value);
    void setPnt3dArrayAt(const char* name, int i, const Pnt3d& value);
    void setVec3dArray(const char* name, const std::vector<Vec3d>& value);
    void setVec3dArrayAt(const char* name, int i, const Vec3d& value);
    void setTwistLogArray(const char* name, const std::vector<TwistLog>& value);
    void setTwistLogArrayAt(const char* name, int i, const TwistLog& value);
    void setPnt2dList(const char* name, const std::list<Pnt2d>& value);
    void setData(const char* name, const void* value);

    // --- scene file ---------------------------------------------------------------------------
    void write(std::ostream& out) const;
    // Refills the block from its record (clearing it and closing its editors first). Returns
    // false, the stream failed, on a damaged record; what was read stays safe to delete.
    bool read(std::istream& in, PointerMap& pointers, FixupMap& fixups,
              std::list<Plug*>& unstored);
    // After the fix-up pass of one load: checks and completes the links of every plug read into
    // these blocks (drops unresolved entries and inconsistent links with an "Error: " line,
    // rebuilds shared storage from the connections). Call once with all blocks of the load.
    // A link that would close a cycle, with the dependencies the blocks hold by then, is dropped
    // too; the plugs for which staying answers false (those the load will replace or drop
    // afterwards, with their links) count as plugs without links there. Returns false when it
    // refused a link that only a damaged file holds (the blocks are consistent either way;
    // unresolved ids alone, and an input dropped because it would close a cycle, do not count).
    static bool finishLoad(const std::vector<DataBlock*>& blocks,
                           const std::function<bool(const Plug*)>& staying = {});

    // Looks the name up; on a miss writes the "does not exist" line.
    Plug* plugOrReport(const char* name);

private:
    // The plug of a declaration's name, reported as affects does when there is none.
    Plug* declaredPlug(const char* name);
    bool enterPlug(Plug* plug);
    bool nameTaken(const char* name) const;
    Plug* resolveElementPath(std::string_view path, Plug** made);
    // Brings an array or key list that is out of date up to date before a path indexes it.
    static void bringUpToDateBeforeIndexing(TPlug* compound);
    template <class P>
    P* declare(const char* name, bool editable, bool stored);

    PlugNameIndex plugsByName_;
    std::vector<Plug*> plugs_;
    std::vector<EditorWindow*> editors_;
    DagNode* owner_;
    int plugCounter_;
};
