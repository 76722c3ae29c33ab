// A progress line on standard error for a long job (a whole archive
// rendered, a music pack made): how many of all are done, the one being
// worked on, and the time left. Drawn only on a terminal, only once the job
// has run for a second, redrawn a few times a second from its own thread,
// and cleared when the job ends. Messages are written through it, so that
// they never land in the middle of the line.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace scorevue {

class ProgressLine {
 public:
  // Shown on `err` when `wanted` (not -q) and `err` is a terminal.
  ProgressLine(std::FILE* err, bool wanted, std::size_t total);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // From any thread: work on `name` has begun; one more is done.
  void started(std::string_view name);
  void finished();
  // Writes message lines to `err`, the progress line out of their way.
  void print(std::string_view lines);
  // Clears the line for good: nothing more is drawn.
  void end();

  // The text of the line: "3/35  D_RUNNIN  0:42 left" (no time left before
  // the first is done), at most `width` characters.
  static std::string text(std::size_t done, std::size_t total, std::string_view current, double elapsedSeconds,
                          std::size_t width);

 private:
  void run();
  void draw();   // with the lock held
  void clear();  // likewise

  std::FILE* err_;
  bool shown_;
  std::size_t total_;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::size_t done_ = 0;
  std::string current_;
  std::size_t drawnWidth_ = 0;  // of the line on the terminal now; 0: none
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace scorevue
