#include "sources/NNoiseGenerator.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugBBox3d.h"
#include "math/BBox3d.h"
#include "math/Mat3d.h"
#include "math/OctreeLattice.h"
#include "scene/AnimationStep.h"
#include "scene/GlyphDrawing.h"
#include "scene/NTransform.h"
#include "scene/PlugLimits.h"
#include "scene/PlugBounds.h"
#include "vortex/FieldSnapshot.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

uint32_t NNoiseGenerator::noiseSeed_ = 0;

namespace {

constexpr std::size_t IndexListRoom = 8;

double uniformDraw() { return double(NNoiseGenerator::nextNoiseDraw()) / 32767.0 - 0.5; }

Vec3d normalisedOrZero(const Vec3d& v) {
    const double length = v.length();
    return length == 0.0 ? v : v / length;
}

// The index needs no more: with cells a quarter of the radius a vortex lists itself in some
// five hundred leaves.
constexpr double CellsPerRadius = 4.0;
constexpr double MinResolution = 0.0001;
// Spawning stops at this many live vortices (a "ttd" far beyond "mod" frames keeps them all).
constexpr std::size_t MaxVortices = 1024;

const BBox3d& boxOf(Plug* plug) {
    plug->update();
    return *static_cast<const BBox3d*>(plug->data());
}

Rgb3d selectionColour(int sel) {
    if (sel == 0) return Rgb3d(0.0, 0.0, 1.0);
    if (sel == 1) return Rgb3d(1.0, 0.0, 0.5);
    return Rgb3d(1.0, 0.5, 0.0);
}

void drawAxisCross() {
    glPushAttrib(GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glBegin(GL_LINES);
    glVertex3d(-1.0, 0.0, 0.0);
    glVertex3d(1.0, 0.0, 0.0);
    glVertex3d(0.0, -1.0, 0.0);
    glVertex3d(0.0, 1.0, 0.0);
    glVertex3d(0.0, 0.0, -1.0);
    glVertex3d(0.0, 0.0, 1.0);
    glEnd();
    glPopAttrib();
}

}  // namespace

const String& NNoiseGenerator::staticTypeName() {
    static const String name("Noise");
    return name;
}

DagNode* NNoiseGenerator::create() { return new NNoiseGenerator(); }

int NNoiseGenerator::nextNoiseDraw() {
    noiseSeed_ = noiseSeed_ * 1103515245u + 12345u;
    return int((noiseSeed_ >> 16) & 0x7fffu);
}

void NNoiseGenerator::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    block->addInt(0, -IntBound, IntBound, "f", false, true);
    AnimationStep::addPreviousFrame(block);
    block->addDouble(0.0, 0.0, DoubleBound, "dt", false, true);
    block->addSignal("update", false, true);
    block->addMat4d(Mat4d::identity(), "matParent", false, true);
    block->addMat4d(Mat4d::identity(), "imatParent", false, true);
    block->addPnt3d(Pnt3d::zero(), "p", false, true);
    block->addTwistLog(TwistLog::zero(), "rlog", false, true);
    Plug* list = PlugNoiseVortices::create(block);
    if (!block->addPlug(list, "nv", false, true)) delete list;
    Plug* box = PlugBBox3d::create(block);
    if (!block->addPlug(box, "bbox", false, true)) delete box;
    Plug* octree = PlugOctreeNoise::create(block);
    if (!block->addPlug(octree, "octree", false, true)) delete octree;
    block->addDouble(1.0, 0.0001, DoubleBound, "octreeResolution", true, true);
    block->addInt(12, 1, IntBound, "mod", true, true);
    block->addDouble(3.0, 0.0, DoubleBound, "radius", true, true);
    block->addDouble(1.0, 0.0, DoubleBound, "strength", true, true);
    block->addBool(true, "showNoise", true, true);
    block->addDouble(0.5, 0.0, DoubleBound, "ttb", true, true);
    block->addDouble(7.0, 0.0, DoubleBound, "ttl", true, true);
    block->addDouble(8.0, 0.0, DoubleBound, "ttd", true, true);
    block->affects("f", "update");
    block->affects("p", "rlog");
    // Written by the vortex set before it reads "rlog".
    block->writtenBy(Plug::Writer::Queries, {"p"});
    block->affects("showNoise", "renderOut");
    block->affects("nv", "bbox");
    block->affects("bbox", "octree");
    block->affects("matParent", "imatParent");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying("radius", "bbox");
    block->readsWithoutDirtying({"imatParent", "matParent", "nv", "sel", "update"}, "renderOut");
    block->readsWithoutDirtying({"bbox", "octree", "strength", "ttb", "ttd", "ttl"}, "rlog");
    block->readsWithoutDirtying({"bbox", "dt", "fPrev", "matParent", "mod", "nv", "octree",
                                 "octreeResolution", "radius", "strength", "ttd"},
                                "update");
    // The step carries the vortices on and lays them into its index, keeps the frame it stepped,
    // and tells the readers of the field that it moved.
    block->computeWrites("update", {"fPrev", "nv", "octree", "p"});
    NTransform::insertTransformAbove(this, NTransform::ClockLinks::FrameAndStep);
}

void NNoiseGenerator::compute(Plug* plug) {
    // The field is asked for far more often than anything else.
    if (plug == fieldPlugs().rlog) return computeRlog();
    const String& name = plug->name();
    if (name == "rlog") {
        computeRlog();
    } else if (name == "update") {
        step();
        rebuildIndex();
        setSignal("octree");
        // The field moved under an unchanged "p": a reader of "rlog" must not get the old answer.
        this->plug("p")->setDirty();
        setSignal("update");
    } else if (name == "renderOut") {
        update("update");
        draw();
    } else if (name == "bbox") {
        computeBBox();
    } else if (name == "imatParent") {
        // A frame scaled to nothing keeps the last inverse it had.
        Mat4d inverse;
        if (GlyphDrawing::invertUserMatrix(getMat4d("matParent"), inverse)) setMat4d("imatParent", inverse);
    }
}

PlugNoiseVortices::Vortices& NNoiseGenerator::vortices() {
    return *static_cast<PlugNoiseVortices::Vortices*>(plug("nv")->data());
}

PlugOctreeNoise::Index& NNoiseGenerator::vortexIndex() {
    return *static_cast<PlugOctreeNoise::Index*>(plug("octree")->data());
}

void NNoiseGenerator::step() {
    const int fPrev = getInt("fPrev");
    const int f = getInt("f");
    // A strength that is not finite makes every answer of the field one that it leaves out: said
    // here, a look a frame, rather than at every point the field is asked at.
    const double strength = getDouble("strength");
    PlugLimits::outOnceAnEpisode(this, "strength", strength, !std::isfinite(strength), "the noise vortices induce no field.");
    // Its own rule on top of the animation's: every step to frame 0 or back starts it afresh.
    if (f != 0 && f >= fPrev && !AnimationStep::startsAfresh(f, fPrev)) {
        // "set" stores any period, and reads "nan" as 0: below one frame it spawns every frame.
        const int period = PlugLimits::clamp(this, "mod", getInt("mod"), 1, IntBound);
        if (f % period == 0) spawn();
    } else {
        resetNoiseSeed();
        vortices().clear();
        vortexIndex().forEachLeaf([](PlugOctreeNoise::Index::Leaf& leaf) { leaf.value.clear(); });
    }
    advect(fPrev, f);
    setInt("fPrev", f);
    setSignal("nv");
}

void NNoiseGenerator::spawn() {
    const double radius = searchRadius();
    const Mat4d& m = getMat4d("matParent");
    NoiseVortex v;
    const double u1 = uniformDraw(), u2 = uniformDraw(), u3 = uniformDraw();
    v.pos = Pnt3d(u1, u2, u3);
    m.apply(v.pos);
    const double u4 = uniformDraw(), u5 = uniformDraw(), u6 = uniformDraw();
    v.axis = normalisedOrZero(Vec3d(u4, u5, u6));
    v.kind = int(double(nextNoiseDraw() - 1) * 4.0 / 32767.0);
    v.radius = radius;
    v.age = 0.0;
    // The draws are taken all the same, so that the sequence of later spawns does not change.
    if (!v.pos.isFinite()) {
        PlugLimits::warnOnce(this, "spawn", ".matParent is not a finite matrix; no vortex is spawned.");
        return;
    }
    if (vortices().size() >= MaxVortices) {
        PlugLimits::warnOnce(this, "spawn", std::string(" holds ") + std::to_string(MaxVortices) +
                                                " vortices; no more are spawned until some die.");
        return;
    }
    vortices().push_back(v);
}

// "radius" sizes the box and the search of the index and is given to new vortices: bounded to
// 0 .. the largest number, a NaN counting as 0 (a vortex without reach).
double NNoiseGenerator::searchRadius() {
    return PlugLimits::clamp(this, "radius", getDouble("radius"), 0.0, DoubleBound);
}

void NNoiseGenerator::advect(int fPrev, int f) {
    const double dt = getDouble("dt");
    const double ttd = getDouble("ttd");
    if (!(fPrev < f)) return;
    if (!PlugLimits::finite(this, "dt", dt, "the vortices neither age nor move.")) return;
    // Without a vortex set the vortices still age and expire; they just stay where they are.
    DagNode* set = DagNode::findNodeByPath(":VortexSet0");
    Plug* ptotal = set ? set->plug("ptotal") : nullptr;
    Plug* rlogTotal = set ? set->plug("rlogTotal") : nullptr;
    Plug* jacTotal = set ? set->plug("jacTotal") : nullptr;
    const bool carried = ptotal && rlogTotal && jacTotal;
    PlugNoiseVortices::Vortices& list = vortices();
    for (auto it = list.begin(); it != list.end();) {
        NoiseVortex& v = *it;
        v.age = std::max(-DoubleBound, std::min(v.age + dt, DoubleBound));
        // An age of death that is not a number kills, rather than keeping vortices for ever.
        if (!(v.age <= ttd)) {
            // A later query of this same pass may fill the vortex set's cache, which asks this
            // node's field through the index of the last rebuild: it must not find the vortex.
            forgetInIndex(&v);
            it = list.erase(it);
            continue;
        }
        if (carried) {
            ptotal->setPnt3d(v.pos);
            const TwistLog t = rlogTotal->getTwistLog();
            const Mat3d j = jacTotal->getMat3d();
            Pnt3d moved = v.pos;
            (t * dt).apply(moved);
            const Vec3d a = v.axis;
            const Vec3d turned = normalisedOrZero(Vec3d(a.x * j[0] + a.y * j[3] + a.z * j[6],
                                                        a.x * j[1] + a.y * j[4] + a.z * j[7],
                                                        a.x * j[2] + a.y * j[5] + a.z * j[8]));
            // A field that is not a number (or too strong to move by) leaves the vortex as it is.
            if (moved.isFinite() && turned.isFinite()) {
                v.pos = moved;
                v.axis = turned;
            } else {
                PlugLimits::warnOnce(this, "field", ": the field at a noise vortex is not finite; the vortex stays where it is.");
            }
        }
        ++it;
    }
}

void NNoiseGenerator::forgetInIndex(const NoiseVortex* vortex) {
    vortexIndex().forEachLeaf([vortex](PlugOctreeNoise::Index::Leaf& leaf) {
        std::vector<NoiseVortex*>& listed = leaf.value;
        listed.erase(std::remove(listed.begin(), listed.end(), vortex), listed.end());
    });
}

void NNoiseGenerator::rebuildIndex() {
    PlugOctreeNoise::Index& octree = vortexIndex();
    const BBox3d box = boxOf(plug("bbox"));
    const double radius = searchRadius();
    // The octree and the list of leaves reached keep their storage from one step to the next;
    // every leaf's list has room for a few vortices, so that lists handed out again to other
    // places seldom need more.
    if (!layIndex(octree, box, radius)) return;
    for (NoiseVortex& v : vortices()) {
        octree.touchSphere(v.pos, radius);
        reached_.clear();
        octree.insertSphere(v.pos, radius, reached_);
        for (auto* leaf : reached_) {
            if (leaf->value.capacity() == 0) leaf->value.reserve(IndexListRoom);
            leaf->value.push_back(&v);
        }
    }
}

// The lattice of the index over box, emptied; false, with nothing indexed, when it cannot be
// laid. A leaf lists the vortices whose search sphere reaches its cell, so a cell much finer
// than the radius multiplies the leaves (some (radius / cell)^3 per vortex) without changing
// any answer: the cell is kept to at least a quarter of the radius.
bool NNoiseGenerator::layIndex(PlugOctreeNoise::Index& octree, const BBox3d& box, double radius) {
    const double finest = std::max(radius / CellsPerRadius, MinResolution);
    const double cell = PlugLimits::clamp(this, "octreeResolution", getDouble("octreeResolution"), finest, DoubleBound);
    double side = 0.0;
    for (int a = 0; a < 3; ++a) side = std::max(side, box.hi[a] - box.lo[a]);
    if (!(side / cell <= OctreeLattice::maxCellsPerSide)) {
        PlugLimits::warnOnce(this, "octree", ": the noise vortices lie too far apart to index; their field is left out.");
        octree.setGrid(octree.bounds(), octree.size());
        return false;
    }
    return octree.build(box, cell);
}

void NNoiseGenerator::computeBBox() {
    const PlugNoiseVortices::Vortices& list = vortices();
    BBox3d b;
    if (!list.empty()) {
        b = BBox3d(list.front().pos, list.front().pos);
        for (const NoiseVortex& v : list) b.unite(BBox3d(v.pos, v.pos));
        const double radius = searchRadius();
        b.lo -= Vec3d(radius, radius, radius);
        b.hi += Vec3d(radius, radius, radius);
    }
    plug("bbox")->setData(&b);
}

const NNoiseGenerator::FieldPlugs& NNoiseGenerator::fieldPlugs() {
    if (fieldPlugsFound_) return fieldPlugs_;
    FieldPlugs& f = fieldPlugs_;
    f.p = plug("p");
    f.rlog = plug("rlog");
    f.bbox = plug("bbox");
    f.octree = plug("octree");
    f.strength = plug("strength");
    f.ttb = plug("ttb");
    f.ttl = plug("ttl");
    f.ttd = plug("ttd");
    // Asked before the node declared them all, or on a node from a damaged file: looked for
    // again next time.
    fieldPlugsFound_ = f.complete();
    return fieldPlugs_;
}

void NNoiseGenerator::refreshField() {
    const FieldPlugs& f = fieldPlugs();
    // A plug that a damaged file lacks is asked for by name, which reports it and answers zero.
    auto number = [this](Plug* plug, const char* name) { return plug ? plug->getDouble() : getDouble(name); };
    field_.box = f.bbox ? boxOf(f.bbox) : BBox3d();
    if (!f.bbox) data("bbox");
    field_.index = static_cast<const PlugOctreeNoise::Index*>(f.octree ? f.octree->data() : data("octree"));
    field_.strength = number(f.strength, "strength");
    field_.ttb = number(f.ttb, "ttb");
    field_.ttl = number(f.ttl, "ttl");
    field_.ttd = number(f.ttd, "ttd");
}

void NNoiseGenerator::computeRlog() {
    const FieldPlugs& f = fieldPlugs();
    refreshField();
    const TwistLog twist = field_.twistAt(f.p ? f.p->getPnt3d() : getPnt3d("p"));
    if (f.rlog)
        f.rlog->setTwistLog(twist);
    else
        setTwistLog("rlog", twist);
}

bool NNoiseGenerator::appendToSnapshot(FieldSnapshot& snapshot) {
    if (!fieldPlugs().complete()) return false;
    refreshField();
    snapshot.addField(&field_);
    return true;
}

void NNoiseGenerator::draw() {
    if (getInt("renderIn") != 2) {
        pushPickName();
        glPushMatrix();
        glMultMatrixd(getMat4d("matParent").m);
        const Rgb3d colour = selectionColour(getInt("sel"));
        glColor3d(colour.r, colour.g, colour.b);
        drawAxisCross();
        if (getBool("showNoise")) {
            glPushMatrix();
            glMultMatrixd(getMat4d("imatParent").m);
            for (const NoiseVortex& v : vortices()) v.draw();
            glPopMatrix();
        }
        glPopMatrix();
        popPickName();
    }
    setSignal("renderOut");
}
