// Running one piece of work on several threads at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace arven {

// Runs `worker` on `threads` threads (0: one per processor), never more than
// there are `tasks` and at least one, the calling thread being one of them;
// the workers share the tasks among themselves.  An exception escaping a
// worker is rethrown here once all have finished (the first thread's first).
template <typename Worker>
void run_workers(const Worker& worker, unsigned threads, std::size_t tasks)
{
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t count = std::max<std::size_t>(1, std::min<std::size_t>(threads, tasks));
    std::vector<std::exception_ptr> failures(count);
    const auto guarded = [&](std::size_t t) {
        try {
            worker();
        } catch (...) {
            failures[t] = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(count - 1);
    for (std::size_t t = 1; t < count; ++t) pool.emplace_back(guarded, t);
    guarded(0);
    for (std::thread& thread : pool) thread.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

}  // namespace arven
