#pragma once

#include "graph/NShape.h"
#include "math/Pnt3d.h"
#include "math/TwistLog.h"

#include <vector>

// One closed vortex ring: a centre, an orthonormal frame (ex, ey, ez) and per frame axis a few
// Fourier harmonics describe a closed curve. Its motion samples carry it from frame to frame;
// its texture samples form the polyline whose segments induce its field ("rlog" at "p") and
// which is drawn. Every value lives in a plug, in world coordinates (no transform above it).
class NVortexRing : public NShape {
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

private:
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
};
