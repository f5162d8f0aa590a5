#pragma once

#include "graph/NShape.h"
#include "math/DeterministicMath.h"
#include "math/Pnt2d.h"
#include "math/Pnt3d.h"
#include "math/TwistLog.h"
#include "vortex/FieldSnapshot.h"
#include "vortex/FieldSnapshotSource.h"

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

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

    // The smooth shape at angle theta, and the same point with the ripple of "fakeHarmonic".
    Pnt3d shapePoint(double theta);
    Pnt3d texturePoint(double theta);
    // The length of the closed motion polyline.
    double length();

    // One time step and its parts; the refit and the buoyancy also serve a ring split off.
    void step();
    void advect();
    void refit();
    void applyTemperature();
    // The new sibling ring when the pinch is narrow enough, else null.
    DagNode* splitIfStrangled();

    // The ring's field as it stands, as one term (or one ring of the open group).
    bool appendToSnapshot(FieldSnapshot& snapshot) override;

    // A ring a ring emitter made, or split off from one: its "twist" or "displayTexture" takes
    // its value from the emitter, a link the scene file keeps. Every other ring was placed by
    // the user.
    static bool madeByEmitter(DagNode* ring);
    // Frame 0 shows the scene as the user made it where the animation starts afresh: there a
    // ring the user placed is neither moved nor turned, only the rings the emitters make at
    // frame 0 take their first step. After a pre-roll frame 0 is an ordinary step.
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
    void computeMotionSamples();
    void computeTextureSamples();
    void computeBBox();
    void computePresence();
    void computeStrangling();
    void turnPaddle(const Vec3d& oldDir);
    void draw();
    void drawLoop(const std::vector<Pnt3d>& samples, float width, bool points);
    void drawStrangling(double alpha);
    void copyInto(NVortexRing* ring);
    static bool tooManyRingsToSplit(DagNode* owner);

    FieldPlugs fieldPlugs_;
    bool fieldPlugsFound_ = false;
    // Working space of the sampling, the advection and the refit, kept from step to step.
    std::vector<Pnt3d> samples_;
    std::vector<Pnt3d> moved_;
    std::vector<double> lengths_, arcs_;
    std::vector<Pnt2d> harmonics_[3];
    std::vector<DeterministicMath::SineCosine> phases_[3];
};
