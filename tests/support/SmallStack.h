#pragma once

// Runs a piece of a test on a thread of its own whose stack holds a known number of bytes, so
// that a test of how deep evaluation or a tree walk goes fails or passes the same way whatever
// stack the test program's own thread has (the sanitizers' builds use bigger frames).

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace smallstack {

inline constexpr std::size_t Bytes = 512 * 1024;

// Returns false when the thread could not be started; work's own failures are the test's.
inline bool run(const std::function<void()>& work, std::size_t bytes = Bytes)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    bool started = pthread_attr_setstacksize(&attributes, bytes) == 0;
    pthread_t thread;
    auto entry = [](void* what) -> void* {
        (*static_cast<const std::function<void()>*>(what))();
        return nullptr;
    };
    started = started
        && pthread_create(&thread, &attributes, entry, const_cast<std::function<void()>*>(&work)) == 0;
    pthread_attr_destroy(&attributes);
    if (started) pthread_join(thread, nullptr);
    return started;
}

}  // namespace smallstack
