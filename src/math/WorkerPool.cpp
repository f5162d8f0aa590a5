#include "math/WorkerPool.h"

#include <algorithm>

#if defined(__linux__)
#include <sched.h>
#endif

WorkerPool& WorkerPool::shared() {
    static WorkerPool pool;
    return pool;
}

WorkerPool::WorkerPool() : usable_(usableProcessorCount()) {}

WorkerPool::~WorkerPool() { stopWorkers(); }

// Counted once here rather than at each run: a caller sizes scratch space by threadCount()
// before the run, and the run must not then use more threads.
void WorkerPool::setThreadCount(int count) {
    requested_ = count;
    if (count < 1) usable_ = usableProcessorCount();
}

int WorkerPool::threadCount() const { return requested_ >= 1 ? requested_ : usable_; }

int WorkerPool::usableProcessorCount() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1, int(std::thread::hardware_concurrency()));
}

void WorkerPool::runItems(int count, Trampoline call, void* context) {
    if (count <= 0) return;
    const int threads = std::min(threadCount(), count);
    if (threads == 1) {
        for (int item = 0; item < count; ++item) call(context, item, 0);
        return;
    }
    startWorkers(threads - 1);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        call_ = call;
        context_ = context;
        count_ = count;
        active_ = threads - 1;
        next_.store(0, std::memory_order_relaxed);
        busy_ = active_;
        ++generation_;
    }
    wake_.notify_all();
    takeItems(0);
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return busy_ == 0; });
    call_ = nullptr;
    context_ = nullptr;
}

void WorkerPool::takeItems(int worker) {
    for (int item = next_.fetch_add(1, std::memory_order_relaxed); item < count_;
         item = next_.fetch_add(1, std::memory_order_relaxed))
        call_(context_, item, worker);
}

void WorkerPool::startWorkers(int wanted) {
    // Workers are numbered from 1; the caller is worker 0.
    while (int(workers_.size()) < wanted) {
        const int worker = int(workers_.size()) + 1;
        workers_.emplace_back([this, worker] { workerLoop(worker); });
    }
}

void WorkerPool::workerLoop(int worker) {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            // A run that needs fewer threads than the pool has leaves the others asleep.
            if (worker > active_) continue;
        }
        takeItems(worker);
        std::lock_guard<std::mutex> lock(mutex_);
        if (--busy_ == 0) finished_.notify_one();
    }
}

void WorkerPool::stopWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}
