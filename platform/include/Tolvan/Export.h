#pragma once
// Export macro of the Tolvan library: marks the classes and functions of its
// installed headers, the only symbols the shared library exports (it builds
// with hidden visibility).

#if defined(TOLVAN_BUILDING)
#define TOLVAN_API __attribute__((visibility("default")))
#else
#define TOLVAN_API
#endif

// Hides a private class nested in an exported one (a pimpl), which would
// otherwise be exported with its enclosing class; put on its definition.
#define TOLVAN_LOCAL __attribute__((visibility("hidden")))
