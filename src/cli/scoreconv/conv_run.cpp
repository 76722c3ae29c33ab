// Converting the planned subjects on worker threads, printing each one's
// lines in argument order.
#include "cli/scoreconv/conv_run.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/scoreconv/conv_convert.h"
#include "cli/scoreconv/conv_options.h"
#include "cli/scoreconv/conv_plan.h"

namespace scorevue {
namespace {

// Workers take the items in turn; the caller prints each outcome as soon
// as all before it are printed, so the output is the same for any number
// of workers.
class Converting {
 public:
  Converting(const ConvPlan& plan, const ConvOptions& options, std::FILE* out)
      : items_(plan.items), options_(options), out_(out), outcomes_(items_.size()), done_(items_.size(), false) {}

  template <class Print>
  void run(unsigned jobs, Print print) {
    // One worker is no worker: the caller converts the items itself.
    const std::size_t count = jobs > 1 && items_.size() > 1 ? std::min<std::size_t>(jobs, items_.size()) : 0;
    if (count == 0) {
      for (const PlannedItem& item : items_) print(convertItem(item, options_, out_));
      return;
    }
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < count; ++i) workers.emplace_back([this] { work(); });
    for (std::size_t i = 0; i < items_.size(); ++i) {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return done_[i]; });
      ConvOutcome outcome = std::move(outcomes_[i]);
      lock.unlock();
      print(outcome);
    }
    for (std::thread& worker : workers) worker.join();
  }

 private:
  void work() {
    while (true) {
      const std::size_t i = next_++;
      if (i >= items_.size()) return;
      ConvOutcome outcome = convertItem(items_[i], options_, out_);
      {
        const std::lock_guard lock(mutex_);
        outcomes_[i] = std::move(outcome);
        done_[i] = true;
      }
      ready_.notify_all();
    }
  }

  const std::vector<PlannedItem>& items_;
  const ConvOptions& options_;
  std::FILE* out_;
  std::vector<ConvOutcome> outcomes_;
  std::vector<bool> done_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable ready_;
};

}  // namespace

int runScoreconv(int argc, char** argv, ToolStreams streams) {
  const std::optional<ConvOptions> options = parseConvOptions(argc, argv, streams.err);
  if (!options) return kConvBadUsage;
  if (options->help) return printText(streams.out, convUsage());
  if (options->version) return printVersion(streams.out, "scoreconv");

  const ConvPlan plan = planConversion(*options);
  const unsigned jobs = options->jobs != 0 ? options->jobs : std::max(1u, std::thread::hardware_concurrency());
  bool failed = false;
  bool noted = false;
  Converting converting(plan, *options, streams.out);
  converting.run(jobs, [&](const ConvOutcome& outcome) {
    std::fwrite(outcome.lines.data(), 1, outcome.lines.size(), streams.err);
    failed = failed || outcome.failed;
    noted = noted || outcome.noted;
  });
  std::fflush(streams.err);
  if (failed) return kNotConverted;
  return noted ? kNoted : kConverted;
}

}  // namespace scorevue
