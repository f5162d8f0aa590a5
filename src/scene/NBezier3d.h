#pragma once

#include "graph/NShape.h"
#include "math/Pnt3d.h"

#include <vector>

// One Bezier curve of degree n - 1 over the n control points "ci", held in the curve's own
// frame ("matParent" maps it into the world). The world handles "front", "following",
// "preceding" and "back" mirror control points 0, 1, n - 2 and n - 1 in both directions, so
// other nodes (a constraint, a path control, the manipulator) move the curve by its ends.
// Queries: set "u", read "pu"/"tu"; or set "l", read "ul"/"pl"/"tl"; "ltot" the length.
class NBezier3d : public NShape {
public:
    static const int id = 65;
    static const String& staticTypeName();  // "Bezier3d"
    static DagNode* create();

    // The control-point counts the curve works with: fewer than 3 leaves no inner handles,
    // more than 256 is beyond what the node promises to evaluate at interactive rates.
    static const int MinPoints = 3;
    static const int MaxPoints = 256;
    // Chords over which lengths are measured (16 samples).
    static const int LengthChords = 15;

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

    // The Bezier point of the control points at t (any real t: the polynomial continued).
    static Pnt3d pointAt(const std::vector<Pnt3d>& points, double t);
    // The forward step of the tangent's difference quotient.
    static constexpr double TangentStep = 0.000001;
    // The unit direction of travel at t (a forward difference), zero where the curve stands.
    static Vec3d tangentAt(const std::vector<Pnt3d>& points, double t, const Pnt3d& atT);
    // The parameter at arc length l, walking the 16-sample polyline; past either end the
    // parameter continues at the rate of the end chord.
    static double parameterAtLength(const std::vector<Pnt3d>& points, double l);

private:
    void connectDefaults();
    void computeControlPoints();
    void computeHandle(const char* handle, int fromEnd);
    void computeLength();
    void draw();
    void drawHandle(const char* handle, const Rgb3d& colour);
    // "n" as the curve can honour it.
    int usableCount();
};
