#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// Threads that share out a count of independent items, for work that is split into pieces
// each of which writes only its own results (the field cache's leaves). The calling thread works
// too; the others are started on first use and wait between runs, so a run allocates nothing.
// A run ends when its items are done, whether or not every thread woke in time to take one: a
// frame makes many short runs, and a sleeping thread can take longer to wake than such a run
// lasts. A thread that has just worked watches for the next run a little while before it
// sleeps, as the runs of a frame follow each other closely.
// Which thread takes which item varies from run to run: an item's result must depend on the
// item alone, never on the thread or on the other items.
class WorkerPool {
public:
    // The pool of the process.
    static WorkerPool& shared();

    WorkerPool();
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // How many threads a run uses, the caller's included: 1 keeps all work on the calling
    // thread (tests that want one order of events); 0 or less means one per processor the
    // calling thread may run on (its affinity, as taskset or a container's cpu set limit it),
    // counted when the pool is made and again at each such call.
    void setThreadCount(int count);
    // The count a run uses now (at least 1).
    int threadCount() const;

    // The processors the calling thread may run on; the machine's count where the system cannot
    // say.
    static int usableProcessorCount();

    // Calls task(item, worker) for every item in [0, count) and returns when all are done;
    // worker (0 .. threadCount() - 1) names the thread, so that each can keep scratch space of
    // its own. When an item throws, the items not yet begun are skipped, and once no item of
    // the run is still working the first exception thrown, on whichever thread, is rethrown
    // here. A run started by an item of this pool runs its items on that item's thread, under
    // that item's worker number.
    template <class Task>
    void run(int count, Task& task) {
        runItems(count, [](void* context, int item, int worker) { (*static_cast<Task*>(context))(item, worker); },
                 &task);
    }

private:
    using Trampoline = void (*)(void* context, int item, int worker);

    void runItems(int count, Trampoline call, void* context);
    // Every item on the calling thread, one after another.
    void runHere(int count, Trampoline call, void* context, int worker);
    void startWorkers(int wanted);
    void stopWorkers();
    void workerLoop(int worker);
    // Takes items of the run numbered generation until none are left: none at all for a thread
    // that woke after that run ended.
    void takeItems(std::uint64_t generation, Trampoline call, void* context, int count, int worker);
    bool waitForRunAfter(std::uint64_t seen);
    // Calls the item; what it throws is kept for the caller of the run.
    void callItem(Trampoline call, void* context, int item, int worker);
    void rethrowFailure();

    int requested_ = 0;
    int usable_ = 1;
    std::vector<std::thread> workers_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::atomic<std::uint64_t> generation_{0};
    bool stopping_ = false;
    int sleeping_ = 0;

    // The run in progress; written under the mutex before its generation is published.
    Trampoline call_ = nullptr;
    void* context_ = nullptr;
    int count_ = 0;
    int active_ = 0;
    // The run's generation in the high half and its next item in the low half: an item is
    // claimed only within the run it belongs to.
    std::atomic<std::uint64_t> ticket_{0};
    // Items finished or skipped: a run returns when all of its count are.
    std::atomic<int> done_{0};
    // Set by the first item of the run that throws; the items claimed after it are skipped.
    std::atomic<bool> failed_{false};
    std::exception_ptr failure_;  // under the mutex
};
