// RTProfiler: own times and exit counts of nested sections, written to the log on dump.
#include "qzbase/profiler.h"

#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "platform/log/qzlog.h"
#include "platform/sys/sysservices.h"

namespace {

constexpr const char* kSource = "src/rtprofiler";
constexpr std::size_t kNameBytes = 255;

// A duration in seconds, milliseconds (0 to 999) and microseconds (0 to 999).
struct Duration {
  std::int64_t seconds = 0;
  std::uint16_t milliseconds = 0;
  std::uint16_t microseconds = 0;

  static Duration fromNanoseconds(std::int64_t nanoseconds) {
    const std::int64_t micro = nanoseconds / 1000;
    return {micro / 1000000, static_cast<std::uint16_t>(micro / 1000 % 1000),
            static_cast<std::uint16_t>(micro % 1000)};
  }
  std::int64_t asNanoseconds() const {
    return (seconds * 1000000 + milliseconds * 1000 + microseconds) * 1000;
  }

  // Microseconds carry into milliseconds, milliseconds into seconds.
  Duration& operator+=(const Duration& other) {
    int micro = microseconds + other.microseconds;
    int milli = milliseconds + other.milliseconds + micro / 1000;
    seconds += other.seconds + milli / 1000;
    milliseconds = static_cast<std::uint16_t>(milli % 1000);
    microseconds = static_cast<std::uint16_t>(micro % 1000);
    return *this;
  }
};

// later - earlier, through the stamp difference.
Duration difference(const np_stamp& earlier, const np_stamp& later) {
  np_stamp elapsed;
  np_stamp_diff(&earlier, &later, &elapsed);
  return Duration::fromNanoseconds(elapsed.nanoseconds);
}

struct Frame {
  np_stamp start;
  Duration nested;
};

struct Total {
  Duration own;
  std::int64_t exits = 0;
};

const char* orEmpty(const char* text) {
  return text != nullptr ? text : "";
}

}  // namespace

struct RTProfiler::State {
  qzLogger* logger = qzlogGetLogger("QZ.RTProfiler");
  std::vector<Frame> stack;
  // std::string orders by unsigned bytes.
  std::map<std::string, Total> totals;
};

RTProfiler::RTProfiler() : state_(new (std::nothrow) State) {}

RTProfiler::RTProfiler(const RTProfiler& other) : state_(nullptr) {
  if (other.state_ == nullptr) return;
  try {
    state_ = new State(*other.state_);
  } catch (const std::bad_alloc&) {
    state_ = nullptr;
  }
}

RTProfiler::~RTProfiler() {
  delete state_;
}

RTProfiler& RTProfiler::operator=(const RTProfiler& other) {
  if (this != &other && state_ != nullptr && other.state_ != nullptr) {
    try {
      *state_ = *other.state_;
    } catch (const std::bad_alloc&) {
      // The copy keeps what it could take; a profiler never reports.
    }
  }
  return *this;
}

void RTProfiler::enter() {
  if (state_ == nullptr) return;
  Frame frame{};
  np_stamp_current(&frame.start);
  try {
    state_->stack.push_back(frame);
  } catch (const std::bad_alloc&) {
  }
}

void RTProfiler::exit(const char* name) {
  if (state_ == nullptr) return;
  np_stamp now;
  np_stamp_current(&now);
  name = orEmpty(name);
  if (state_->stack.empty()) {
    qzlogWrite(state_->logger, QZLOG_ERROR, kSource, __LINE__,
               "Inconsistent profile entry/exit count for %s.", name);
    return;
  }
  const Frame frame = state_->stack.back();
  state_->stack.pop_back();
  const Duration elapsed = difference(frame.start, now);
  if (!state_->stack.empty()) state_->stack.back().nested += elapsed;
  const Duration own =
      Duration::fromNanoseconds(elapsed.asNanoseconds() - frame.nested.asNanoseconds());
  try {
    std::string key(name);
    if (key.size() > kNameBytes) key.resize(kNameBytes);
    Total& total = state_->totals[key];
    total.own += own;
    ++total.exits;
  } catch (const std::bad_alloc&) {
  }
}

void RTProfiler::reset(const char* label) {
  if (state_ == nullptr) return;
  qzlogWrite(state_->logger, QZLOG_TRACE, kSource, __LINE__, "Profiler reset %s", orEmpty(label));
  state_->stack.clear();
  state_->totals.clear();
}

void RTProfiler::dump(const char* label) {
  if (state_ == nullptr || qzlogGetLevel(state_->logger) > QZLOG_TRACE) return;
  qzlogWrite(state_->logger, QZLOG_TRACE, kSource, __LINE__, "Profiler dump %s", orEmpty(label));
  for (const auto& [name, total] : state_->totals) {
    const long long milliseconds = total.own.seconds * 1000 + total.own.milliseconds;
    qzlogWrite(state_->logger, QZLOG_TRACE, kSource, __LINE__, "%s,%lld,%lld", name.c_str(),
               milliseconds, static_cast<long long>(total.exits));
  }
}
