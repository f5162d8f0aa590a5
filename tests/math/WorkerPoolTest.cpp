#include "math/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>

namespace {

// The processors the calling thread may run on now, in order.
std::vector<int> allowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    return cpus;
}

bool restrictCallingThreadTo(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus) CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

// The highest worker number a run of many items handed work to.
int highestWorkerUsed(WorkerPool& pool) {
    std::atomic<int> highest{0};
    auto task = [&highest](int, int worker) {
        int seen = highest.load();
        while (worker > seen && !highest.compare_exchange_weak(seen, worker)) {
        }
        // Long enough that a started thread gets items.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    };
    pool.run(500, task);
    return highest.load();
}

// As "taskset -c 6,7" starts a program: the pool made on a thread allowed one or two
// processors runs that many threads, however many the machine has; a count asked for is kept.
TEST(WorkerPoolTest, AnAutomaticPoolRunsOneThreadPerProcessorItsThreadMayUse) {
    const std::vector<int> cpus = allowedProcessors();
    ASSERT_FALSE(cpus.empty());
    std::thread restricted([&cpus] {
        ASSERT_TRUE(restrictCallingThreadTo({cpus[0]}));
        EXPECT_EQ(WorkerPool::usableProcessorCount(), 1);
        WorkerPool pool;
        EXPECT_EQ(pool.threadCount(), 1);
        EXPECT_EQ(highestWorkerUsed(pool), 0);
        pool.setThreadCount(3);
        EXPECT_EQ(pool.threadCount(), 3);
        EXPECT_LE(highestWorkerUsed(pool), 2);
        if (cpus.size() < 2) return;

        // A pool told to count again sees the thread's new affinity.
        ASSERT_TRUE(restrictCallingThreadTo({cpus[0], cpus[1]}));
        EXPECT_EQ(WorkerPool::usableProcessorCount(), 2);
        pool.setThreadCount(0);
        EXPECT_EQ(pool.threadCount(), 2);
        EXPECT_LE(highestWorkerUsed(pool), 1);
        WorkerPool fresh;
        EXPECT_EQ(fresh.threadCount(), 2);
    });
    restricted.join();
    EXPECT_EQ(WorkerPool::usableProcessorCount(), int(cpus.size()));
}

}  // namespace
#endif

namespace {

// Runs one after another, many of them shorter than a thread takes to wake: every item is
// done once, each by the run it belongs to, before its run returns; a thread that wakes late
// takes nothing from a run that has ended (the tasks live on the stack of their run, so
// the address sanitizer would see a late call).
TEST(WorkerPoolTest, EveryItemOfEveryRunIsDoneOnceBeforeItsRunReturns) {
    for (const int threads : {2, 3, 8}) {
        WorkerPool pool;
        pool.setThreadCount(threads);
        for (int run = 0; run < 3000; ++run) {
            const int count = 1 + run % 13;
            std::vector<std::atomic<int>> done(static_cast<std::size_t>(count));
            for (auto& d : done) d.store(0);
            std::atomic<int> wrongWorker{0};
            auto task = [&done, &wrongWorker, threads](int item, int worker) {
                if (worker < 0 || worker >= threads) ++wrongWorker;
                done[std::size_t(item)].fetch_add(1);
            };
            pool.run(count, task);
            for (int item = 0; item < count; ++item) ASSERT_EQ(done[std::size_t(item)].load(), 1) << run;
            ASSERT_EQ(wrongWorker.load(), 0);
            // Now and then a pause long enough for the threads to fall asleep.
            if (run % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

struct ItemFailure : std::runtime_error {
    explicit ItemFailure(const char* where) : std::runtime_error(where) {}
};

// Waits, without a time limit, for what another thread of the run will do.
template <class Condition>
void waitFor(Condition done) {
    while (!done()) std::this_thread::yield();
}

// A run of 8 items on 4 threads, then one more that must do its own 8 items each once.
class FailingRun : public ::testing::Test {
protected:
    void SetUp() override { pool.setThreadCount(4); }

    void expectTheNextRunUnaffected() {
        std::vector<std::atomic<int>> done(8);
        for (auto& d : done) d.store(0);
        auto task = [&done](int item, int) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            done[std::size_t(item)].fetch_add(1);
        };
        pool.run(8, task);
        for (std::size_t item = 0; item < done.size(); ++item) EXPECT_EQ(done[item].load(), 1) << item;
    }

    WorkerPool pool;
    std::atomic<int> begun{0};
    std::atomic<int> finished{0};
};

// The calling thread's item throws while items on other threads still work on the caller's
// data: the run waits for them before the exception reaches the caller.
TEST_F(FailingRun, AnItemThrowingOnTheCallingThreadReachesTheCallerOnceNoItemWorks) {
    std::atomic<int> onOthers{0};
    std::atomic<bool> thrown{false};
    auto task = [&](int, int worker) {
        ++begun;
        if (worker == 0 && !thrown) {
            waitFor([&] { return onOthers.load() >= 2; });
            thrown = true;
            throw ItemFailure("caller");
        }
        if (worker != 0) ++onOthers;
        waitFor([&] { return thrown.load(); });
        // Still at work a good while after the throw.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++finished;
    };
    EXPECT_THROW(pool.run(8, task), ItemFailure);
    EXPECT_EQ(finished.load(), begun.load() - 1);
    expectTheNextRunUnaffected();
}

// An item throwing on another thread is no reason to end the program: as on one thread, the
// exception reaches the caller, the first of several.
TEST_F(FailingRun, ExceptionsThrownOnOtherThreadsReachTheCaller) {
    std::atomic<int> thrownElsewhere{0};
    auto task = [&](int, int worker) {
        ++begun;
        if (worker != 0) {
            ++thrownElsewhere;
            throw ItemFailure("worker");
        }
        waitFor([&] { return thrownElsewhere.load() > 0; });
        ++finished;
    };
    try {
        pool.run(8, task);
        ADD_FAILURE() << "no exception";
    } catch (const ItemFailure& failure) {
        EXPECT_STREQ(failure.what(), "worker");
    }
    EXPECT_EQ(finished.load() + thrownElsewhere.load(), begun.load());
    expectTheNextRunUnaffected();
}

// A run started from an item runs its items on the item's thread, under its worker number,
// while the other threads go on with the outer run: every item of both is done once.
TEST(WorkerPoolTest, ARunStartedByAnItemRunsOnTheItemsThread) {
    WorkerPool pool;
    pool.setThreadCount(4);
    constexpr int Outer = 40, Inner = 7;
    std::vector<std::atomic<int>> done(Outer * Inner);
    for (auto& d : done) d.store(0);
    std::atomic<int> elsewhere{0};
    auto outer = [&](int item, int worker) {
        const std::thread::id thread = std::this_thread::get_id();
        auto inner = [&, item, worker, thread](int part, int innerWorker) {
            if (innerWorker != worker || std::this_thread::get_id() != thread) ++elsewhere;
            done[std::size_t(item * Inner + part)].fetch_add(1);
        };
        pool.run(Inner, inner);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    pool.run(Outer, outer);
    for (std::size_t k = 0; k < done.size(); ++k) ASSERT_EQ(done[k].load(), 1) << k;
    EXPECT_EQ(elsewhere.load(), 0);
}

// What an inner run throws goes out through the outer run to its caller.
TEST(WorkerPoolTest, AnExceptionOfARunStartedByAnItemReachesTheOuterCaller) {
    for (const int threads : {1, 4}) {
        WorkerPool pool;
        pool.setThreadCount(threads);
        auto outer = [&pool](int item, int) {
            auto inner = [item](int part, int) {
                if (item == 5 && part == 2) throw ItemFailure("inner");
            };
            pool.run(3, inner);
        };
        EXPECT_THROW(pool.run(12, outer), ItemFailure) << threads;
    }
}

}  // namespace
