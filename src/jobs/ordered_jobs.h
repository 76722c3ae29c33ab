// Jobs run on up to W threads, their results taken in the order the jobs
// were added: each result is handed over, on the caller's thread, as soon
// as it and all before it are done. With W <= 1 each job runs on the
// caller's thread as it is added, and so it does in a build without threads.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "jobs/threads_exist.h"

namespace scorevue {

template <class Result>
class OrderedJobs {
 public:
  // Runs on one of the threads; `worker`, from 0 to W - 1 (0 when inline),
  // names it, so that a job may use what belongs to its thread alone.
  using Job = std::function<Result(std::size_t worker)>;
  using Take = std::function<void(Result&)>;

  // `window` (at least 1): how many jobs may be added and not yet taken;
  // add() waits for the oldest while there are more.
  OrderedJobs(unsigned threads, std::size_t window, Take take)
      : threads_(kThreadsExist ? threads : 1), window_(std::max<std::size_t>(window, 1)), take_(std::move(take)) {}
  OrderedJobs(const OrderedJobs&) = delete;
  OrderedJobs& operator=(const OrderedJobs&) = delete;
  ~OrderedJobs() { finish(); }

  // Hands over the results that are ready, in order, and any the window
  // makes it wait for.
  void add(Job job) {
    if (threads_ <= 1) {
      Result result = job(0);
      take_(result);
      return;
    }
    std::unique_lock lock(mutex_);
    if (workers_.empty())
      for (std::size_t worker = 0; worker < threads_; ++worker) workers_.emplace_back([this, worker] { work(worker); });
    slots_.push_back(Slot{std::move(job), std::nullopt});
    if (idle_ > 0) work_.notify_one();
    handReady(lock, window_);
  }

  // Waits for every job, handing each result over as soon as it is ready.
  void finish() {
    std::unique_lock lock(mutex_);
    handReady(lock, 0);
    stopping_ = true;
    lock.unlock();
    work_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    stopping_ = false;
  }

 private:
  struct Slot {
    Job job;
    std::optional<Result> result;
  };

  // Takes the results at the front that are done, waiting for more while
  // over `most` are left.
  void handReady(std::unique_lock<std::mutex>& lock, std::size_t most) {
    while (!slots_.empty()) {
      if (!slots_.front().result) {
        if (slots_.size() <= most) return;
        done_.wait(lock, [&] { return slots_.front().result.has_value(); });
      }
      Result result = std::move(*slots_.front().result);
      slots_.pop_front();
      ++firstSlot_;
      lock.unlock();
      take_(result);
      lock.lock();
    }
  }

  void work(std::size_t worker) {
    std::unique_lock lock(mutex_);
    while (true) {
      ++idle_;
      work_.wait(lock, [&] { return stopping_ || nextToRun_ < firstSlot_ + slots_.size(); });
      --idle_;
      if (nextToRun_ == firstSlot_ + slots_.size()) return;  // stopping, with nothing left
      const std::size_t index = nextToRun_++;
      Job job = std::move(slots_[index - firstSlot_].job);
      lock.unlock();
      Result result = job(worker);
      job = nullptr;  // what it holds is let go of outside the lock
      lock.lock();
      // The slot stays until its result is taken, so the index still holds.
      slots_[index - firstSlot_].result = std::move(result);
      if (index == firstSlot_) done_.notify_one();
    }
  }

  const unsigned threads_;
  const std::size_t window_;
  Take take_;
  std::mutex mutex_;
  std::condition_variable work_;  // a job added, or the end
  std::condition_variable done_;  // the oldest job done
  std::deque<Slot> slots_;        // the jobs added and not yet taken, oldest first
  std::size_t firstSlot_ = 0;     // the number of the job in slots_.front()
  std::size_t nextToRun_ = 0;     // the number of the next job for a worker
  bool stopping_ = false;
  std::size_t idle_ = 0;  // workers waiting for a job
  std::vector<std::thread> workers_;
};

// Runs jobs 0 to count - 1, run(index, worker), on up to `threads` threads,
// handing each result to take() in order as soon as it and all before it
// are done.
template <class Result, class Run, class Take>
void runOrderedJobs(std::size_t count, unsigned threads, Run run, Take take) {
  OrderedJobs<Result> jobs(threads, count, [&](Result& result) { take(result); });
  for (std::size_t index = 0; index < count; ++index)
    jobs.add([&run, index](std::size_t worker) { return run(index, worker); });
  jobs.finish();
}

}  // namespace scorevue
