#include "math/BBox3d.h"
#include "math/Mat3d.h"
#include "math/MatMNd.h"
#include "math/Octree.h"
#include "math/Pnt3d.h"
#include "math/Svd.h"
#include "math/TwistLog.h"
#include "math/VecNd.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<Pnt3d> randomPoints(int count, double lo, double hi, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coordinate(lo, hi);
    std::vector<Pnt3d> points(count);
    for (Pnt3d& p : points) p = Pnt3d(coordinate(rng), coordinate(rng), coordinate(rng));
    return points;
}

// The inner loop of every vortex ring step: move many points by one twist.
void twistApply(benchmark::State& state) {
    const TwistLog twist(0.3, -0.2, 0.5, 1.0, 0.1, -0.4);
    std::vector<Pnt3d> points = randomPoints(1024, -1.0, 1.0, 1);
    for (auto _ : state) {
        for (Pnt3d& p : points) twist.apply(p);
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}
BENCHMARK(twistApply);

// 1024 symmetric matrices: the diagonal plus a uniform spread on every element.
std::vector<Mat3d> symmetricShapes(unsigned seed, double diagonal, double spread) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> element(-spread, spread);
    std::vector<Mat3d> shapes(1024);
    for (Mat3d& m : shapes)
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j) m(i, j) = m(j, i) = (i == j ? diagonal : 0.0) + element(rng);
    return shapes;
}

void decomposeEach(benchmark::State& state, const std::vector<Mat3d>& shapes) {
    Vec3d values, vectors[3];
    for (auto _ : state) {
        for (const Mat3d& m : shapes) {
            benchmark::DoNotOptimize(m.eigen(values, vectors));
            benchmark::DoNotOptimize(vectors);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(shapes.size()));
}

// Particle shapes: random symmetric matrices, decomposed one after another.
void mat3dEigen(benchmark::State& state) { decomposeEach(state, symmetricShapes(2, 0.0, 1.0)); }
BENCHMARK(mat3dEigen);

// Particle shapes as they mostly are: born spheres, slowly deformed, so their roots are close
// and the decomposition takes its refining path.
void mat3dEigenNearlySpherical(benchmark::State& state) { decomposeEach(state, symmetricShapes(3, 0.04, 1e-4)); }
BENCHMARK(mat3dEigenNearlySpherical);

// One frame of the field cache: lay the lattice, create the corners around every sample
// site and fill the new leaves, then read the corners back as the interpolation does.
void octreeBuildInsertFind(benchmark::State& state) {
    const std::vector<Pnt3d> points = randomPoints(100000, -5.0, 5.0, 3);
    Octree<TwistLog> octree;
    const BBox3d box(-5, -5, -5, 5, 5, 5);
    for (auto _ : state) {
        octree.build(box, double(state.range(0)) / 100.0);
        OLeaf<TwistLog>* leaves[8];
        for (const Pnt3d& p : points) {
            octree.insertCornerLeaves(p, leaves);
            for (OLeaf<TwistLog>* leaf : leaves)
                if (leaf) leaf->value = TwistLog::zero();
        }
        for (const Pnt3d& p : points) {
            octree.findCornerLeaves(p, leaves);
            benchmark::DoNotOptimize(leaves);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}
BENCHMARK(octreeBuildInsertFind)->Arg(25)->Arg(5)->Unit(benchmark::kMillisecond);

// The obstacle's boundary matrix is decomposed once per bake.
void svdDecomposition(benchmark::State& state) {
    const int n = int(state.range(0));
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> element(-1.0, 1.0);
    MatMNd a(n, n);
    for (int i = 0; i < a.count(); ++i) a[i] = element(rng);
    MatMNd u, v(n, n);
    VecNd w(n);
    for (auto _ : state) {
        u = a;
        svdcmp(u, w, v);
        benchmark::DoNotOptimize(w.data());
    }
}
BENCHMARK(svdDecomposition)->Arg(300)->Arg(900)->Unit(benchmark::kMillisecond);

}  // namespace
