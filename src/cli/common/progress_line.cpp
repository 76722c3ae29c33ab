// The progress line: drawn over itself with a carriage return, padded with
// spaces over what it drew before, never wider than the terminal.
#include "cli/common/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>

namespace scorevue {
namespace {

// Nothing is drawn for a job quicker than this.
constexpr std::chrono::milliseconds kQuietStart{1000};
// How often the line is redrawn.
constexpr std::chrono::milliseconds kRedraw{250};
// The width when the terminal does not say.
constexpr std::size_t kDefaultWidth = 80;

std::size_t terminalWidth(std::FILE* err) {
  winsize size{};
  if (::ioctl(::fileno(err), TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col;
  return kDefaultWidth;
}

std::string minutesAndSeconds(double seconds) {
  const auto whole = static_cast<long long>(std::ceil(seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  return text;
}

}  // namespace

ProgressLine::ProgressLine(std::FILE* err, bool wanted, std::size_t total)
    : err_(err),
      shown_(wanted && ::isatty(::fileno(err)) == 1),
      total_(total),
      start_(std::chrono::steady_clock::now()) {
  if (shown_) thread_ = std::thread([this] { run(); });
}

ProgressLine::~ProgressLine() { end(); }

void ProgressLine::started(std::string_view name) {
  const std::lock_guard lock(mutex_);
  current_ = std::string(name);
}

void ProgressLine::finished() {
  const std::lock_guard lock(mutex_);
  ++done_;
}

void ProgressLine::print(std::string_view lines) {
  const std::lock_guard lock(mutex_);
  const bool wasDrawn = drawnWidth_ > 0;
  clear();
  std::fwrite(lines.data(), 1, lines.size(), err_);
  if (wasDrawn) draw();
  std::fflush(err_);
}

void ProgressLine::end() {
  {
    const std::lock_guard lock(mutex_);
    if (ended_) return;
    ended_ = true;
    clear();
    std::fflush(err_);
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::string ProgressLine::text(std::size_t done, std::size_t total, std::string_view current, double elapsedSeconds,
                               std::size_t width) {
  char count[48];
  std::snprintf(count, sizeof count, "%zu/%zu", done, total);
  std::string line = count;
  if (!current.empty() && done < total) line.append("  ").append(current);
  if (done > 0 && done < total)
    line.append("  ")
        .append(minutesAndSeconds(elapsedSeconds / static_cast<double>(done) * static_cast<double>(total - done)))
        .append(" left");
  if (line.size() > width) line.resize(width);
  return line;
}

void ProgressLine::run() {
  std::unique_lock lock(mutex_);
  if (wake_.wait_until(lock, start_ + kQuietStart, [this] { return ended_; })) return;
  while (!ended_) {
    draw();
    std::fflush(err_);
    wake_.wait_for(lock, kRedraw, [this] { return ended_; });
  }
}

void ProgressLine::draw() {
  if (ended_ || std::chrono::steady_clock::now() - start_ < kQuietStart) return;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // One column is left free: a line that fills the terminal wraps on some.
  const std::string line = text(done_, total_, current_, elapsed, terminalWidth(err_) - 1);
  std::fputc('\r', err_);
  std::fwrite(line.data(), 1, line.size(), err_);
  for (std::size_t i = line.size(); i < drawnWidth_; ++i) std::fputc(' ', err_);
  drawnWidth_ = std::max<std::size_t>(line.size(), 1);
}

void ProgressLine::clear() {
  if (drawnWidth_ == 0) return;
  std::fputc('\r', err_);
  for (std::size_t i = 0; i < drawnWidth_; ++i) std::fputc(' ', err_);
  std::fputc('\r', err_);
  drawnWidth_ = 0;
}

}  // namespace scorevue
