// The wall clock as the runtime sees it: timer ticks since local midnight
// (1,193,180 / 65,536 a second, 1,573,040 a day) and the local date.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/platform.h"

namespace qv::term {

// Ticks at a local time of day.
uint32_t ticks_at(int hour, int minute, int second, long nanoseconds);

// Ticks and date at the wall-clock time `now`, in the local time zone.
uint32_t local_ticks(const timespec& now);
CivilDate local_date(const timespec& now);

// The wall clock now.
timespec wall_now();

// Milliseconds that `ticks` timer ticks last, rounded up.
int ticks_to_ms(uint32_t ticks);

// Milliseconds from the wall-clock time `now` until the tick count has gone
// up by `ticks`, rounded up: the rest of the tick under way, then whole
// ticks. A wait of one tick ends at the next tick, not one tick from now.
int ms_until_ticks_pass(const timespec& now, uint32_t ticks);

}  // namespace qv::term
