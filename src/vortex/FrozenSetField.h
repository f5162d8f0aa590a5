#pragma once

#include "math/Mat3d.h"
#include "math/Mat4d.h"
#include "math/Pnt3d.h"
#include "math/TwistLog.h"
#include "vortex/FieldSnapshot.h"
#include "vortex/PlugOctree.h"

#include <vector>

class FrozenSourceField;
struct MeshData;

// The vortex set's cached, total and noisy fields, and the Jacobians of their one-step flow
// maps, as they stand during one step, answered without a plug and without changing anything, so
// that worker threads may ask them at once: the field cache is read directly, the obstacle and
// the turbulence boxes as they froze their fields (FreezableSource), the set's time step as it was
// taken. Each thread brings a Scratch of its own. A source whose twist at a point is not finite
// counts as absent there, as in the set's own queries. An answer has the bits of the set's query
// plugs at the same point: cached as "rlogOctree"/"jacOctree", total as "rlogTotal"/"jacTotal",
// noisy as "rlogNoisy"/"jacNoisy".
//
// NVortexSet::freezeField makes it. It holds plain pointers into the scene: it is trusted only
// until the scene, the set or one of its sources changes (the next plug written on them).
//
// Which is which: a FrozenSourceField is one source's field, frozen; a FreezableSource is a node
// that can freeze its own; a FrozenSetField is the vortex set's whole field, frozen; a RingFlow
// is what a ring's step asks, through the plugs or through a FrozenSetField.
class FrozenSetField {
public:
    enum class Field { Cached, Total, Noisy };

    // Working space of one thread's queries: the corner leaves of the cache cell last read, and
    // what a direct sum beyond the cache works with.
    class Scratch {
        friend class FrozenSetField;
        TwistOctree::CornerCache corners_;
        std::vector<int> candidates_;
        std::vector<FieldSnapshot::PlanStep> plan_;
    };

    // The finite-difference step of the Jacobians, and its inverse.
    static constexpr double JacobianStep = 1e-8;
    static constexpr double InverseJacobianStep = 1e8;

    TwistLog cached(const Pnt3d& x, Scratch& scratch) const;
    TwistLog total(const Pnt3d& x, Scratch& scratch) const;
    TwistLog noisy(const Pnt3d& x, Scratch& scratch) const;
    TwistLog at(Field field, const Pnt3d& x, Scratch& scratch) const;
    // The Jacobian of the flow map over one time step at x, by forward differences, given the
    // field's value at x (atX, as the plugs reuse the value asked just before).
    Mat3d jacobian(Field field, const Pnt3d& x, const TwistLog& atX, Scratch& scratch) const;
    // The set's time step, by which the Jacobians move their points.
    double dt() const { return dt_; }

    // x moved by JacobianStep along an axis.
    static Pnt3d offset(const Pnt3d& x, int axis);
    // The Jacobian from x and its three offsets, each moved by the field over the time step.
    static Mat3d jacobianOf(const Pnt3d moved[4]);
    // The obstacle's proximity weight at x: 1 inside it, 0 beyond its smoothing zone.
    static double obstacleWeight(const MeshData& mesh, const Mat4d& worldToMesh, double safeZone, double smoothZone,
                                 const Pnt3d& x);
    // The obstacle's own field and the cached one, both faded by the weight e.
    static TwistLog blend(const TwistLog& own, const TwistLog& cached, double e);
    // Whether the obstacle's own field and weight at a point can be blended: both finite. One
    // that is not leaves the cached field as it would be without the obstacle.
    static bool blends(const TwistLog& own, double e) { return own.isFinite() && e - e == 0.0; }

    // Made afresh: the cache (null for none) and the time step; no obstacle, no turbulence.
    void reset(const TwistOctree* cache, double dt);
    void setObstacle(const FrozenSourceField* field, const MeshData* mesh, const Mat4d& worldToMesh, double safeZone,
                     double smoothZone);
    // Turbulence boxes, added in the order the noisy query sums them.
    void addTurbulence(const FrozenSourceField* field);
    // The cache covers part of the scene only, or none of it (made without a cache): points off
    // its lattice take the direct sum of these sources (a snapshot without columns), as the
    // set's own cached query does.
    void setBeyondCache(const FieldSnapshot* sources);

private:
    struct Obstacle {
        const FrozenSourceField* field = nullptr;
        const MeshData* mesh = nullptr;
        Mat4d worldToMesh;
        double safeZone = 0.0;
        double smoothZone = 0.0;
    };

    const TwistOctree* cache_ = nullptr;
    const FieldSnapshot* beyondCache_ = nullptr;
    double dt_ = 0.0;
    Obstacle obstacle_;
    std::vector<const FrozenSourceField*> turbulence_;
};
