/*
 * Milliseconds on the monotonic clock, cut to 32 bits, so the count wraps after about 49.7 days.
 */
#include "platform/TickClock.h"

#include <time.h>

namespace vz::platform {

uint32_t TickCountMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

}  // namespace vz::platform
