#pragma once
// What an importer tells its caller while it runs, and where it may stop: a
// viewer shows the design as soon as it is declared and the values as they are
// appended, and a command that draws an early window reads no further than it.

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace Tolvan {

class IDataObj;
class IReader;
class WdbWriter;

struct ImportHooks {
    // The hierarchy is declared and fixed, before any value: the writer's
    // reader shows it from now on. Called once, on the importing thread; the
    // writer lives until the import function returns.
    std::function<void(WdbWriter&)> declared;
    // The values are appended up to `time`, in time order, and readers are let
    // in: called after each piece of the dump is applied. Values at `time` may
    // still follow in the next piece.
    std::function<void(int64_t time)> reached;
    // The dump is a pipe with nothing to read yet: called about every tenth
    // of a second while the import waits for its writer, on whichever thread
    // reads. It may throw to stop the import (a cancel).
    std::function<void()> waiting;
    // Values after this time (femtoseconds) are not needed: the import stops
    // reading once the values it has appended pass it, and the result holds
    // everything up to it (a dump is written in time order).
    int64_t stopAfter = std::numeric_limits<int64_t>::max();
    // Which objects' values the result keeps, picked from the design once it
    // is declared (importDump asks, before `declared`; none picked: all). A
    // picture or a query of a few signals reads a huge dump without keeping
    // the rest; the result then serves those objects only. A VCD's values of
    // the others are read past, not parsed: a damaged one goes unnoticed.
    std::function<std::vector<const IDataObj*>(const IReader&)> keep;
};

}  // namespace Tolvan
