// The ordered jobs: results taken in job order for any number of threads,
// each as soon as it and all before it are done, on the caller's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jobs/ordered_jobs.h"

namespace scorevue {
namespace {

constexpr unsigned kThreadCounts[] = {0, 1, 2, 3, 8};

// Jobs that end out of order (the later ones first) still come out in order.
TEST(OrderedJobs, ResultsInJobOrderForAnyThreads) {
  for (unsigned threads : kThreadCounts) {
    for (std::size_t window : {std::size_t{1}, std::size_t{4}, std::size_t{100}}) {
      std::vector<std::size_t> taken;
      const std::thread::id caller = std::this_thread::get_id();
      bool onCaller = true;
      {
        OrderedJobs<std::size_t> jobs(threads, window, [&](std::size_t& result) {
          taken.push_back(result);
          onCaller = onCaller && std::this_thread::get_id() == caller;
        });
        for (std::size_t i = 0; i < 60; ++i) {
          jobs.add([i](std::size_t) {
            std::this_thread::sleep_for(std::chrono::microseconds((60 - i) % 7 * 200));
            return i * 3;
          });
        }
        jobs.finish();
        EXPECT_EQ(taken.size(), 60u) << threads << " threads, window " << window;
      }
      for (std::size_t i = 0; i < taken.size(); ++i)
        ASSERT_EQ(taken[i], i * 3) << threads << " threads, window " << window;
      EXPECT_TRUE(onCaller) << threads << " threads, window " << window;
    }
  }
}

// Job i cannot end until result i - 1 has been taken: a helper that held the
// results back until later jobs were done would never end (the wait has a
// long limit so that such a fault fails rather than hangs).
TEST(OrderedJobs, EachResultTakenAsSoonAsItAndThoseBeforeAreDone) {
  for (unsigned threads : kThreadCounts) {
    constexpr std::size_t kJobs = 12;
    std::vector<std::promise<void>> takenSignals(kJobs);
    std::vector<std::shared_future<void>> taken;
    for (auto& signal : takenSignals) taken.push_back(signal.get_future().share());
    std::atomic<int> timedOut{0};
    std::vector<std::size_t> order;
    runOrderedJobs<std::size_t>(
        kJobs, threads,
        [&](std::size_t i, std::size_t) {
          if (i > 0 && taken[i - 1].wait_for(std::chrono::seconds(20)) != std::future_status::ready) ++timedOut;
          return i;
        },
        [&](std::size_t i) {
          order.push_back(i);
          takenSignals[i].set_value();
        });
    EXPECT_EQ(timedOut.load(), 0) << threads << " threads";
    ASSERT_EQ(order.size(), kJobs) << threads << " threads";
    for (std::size_t i = 0; i < kJobs; ++i) EXPECT_EQ(order[i], i) << threads << " threads";
  }
}

// A worker number names one thread: no two jobs with the same number run at
// once, and the numbers stay below the thread count (0 when inline).
TEST(OrderedJobs, WorkerNumbersAreThreadsOwn) {
  for (unsigned threads : kThreadCounts) {
    const std::size_t workers = std::max(threads, 1u);
    std::vector<std::atomic<int>> busy(workers);
    std::atomic<int> clashes{0};
    std::atomic<int> outOfRange{0};
    std::size_t count = 0;
    runOrderedJobs<int>(
        200, threads,
        [&](std::size_t, std::size_t worker) {
          if (worker >= workers) {
            ++outOfRange;
            return 0;
          }
          if (busy[worker].exchange(1) != 0) ++clashes;
          std::this_thread::sleep_for(std::chrono::microseconds(50));
          busy[worker] = 0;
          return 1;
        },
        [&](int) { ++count; });
    EXPECT_EQ(count, 200u) << threads << " threads";
    EXPECT_EQ(clashes.load(), 0) << threads << " threads";
    EXPECT_EQ(outOfRange.load(), 0) << threads << " threads";
  }
}

// No more than the window of jobs are added and not yet taken: a job starts
// only when at most `window` others before it are still untaken.
TEST(OrderedJobs, WindowBoundsTheJobsHeld) {
  for (unsigned threads : {2u, 8u}) {
    constexpr std::size_t kWindow = 3;
    std::atomic<std::size_t> started{0};
    std::atomic<std::size_t> takenCount{0};
    std::atomic<std::size_t> most{0};
    {
      OrderedJobs<int> jobs(threads, kWindow, [&](int&) { ++takenCount; });
      for (int i = 0; i < 100; ++i) {
        jobs.add([&](std::size_t) {
          const std::size_t held = ++started - takenCount.load();
          std::size_t seen = most.load();
          while (held > seen && !most.compare_exchange_weak(seen, held)) {
          }
          std::this_thread::sleep_for(std::chrono::microseconds(100));
          return 0;
        });
      }
    }  // the destructor finishes
    EXPECT_EQ(takenCount.load(), 100u);
    EXPECT_LE(most.load(), kWindow + 1) << threads << " threads";
  }
}

TEST(OrderedJobs, NoJobsNoResults) {
  for (unsigned threads : kThreadCounts) {
    int taken = 0;
    runOrderedJobs<int>(
        0, threads, [](std::size_t, std::size_t) { return 1; }, [&](int) { ++taken; });
    EXPECT_EQ(taken, 0);
  }
}

}  // namespace
}  // namespace scorevue
