#pragma once
// Export macro of the Osk_Common library: marks the classes and functions of its
// installed headers, the only symbols the shared library exports (it builds
// with hidden visibility).

#if defined(OSK_COMMON_BUILDING)
#define OSK_COMMON_API __attribute__((visibility("default")))
#else
#define OSK_COMMON_API
#endif
