#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Threads that share out a count of independent items, for work that is split into pieces
// each of which writes only its own results (the field cache's leaves). The calling thread works
// too; the others are started on first use and wait between runs, so a run allocates nothing.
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
    // its own. Runs do not nest: a task must not start another run.
    template <class Task>
    void run(int count, Task& task) {
        runItems(count, [](void* context, int item, int worker) { (*static_cast<Task*>(context))(item, worker); },
                 &task);
    }

private:
    using Trampoline = void (*)(void* context, int item, int worker);

    void runItems(int count, Trampoline call, void* context);
    void startWorkers(int wanted);
    void stopWorkers();
    void workerLoop(int worker);
    void takeItems(int worker);

    int requested_ = 0;
    int usable_ = 1;
    std::vector<std::thread> workers_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
    int busy_ = 0;

    // The run in progress.
    Trampoline call_ = nullptr;
    void* context_ = nullptr;
    int count_ = 0;
    int active_ = 0;
    std::atomic<int> next_{0};
};
