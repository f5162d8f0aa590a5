#pragma once

#include "graph/NShape.h"
#include "math/BBox3d.h"
#include "math/DeterministicMath.h"
#include "math/HarmonicFit.h"
#include "math/Pnt2d.h"
#include "math/Pnt3d.h"
#include "math/TwistLog.h"
#include "vortex/FieldSnapshot.h"
#include "vortex/FieldSnapshotSource.h"
#include "vortex/RingFlow.h"

#include <string>
#include <vector>

// One closed vortex ring: a centre, an orthonormal frame (ex, ey, ez) and per frame axis a few
// Fourier harmonics describe a closed curve. Its motion samples carry it from frame to frame;
// its texture samples form the polyline whose segments induce its field ("rlog" at "p") and
// which is drawn. Every value lives in a plug, in world coordinates (no transform above it);
// the node remembers only where the plugs of its field are.
class NVortexRing : public NShape, public FieldSnapshotSource {
public:
    static constexpr int id = 60;
    static const String& staticTypeName();  // "VortexRing"
    static DagNode* create();

    // The most motion or texture samples a ring takes: each motion sample costs four field
    // queries a step, each texture sample a segment in every field query near the ring.
    static constexpr int MaxSamples = 1024;

    // The plugs a step reads and writes (and those of the presence), found once all of them are
    // there (a ring from a damaged file that lacks one steps through names, which report it): a
    // thousand rings ask for dozens of plugs each, every frame.
    enum StepPlug {
        Dt, F, Split, Dir, Harmonics, RippleOrder, RippleStrength, Spin, Thickness, MotionSamples,
        TextureSamples, BBox, OldLength, Age, Center, CenterPrev, Ex, Ey, Ez, Cx, Cy, Cz, Temperature,
        Gravity, Strength, Paddle, PaddleAmount, Update, TimeToBirth, TimeToLive, TimeToDie, Presence,
        StepPlugCount
    };
    // One of them, found once; by name on a ring that lacks some.
    Plug* stepPlug(StepPlug which);

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

    // The smooth shape at angle theta, and the same point with the ripple of "fakeHarmonic".
    Pnt3d shapePoint(double theta);
    Pnt3d texturePoint(double theta);
    // The length of the closed motion polyline.
    double length();

    // The most harmonics a fit over that many motion samples tells apart (at least one: a few
    // samples still make a ring).
    static int harmonicsCarried(int samples);
    // Of those, the harmonics a fit over samples whose widest gap is widestGap of the ring's
    // length takes: fewer where the gap is too wide for the finest to be told apart.
    static int harmonicsTheSpacingCarries(int harmonics, double length, double widestGap);
    // ".nbMotionHarmonics is <wanted>; <user> <used>: <samples> motion samples carry no more."
    static std::string harmonicsShortfall(int wanted, int used, int samples, const char* user);

    // One time step and its parts; the refit and the buoyancy also serve a ring split off.
    void step();
    void refit();
    // The same step in three stages, so that a vortex set moves all its rings at once. The first
    // and the last read and write the graph and run on one thread, ring after ring in the set's
    // order; the middle one reads only the flow and what the first stage copied into this ring,
    // and writes only this ring's working space, so it may run on any thread.
    // beginStep: the age and the split; false when the ring stands still this frame (a time
    // step that is not a number), its step then done.
    bool beginStep();
    // Whether the motion stage will ask the flow: the ring has motion samples.
    bool asksTheFlow() const { return !moved_.empty(); }
    // The last point the motion stage asked the flow for.
    const Pnt3d& lastFlowPoint() const { return lastFlowPoint_; }
    // The motion samples carried through the flow (null: they stay), and the shape fitted to them.
    void moveSamples(const RingFlow* flow, int worker);
    // The motion, the fitted shape, the buoyancy, the age and the paddle stored.
    void finishStep();
    void applyTemperature();
    // The new sibling ring when the pinch is narrow enough, else null.
    DagNode* splitIfStrangled();

    // The ring's field as it stands, as one term (or one ring of the open group).
    bool appendToSnapshot(FieldSnapshot& snapshot) override;

    // A ring a ring emitter made, or split off from one: its "twist" or "displayTexture" takes
    // its value from the emitter, a link the scene file keeps. Every other ring was placed by
    // the user.
    static bool madeByEmitter(DagNode* ring);
    // The ring emitter that made it, or null.
    static DagNode* emitterOf(DagNode* ring);
    // The step that starts the animation afresh (AnimationStep) shows the scene as the user made
    // it: there a ring the user placed is neither moved nor turned, only the rings the emitters
    // make in that step take their first step.
    static bool standsAsPlacedAt(DagNode* ring, int frame, int previousFrame);

private:
    // What the shape and the ripple read, read once for all the samples of one pass.
    struct Shape {
        Pnt3d center;
        Vec3d ex, ey, ez;
        const std::vector<Pnt2d>* cx;
        const std::vector<Pnt2d>* cy;
        const std::vector<Pnt2d>* cz;
        // The cosine and sine of each harmonic's phase, axis by axis: a point then costs one
        // sine and cosine a harmonic for the three axes.
        const std::vector<DeterministicMath::SineCosine>* phases;
        int harmonics;
    };
    struct Ripple {
        int order;
        double strength;
        Vec3d dir;
        double spin;
    };
    Shape shape();
    Ripple ripple();
    static Pnt3d shapePoint(const Shape& s, double theta);
    static Pnt3d texturePoint(const Shape& s, const Ripple& ripple, double theta);

    // The plugs the field reads, found on first use (a ring read from a file was never
    // initialised); null where a damaged file lacks one.
    struct FieldPlugs {
        Plug* p = nullptr;
        Plug* rlog = nullptr;
        Plug* bbox = nullptr;
        Plug* textureSamples = nullptr;
        Plug* strength = nullptr;
        Plug* twist = nullptr;
        Plug* paddleAmount = nullptr;
        Plug* paddle = nullptr;
        Plug* thickness = nullptr;
        Plug* dir = nullptr;
        Plug* presence = nullptr;
        bool complete() const {
            return p && rlog && bbox && textureSamples && strength && twist && paddleAmount && paddle && thickness &&
                   dir && presence;
        }
    };
    const FieldPlugs& fieldPlugs();
    // What the field reads besides "p" and "bbox", through the plugs found (by name where one is
    // missing, which reports it).
    FieldSnapshot::RingField fieldParameters(const BBox3d& box);
    const BBox3d& fieldBox();

    void connectDefaults();
    void computeRlog();
    int sampleCount(const char* plug);
    double nextAge(double dt);
    void tellUnusableField();
    void computeMotionSamples();
    void computeTextureSamples();
    void computeBBox();
    static BBox3d boxOf(const std::vector<Pnt3d>& samples, double thickness);
    void computePresence();
    void computeStrangling();
    void turnPaddle(const Vec3d& oldDir);
    // The fit of refit() to samples X, into fit_ and harmonics_; and its result stored.
    void fitShape(const std::vector<Pnt3d>& X, int harmonicsWanted);
    // The same fit, of the samples as they stand.
    void fitShapeAsItStands(const std::vector<Pnt3d>& X, int harmonicsWanted);
    // The harmonics the fit uses, said once when fewer than wanted.
    int harmonicsUsed(int wanted, int samples);
    void fitHarmonicsBySums(const std::vector<Pnt3d>& X, const Pnt3d& c, double L, int H);
    bool fitHarmonicsByLeastSquares(const std::vector<Pnt3d>& X, const Pnt3d& c, double L, int H, int fitted,
                                    Pnt3d& centre);
    void storeFit(const Pnt3d& oldCenter);
    void storeMotion();
    // The shape and the ripple of the fit, as shape() and ripple() will read them once it is
    // stored; the samples computed from them, and stored.
    Shape fittedShape();
    Ripple fittedRipple() const;
    void sampleFittedShape();
    void storeFittedSamples();
    void draw();
    void drawLoop(const std::vector<Pnt3d>& samples, float width, bool points);
    void drawStrangling(double alpha);
    void copyInto(NVortexRing* ring);
    static bool tooManyRingsToSplit(DagNode* owner);

    FieldPlugs fieldPlugs_;
    bool fieldPlugsFound_ = false;

    bool findStepPlugs();
    Plug* reportedStepPlug(StepPlug which);
    double stepDouble(StepPlug which);
    int stepInt(StepPlug which);
    bool stepBool(StepPlug which);
    const Vec3d& stepVec3d(StepPlug which);
    const Pnt3d& stepPnt3d(StepPlug which);
    const std::vector<Pnt3d>& stepPnt3dArray(StepPlug which);
    void setStepDouble(StepPlug which, double value);
    void setStepVec3d(StepPlug which, const Vec3d& value);
    void setStepPnt3d(StepPlug which, const Pnt3d& value);
    void setStepPnt2dArray(StepPlug which, const std::vector<Pnt2d>& value);
    void setStepPnt3dArray(StepPlug which, const std::vector<Pnt3d>& value);
    void setStepSignal(StepPlug which);
    Plug* stepPlugs_[StepPlugCount] = {};
    bool stepPlugsFound_ = false;
    int stepPlugsCounter_ = 0;
    // What a step carries from its first stage to the next ones.
    struct Stride {
        double dt = 0.0;
        double tNew = 0.0;
        Vec3d d0;
        int harmonics = 0;
        int motionSamples = 0;
        int textureSamples = 0;
        int rippleOrder = 0;
        double rippleStrength = 0.0;
        double spin = 0.0;
        double thickness = 0.0;
    };
    Stride stride_;
    Pnt3d lastFlowPoint_;
    // The shape refit() fits: samples that are not numbers or whose fit measures nothing, its
    // sums overflowing or its frame not orthonormal (forgotten, the shape resampled), a
    // ring shrunk to one point (it moves as a point), or a frame with its harmonics.
    enum class FitKind { Broken, Point, Shape };
    struct Fit {
        FitKind kind = FitKind::Point;
        bool hasSamples = false;
        Pnt3d center;
        Vec3d dir;
        Vec3d axes[3];
    };
    Fit fit_;
    // The samples of the fitted shape and their box, as the plugs would compute them once it is
    // stored.
    std::vector<Pnt3d> fittedMotion_, fittedTexture_;
    BBox3d fittedBox_;
    // Working space of the sampling, the advection and the refit, kept from step to step.
    std::vector<Pnt3d> samples_;
    std::vector<Pnt3d> moved_, scaledSamples_;
    std::vector<double> lengths_, arcs_;
    std::vector<Pnt2d> harmonics_[3];
    std::vector<DeterministicMath::SineCosine> phases_[3];
    HarmonicFit harmonicFit_;
    // The harmonic and sample counts of the last step (harmonicsUsed).
    int countsSeen_[2] = {0, 0};
    std::vector<double> fitAngles_, fitWeights_;
    std::vector<Vec3d> fitOffsets_;
};
