#pragma once
// What the importers of every format share: why a dump could not be imported, the
// progress they report and what they count.

#include <Tolvan/Export.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace Tolvan {

// A dump that cannot be converted. The message is one line that names the file,
// where the fault lies and the fault: "run.vcd:12: unknown identifier code '%q'"
// (a text dump counts lines) or "run.fst: byte 329: geometry larger than the
// file" (a binary dump counts bytes).
class TOLVAN_API ImportError : public std::runtime_error {
public:
    enum class Unit { Line, Byte };

    ImportError(const std::string& message, uint64_t position, Unit unit)
        : std::runtime_error(message)
        , m_position(position)
        , m_unit(unit) {}

    uint64_t getPosition() const { return m_position; }  // 0 when no place is concerned
    Unit getUnit() const { return m_unit; }              // what getPosition counts

private:
    uint64_t m_position;
    Unit m_unit;
};

// Called now and then with the bytes read so far and the size of the dump. What
// it throws ends the import (nothing is left at the result path) and goes
// through to the caller: a viewer cancels that way.
using ImportProgress = std::function<void(uint64_t done, uint64_t total)>;

// What an import counts.
struct ImportCounts {
    uint64_t bytes = 0;        // of the dump
    uint64_t signals = 0;      // signals declared (variables, ports), aliases included
    uint64_t transitions = 0;  // value changes read (of scalar elements, in a GHW)
};

}  // namespace Tolvan
