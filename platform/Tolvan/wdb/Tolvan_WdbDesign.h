#pragma once
// The description of a result: types, scopes, signals and the data streams
// behind them. Shared by the writer, the in-memory store and the file reader.

#include <Tolvan/IType.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tolvan {
namespace Wdb {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// How the values of one stream are stored.
enum class Encoding : uint8_t {
    Bits = 1,  // nine-state logic, `width` states, one nibble each
    Real = 2,  // IEEE double
    Word = 3,  // signed 64-bit integer (enumeration literal index, physical value)
    Text = 4,  // byte string
};

struct TypeDesc {
    ITypeClassId classId = kLogicTypeId;
    std::string name;
    int64_t left = 0;  // arrays: declared bounds
    int64_t right = 0;
    uint32_t element = kNone;          // arrays: element type
    int32_t bitWidth = 0;              // integers: 32 or 64
    std::vector<std::string> names;    // record field names or enumeration literals
    std::vector<uint32_t> fieldTypes;  // records
    std::string unit;                  // physical types
    bool isSigned = false;             // vectors declared signed: default radix signed decimal

    uint64_t length() const {
        return static_cast<uint64_t>(left <= right ? right - left : left - right) + 1;
    }
    // Index of element j (0: the leftmost).
    int64_t indexOf(uint64_t j) const {
        return left <= right ? left + static_cast<int64_t>(j) : left - static_cast<int64_t>(j);
    }
};

struct ScopeDesc {
    std::string name;
    std::string kind;         // "module", "task", "function", "begin", "fork", ...
    uint32_t parent = kNone;  // kNone: a top module (child of the root)
    std::vector<uint32_t> scopes;
    std::vector<uint32_t> signals;  // top-level signals (VarDesc indices)
};

struct VarDesc {
    std::string name;
    uint32_t type = 0;
    uint32_t scope = kNone;
    uint32_t parent = kNone;         // enclosing compound signal, for elements and fields
    uint32_t stream = kNone;         // kNone for compounds of non-logic elements and null
    std::vector<uint32_t> children;  // arrays of non-logic elements, records
};

struct StreamDesc {
    Encoding encoding = Encoding::Bits;
    uint32_t width = 1;  // Bits: number of states
};

struct Design {
    int precision = 3;  // decimal exponent of the time unit, in femtoseconds
    std::vector<TypeDesc> types;
    std::vector<ScopeDesc> scopes;
    std::vector<uint32_t> topScopes;
    std::vector<VarDesc> vars;
    std::vector<StreamDesc> streams;

    // Serialized form; parse throws std::runtime_error with a reason on bad input.
    // `maxBytes` bounds the memory the parsed design may take.
    void serialize(std::string& out) const;
    void parse(const uint8_t* data, size_t size, uint64_t maxBytes = UINT64_MAX);
    // The same from a zstd frame that unpacks to `rawSize` bytes, unpacked
    // piece by piece as it is parsed.
    void parseCompressed(const uint8_t* data, size_t size, uint64_t rawSize, uint64_t maxBytes);
    // Checks the cross references; throws std::runtime_error with a reason.
    void validate() const;
};

// The stream encoding that a type's values take; kNone-like false for compounds.
bool encodingOf(const Design& design, uint32_t type, StreamDesc& out);

}  // namespace Wdb
}  // namespace Tolvan
