#pragma once
// The streams a command of oskwave reads and writes, and what they are attached to.

#include <iosfwd>

namespace Oskwave {

struct Streams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool interactive;  // a person can answer questions on `in`
    bool progress;     // `err` is a terminal: progress bars are drawn on it
};

}  // namespace Oskwave
