// The module side of the sleep protocol: samples left before a settled output may sleep.
#pragma once

#include <cstdint>

namespace se {

// Takes one call's samples off the countdown; true when the host is to be asked for sleep,
// which stays so on every later call. The countdown stops at zero rather than running on
// towards overflow while a host keeps calling a module that asked to sleep.
inline bool CountDownToSleep(int32_t& countdown, int32_t sample_count) {
    if (countdown > 0) countdown -= sample_count;
    return countdown <= 0;
}

}  // namespace se
