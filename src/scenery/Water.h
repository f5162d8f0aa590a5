#pragma once

#include "math/Pnt2d.h"
#include "math/TwistLog.h"
#include "math/Vec3d.h"
#include "scenery/WaterCell.h"

#include <iosfwd>
#include <utility>
#include <vector>

// The free surface of a small square pool, simulated as a vortex sheet carried by its own
// motion over an n x n grid of nodes on the unit square. A step moves the nodes by the
// kernel-weighted twist of the sheet (fixed time 1/12), carries and damps the vorticity, adds the
// baroclinic source of gravity across the water/air density jump and pins the border to the pool
// walls; an optional second phase relaxes the texture parameters towards the surface's lengths
// and areas and re-grids the nodes through them. All storage is fixed at construction.
class Water {
public:
    // Grid sizes outside [minSize, maxSize] are clamped: the grid divides by n - 1 and its
    // storage grows with n^2.
    static constexpr int minSize = 2;
    static constexpr int maxSize = 256;

    // Every water of the system: 32 x 32 nodes, kernel radius 0.2.
    static constexpr int standardSize = 32;
    static constexpr double standardRadius = 0.2;

    using Offset = std::pair<int, int>;

    explicit Water(int n = standardSize, double radius = standardRadius);
    virtual ~Water() = default;
    Water(const Water&) = delete;
    // Same as assign (the plug machinery copies values by assignment).
    Water& operator=(const Water& other) { return assign(other); }

    // One step: the surface phase, then the relaxation phase, each when asked for. A vortex
    // sheet is unstable in the long run: when a step leaves a node outside the region around the
    // pool (or with a value that is not a finite number) the water starts again from its
    // starting state, and the step says so by returning true (the node that holds the water
    // tells the user).
    bool step(bool updateSurface, bool updateParam);
    // Every node finite and within a pool's size of the pool.
    bool isSound() const;
    // Back to the level grid with its two hollows (gravity, radius and stencil stay).
    void restart();
    // Copies the grid of the other water. Gravity, densities, radius and stencil stay, unless the
    // grid sizes differ: then the other's grid, radius and stencil are taken whole.
    Water& assign(const Water& other);

    // Kernel sum, at p, of the own twists of the nodes of the stencil centred on the cell.
    TwistLog neighbourTwist(const WaterCell& cell, const Pnt3d& p) const;
    void applyBoundary();
    void addInitialBumps();
    double quadArea(int i, int j) const;
    double paramQuadArea(int i, int j) const;
    double totalArea() const;
    static double distance3d(const WaterCell& a, const WaterCell& b);
    static double paramDistance(const WaterCell& a, const WaterCell& b);
    void paramAreaForces();
    void paramSpringForces();
    void integrateParam();
    bool meshIsValid() const;
    void resampleParam();
    bool paramQuadContains(int a, int b, const Pnt2d& q) const;
    void paramInverseBilinear(WaterCell& cell, int a, int b, const Pnt2d& q);
    // Picks the bilinear coordinate in [0, 1] from a quadratic's roots (count 0, 1 or 2).
    static double chooseRoot(int count, const double roots[2]);

    // The pool and the textured surface, in the water's own frame.
    void draw();
    void drawPool() const;
    // The checkerboard texture shared by every water: 0 until the first water is drawn.
    static unsigned checkerboardTexture();

    int size() const { return n_; }
    WaterCell& cell(int i, int j) { return cells_[index(i, j)]; }
    const WaterCell& cell(int i, int j) const { return cells_[index(i, j)]; }
    const std::vector<Offset>& stencil() const { return stencil_; }
    int stencilCount() const { return int(stencil_.size()); }
    const Vec3d& gravity() const { return gravity_; }
    void setGravity(const Vec3d& g) { gravity_ = g; }
    double densityWater() const { return densityWater_; }
    double densityAir() const { return densityAir_; }
    double radius2() const { return radius2_; }

    // Scene files hold no water: a loaded scene starts its water afresh.
    void write(std::ostream& out) const;
    void read(std::istream& in);

private:
    int index(int i, int j) const { return i + j * n_; }
    bool isInterior(int i, int j) const { return i >= 1 && i <= n_ - 2 && j >= 1 && j <= n_ - 2; }
    void buildCells();
    bool isSound(const WaterCell& c) const;
    void buildStencil(double radius);

    void surfacePhase();
    void interiorFrames();
    void moveNodes();
    void carryVorticity();
    void dampVorticity();
    void relaxationPhase();
    void relaxationPass();
    void springLine(int first, int stride);
    Pnt2d& param(int i, int j) { return cells_[index(i, j)].param; }
    void quadForce(WaterCell& node, int a, int b, const Pnt2d& diagonal, double totalArea);

    int n_;
    std::vector<WaterCell> cells_;
    double densityWater_ = 1.0;
    double densityAir_ = 0.001;
    Vec3d gravity_;
    double radius2_ = 0.0;
    std::vector<Offset> stencil_;
};

std::ostream& operator<<(std::ostream& out, const Water& water);
std::istream& operator>>(std::istream& in, Water& water);
