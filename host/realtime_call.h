// Process and event calls into a module, made inside a nonblocking context when the host is
// built with the real-time sanitizer, so any allocation, lock or system call in them stops it.
#pragma once

#include "se_sdk2/se_interface.h"

#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#define MODHOST_NONBLOCKING [[clang::nonblocking]]
#endif
#endif
#ifndef MODHOST_NONBLOCKING
#define MODHOST_NONBLOCKING
#endif

namespace modhost {

inline void CallProcess(ProcessEntry entry, void* object, int32_t offset, int32_t count) MODHOST_NONBLOCKING {
    entry(object, offset, count);
}

inline void CallEvent(EventEntry entry, void* object, HostEvent* event) MODHOST_NONBLOCKING {
    entry(object, event);
}

}  // namespace modhost
