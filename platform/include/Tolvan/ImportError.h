#pragma once
// Why a dump could not be imported, whatever its format.

#include <Tolvan/Export.h>

#include <cstdint>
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

}  // namespace Tolvan
