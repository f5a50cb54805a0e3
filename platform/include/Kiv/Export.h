#pragma once
// Export macro of the Kiv library: marks the classes and functions of its
// installed headers, the only symbols the shared library exports (it builds
// with hidden visibility).

#if defined(KIV_BUILDING)
#define KIV_API __attribute__((visibility("default")))
#else
#define KIV_API
#endif
