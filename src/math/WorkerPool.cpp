#include "math/WorkerPool.h"

#include <algorithm>
#include <chrono>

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

namespace {

// How long a thread that has worked watches for the next run before it sleeps: longer than the
// gaps between the runs of a frame, short beside a frame.
constexpr auto WatchForNextRun = std::chrono::microseconds(200);

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

constexpr std::uint64_t ItemBits = 32;
constexpr std::uint64_t ItemMask = (std::uint64_t(1) << ItemBits) - 1;

// The pool whose item the thread is working on, and the worker number it works under: a run
// started from such an item runs on its thread, as the pool's threads are all busy with the
// outer run, whose state a second run would overwrite.
struct Working {
    const WorkerPool* pool = nullptr;
    int worker = 0;
};
thread_local Working working;

class WorkingOn {
public:
    WorkingOn(const WorkerPool* pool, int worker) : saved_(working) { working = {pool, worker}; }
    ~WorkingOn() { working = saved_; }
    WorkingOn(const WorkingOn&) = delete;
    WorkingOn& operator=(const WorkingOn&) = delete;

private:
    Working saved_;
};

}  // namespace

void WorkerPool::runItems(int count, Trampoline call, void* context) {
    if (count <= 0) return;
    if (working.pool == this) {
        runHere(count, call, context, working.worker);
        return;
    }
    const int threads = std::min(threadCount(), count);
    if (threads == 1) {
        runHere(count, call, context, 0);
        return;
    }
    startWorkers(threads - 1);
    std::uint64_t generation;
    bool anyAsleep;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        call_ = call;
        context_ = context;
        count_ = count;
        active_ = threads - 1;
        done_.store(0, std::memory_order_relaxed);
        failed_.store(false, std::memory_order_relaxed);
        generation = generation_.load(std::memory_order_relaxed) + 1;
        ticket_.store(generation << ItemBits, std::memory_order_relaxed);
        generation_.store(generation, std::memory_order_release);
        anyAsleep = sleeping_ > 0;
    }
    if (anyAsleep) wake_.notify_all();
    takeItems(generation, call, context, count, 0);
    // The last items may still be running on other threads.
    for (int spin = 0; spin < 4096 && done_.load(std::memory_order_acquire) < count; ++spin) relax();
    if (done_.load(std::memory_order_acquire) < count) {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [this, count] { return done_.load(std::memory_order_acquire) >= count; });
    }
    if (failed_.load(std::memory_order_acquire)) rethrowFailure();
}

void WorkerPool::runHere(int count, Trampoline call, void* context, int worker) {
    const WorkingOn mark(this, worker);
    for (int item = 0; item < count; ++item) call(context, item, worker);
}

void WorkerPool::callItem(Trampoline call, void* context, int item, int worker) {
    try {
        call(context, item, worker);
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
        failed_.store(true, std::memory_order_relaxed);
    }
}

void WorkerPool::rethrowFailure() {
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failure.swap(failure_);
    }
    std::rethrow_exception(failure);
}

void WorkerPool::takeItems(std::uint64_t generation, Trampoline call, void* context, int count, int worker) {
    const WorkingOn mark(this, worker);
    std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
    for (;;) {
        if ((ticket >> ItemBits) != (generation & ItemMask)) return;
        const int item = int(ticket & ItemMask);
        if (item >= count) return;
        if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        if (!failed_.load(std::memory_order_relaxed)) callItem(call, context, item, worker);
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            // Under the lock, so that the caller cannot miss it between its test and its wait.
            std::lock_guard<std::mutex> lock(mutex_);
            finished_.notify_one();
        }
        ticket = ticket_.load(std::memory_order_acquire);
    }
}

void WorkerPool::startWorkers(int wanted) {
    // Workers are numbered from 1; the caller is worker 0.
    while (int(workers_.size()) < wanted) {
        const int worker = int(workers_.size()) + 1;
        workers_.emplace_back([this, worker] { workerLoop(worker); });
    }
}

// True when a run after seen began within the watch.
bool WorkerPool::waitForRunAfter(std::uint64_t seen) {
    const auto until = std::chrono::steady_clock::now() + WatchForNextRun;
    for (;;) {
        for (int spin = 0; spin < 64; ++spin) {
            if (generation_.load(std::memory_order_acquire) != seen) return true;
            relax();
        }
        if (std::chrono::steady_clock::now() > until) return false;
    }
}

void WorkerPool::workerLoop(int worker) {
    std::uint64_t seen = 0;
    for (;;) {
        Trampoline call;
        void* context;
        int count;
        std::uint64_t generation;
        {
            waitForRunAfter(seen);
            std::unique_lock<std::mutex> lock(mutex_);
            ++sleeping_;
            wake_.wait(lock, [&] { return stopping_ || generation_.load(std::memory_order_relaxed) != seen; });
            --sleeping_;
            if (stopping_) return;
            generation = seen = generation_.load(std::memory_order_relaxed);
            // A run that needs fewer threads than the pool has leaves the others asleep.
            if (worker > active_) continue;
            call = call_;
            context = context_;
            count = count_;
        }
        takeItems(generation, call, context, count, worker);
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
