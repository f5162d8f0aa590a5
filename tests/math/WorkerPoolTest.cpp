#include "math/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

}  // namespace
