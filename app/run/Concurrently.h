#pragma once
// Runs one task per index on a few threads at once: for work that waits on
// the disk more than on the processor (opening and closing MetaStock
// folders, each of which writes and syncs its own files).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace vz::app {

inline constexpr size_t kMaxConcurrentTasks = 8;

// Calls task(i) for every i in [0, count), each exactly once, on up to
// kMaxConcurrentTasks threads (the caller's among them); returns when all
// are done. `task` must not throw and must be safe to run for different
// indexes at once.
template <class Task>
void Concurrently(size_t count, const Task& task) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < count; i = next++) task(i);
  };
  std::vector<std::thread> helpers;
  const size_t threads = std::min(count, kMaxConcurrentTasks);
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace vz::app
