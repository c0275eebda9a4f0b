/*
 * Serves engine time from the steady clock, counted from static initialization, or from a counter
 * that callers move; one flag picks the source.
 */
#include "engine/core/clock.h"

#include <chrono>

namespace engine {

namespace {
bool manual = false;
uint64_t manual_usec = 0;
const auto real_start = std::chrono::steady_clock::now();
}  // namespace

uint64_t Clock::ticks_usec() {
    if (manual) return manual_usec;
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - real_start)
                        .count());
}
void Clock::use_manual(uint64_t start_usec) {
    manual = true;
    manual_usec = start_usec;
}
void Clock::use_real() {
    manual = false;
}
bool Clock::is_manual() {
    return manual;
}
// In real mode the step stays unseen, and use_manual() later overwrites it.
void Clock::advance_usec(uint64_t usec) {
    manual_usec += usec;
}

}  // namespace engine
