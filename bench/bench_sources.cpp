// The turbulence field that every particle query pays at each of its four points: the eddies of
// one tile (the node's default count and radius) evaluated at points spread over a box of two
// tiles a side, faded at the box's faces, and the unfaded field that drives the eddies' own step;
// in each version of the evaluation (0 eddy by eddy, 1 two eddies a vector, 2 four).

#include "math/Random.h"
#include "sources/TurbulenceField.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int Repeat = 2;

TurbulenceField defaultField(int eddies) {
    Random::srand(7);
    TurbulenceField field;
    field.reset(eddies);
    field.strength = 2.0;
    field.radiusSquared = 0.25;
    return field;
}

std::vector<Pnt3d> pointsInBox(double side) {
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> coordinate(0.0, side);
    std::vector<Pnt3d> points(4096);
    for (Pnt3d& p : points) p = Pnt3d(coordinate(random), coordinate(random), coordinate(random));
    return points;
}

bool useVersion(benchmark::State& state, int version) {
    if (TurbulenceField::useVersion(TurbulenceField::Version(version))) return true;
    state.SkipWithError("this processor cannot run that version");
    return false;
}

// Arguments: the number of eddies and the version.
void BM_TurbulenceTiled(benchmark::State& state) {
    if (!useVersion(state, int(state.range(1)))) return;
    const TurbulenceField field = defaultField(int(state.range(0)));
    const std::vector<Pnt3d> points = pointsInBox(Repeat);
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(field.twistTiled(points[i++ % points.size()], Repeat));
    state.SetItemsProcessed(state.iterations());
    TurbulenceField::useWidestVersion();
}
BENCHMARK(BM_TurbulenceTiled)
    ->ArgNames({"eddies", "version"})
    ->Args({32, 0})
    ->Args({32, 1})
    ->Args({32, 2})
    ->Args({256, 0})
    ->Args({256, 2});

void BM_TurbulenceUnfaded(benchmark::State& state) {
    if (!useVersion(state, int(state.range(1)))) return;
    const TurbulenceField field = defaultField(int(state.range(0)));
    const std::vector<Pnt3d> points = pointsInBox(1.0);
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(field.twistAt(points[i++ % points.size()]));
    state.SetItemsProcessed(state.iterations());
    TurbulenceField::useWidestVersion();
}
BENCHMARK(BM_TurbulenceUnfaded)->ArgNames({"eddies", "version"})->Args({32, 0})->Args({32, 2});

}  // namespace
