/*
 * Tests the process-wide Random generator and Stopwatch. rand stays within [0, Max] with Max
 * 32767, reseeding replays the same sequence, and the lowest bit changes about half the time.
 * drawnFrom gives values fixed by a point's coordinates without advancing the shared sequence.
 * Stopwatch laps add up to its total. Each test reseeds with srand because the generator's state
 * is shared between tests.
 */
#include "math/Random.h"
#include "math/Stopwatch.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ctime>
#include <set>
#include <thread>
#include <vector>

TEST(Random, StaysWithinFifteenBits) {
    Random::srand(42);
    // lowest starts at Max and highest at 0, so the first draw sets both.
    int lowest = Random::Max, highest = 0;
    for (int i = 0; i < 200000; ++i) {
        const int r = Random::rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, Random::Max);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_EQ(Random::Max, 32767);
    // Over 200000 draws, both ends of the range must be reached to within 10.
    EXPECT_LT(lowest, 10);
    EXPECT_GT(highest, Random::Max - 10);
}

TEST(Random, SameSeedSameSequence) {
    Random::srand(7);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i) first.push_back(Random::rand());
    Random::srand(7);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Random::rand(), first[i]);
    Random::srand(8);
    int same = 0;
    for (int i = 0; i < 100; ++i) same += Random::rand() == first[i];
    // With 32768 possible values, two unrelated sequences match about 0.003 times in 100 draws, so
    // 5 matches is a loose bound.
    EXPECT_LT(same, 5);
}

TEST(Random, LowBitIsNotAlternating) {
    // A bare 32-bit LCG's lowest bit alternates; ages and coin flips taken modulo 2 need better.
    Random::srand(1);
    int changes = 0, previous = Random::rand() & 1;
    for (int i = 0; i < 1000; ++i) {
        const int bit = Random::rand() & 1;
        changes += bit != previous;
        previous = bit;
    }
    // 1000 comparisons: a fair bit changes about 500 times, while a strictly alternating bit would
    // give 1000.
    EXPECT_GT(changes, 400);
    EXPECT_LT(changes, 600);
}

// Numbers drawn from a point: the same for the same bits, different for points apart by the
// last bit, within fifteen bits, and the shared sequence goes on as if nothing had been drawn.
TEST(Random, DrawnFromAPointDependOnItsBitsAlone) {
    Random::srand(5);
    const int next = Random::rand();
    Random::srand(5);
    const std::array<int, 3> once = Random::drawnFrom(0.25, -1.5, 3.0);
    EXPECT_EQ(Random::drawnFrom(0.25, -1.5, 3.0), once);
    // rand after drawnFrom equals the first rand after the same seed, which shows that drawnFrom
    // took nothing from the shared sequence.
    EXPECT_EQ(Random::rand(), next);
    std::set<std::array<int, 3>> seen;
    double z = 3.0;
    // nextafter moves z by one unit in the last place toward 4.0, so the 1000 points differ only
    // in z's lowest bits, and each must give its own triple.
    for (int i = 0; i < 1000; ++i, z = std::nextafter(z, 4.0)) {
        const std::array<int, 3> r = Random::drawnFrom(0.25, -1.5, z);
        for (int v : r) {
            ASSERT_GE(v, 0);
            ASSERT_LE(v, Random::Max);
        }
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 1000u);
    // Swapping x and y changes the result, so the coordinates are not combined symmetrically.
    EXPECT_NE(Random::drawnFrom(-1.5, 0.25, 3.0), once);
}

TEST(Stopwatch, LapsAddUpToTheTotal) {
    Stopwatch real(Stopwatch::RealTime);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const double first = real.lap();
    // 0.025 rather than 0.030 leaves room for timer granularity; the 5-second cap catches a lap
    // reported in the wrong unit.
    EXPECT_GE(first, 0.025);
    EXPECT_LT(first, 5.0);
    const double second = real.lap();
    EXPECT_GE(second, 0.0);
    // Holds only if each lap measures from the previous lap, so the laps together cover the whole
    // time.
    EXPECT_DOUBLE_EQ(real.total(), first + second);

    Stopwatch cpu(Stopwatch::ProcessorTime);
    const std::clock_t start = std::clock();
    volatile double sink = 0;
    while (std::clock() - start < CLOCKS_PER_SEC / 20) sink = sink + 1;
    const double busy = cpu.lap();
    EXPECT_GE(busy, 0.045);
    EXPECT_LT(busy, 5.0);
}
