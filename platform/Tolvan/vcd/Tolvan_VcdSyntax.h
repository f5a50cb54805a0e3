#pragma once
// Pieces of the VCD syntax that the import and the followed VCD of a live run read alike.

#include <Tolvan/VcdImport.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tolvan {
namespace Vcd {

constexpr size_t kMaxToken = 64u << 20;  // bytes of one token, at most
constexpr uint32_t kMaxWidth = 1u << 24;

struct SpaceTable {
    bool space[256] = {};
    SpaceTable() {
        for (unsigned char c : {' ', '\n', '\t', '\r', '\f', '\v'})
            space[c] = true;
    }
};
extern const SpaceTable kSpace;

inline bool isSpace(char c) {
    return kSpace.space[static_cast<unsigned char>(c)];
}

// Input text as shown in a message: at most a short excerpt, with control
// characters, quotes and bytes beyond ASCII escaped, so that a huge token or
// a terminal escape sequence never reaches the user raw.
std::string quote(const char* text, size_t n);
std::string quote(const std::string& text);

// Throws VcdImportError "file:line: what".
[[noreturn]] void raise(const std::string& file, uint64_t line, const std::string& what);

inline bool equals(const char* token, size_t length, const char* word) {
    return std::strlen(word) == length && std::memcmp(token, word, length) == 0;
}

// A vector whose new elements are left as they are: buffers that are read
// into or written over at once need no zeroing first.
template <typename T> struct UninitAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = UninitAllocator<U>; };
    UninitAllocator() = default;
    template <typename U> UninitAllocator(const UninitAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <typename T> using Buffer = std::vector<T, UninitAllocator<T>>;

enum class Kind : uint8_t { Bits, Real, Text };

struct Code {
    Kind kind = Kind::Bits;
    bool event = false;  // its values in $dumpvars and the like are no triggers
    uint32_t width = 1;
    uint32_t signal = 0;   // writer signal
    bool dropped = false;  // the writer keeps no value of it: its values are read past
};

// Identifier codes: those of up to three printable characters index a table,
// longer ones a map. Read-only once the declarations are done, so that the
// parsing threads share it.
class CodeTable {
public:
    const Code* find(const char* s, size_t n) const {
        if (n <= 3 && isShort(s, n)) {
            const uint32_t k = key(s, n);
            return m_table && k < kTableSize && m_table[k] ? &m_codes[m_table[k] - 1] : nullptr;
        }
        auto it = m_long.find(std::string(s, n));
        return it == m_long.end() ? nullptr : &m_codes[it->second];
    }
    uint32_t indexOf(const Code* c) const { return static_cast<uint32_t>(c - m_codes.data()); }
    size_t size() const { return m_codes.size(); }
    const Code& at(uint32_t i) const { return m_codes[i]; }
    // Marks the codes of signals whose values the writer does not keep.
    template <class Keeps> void dropUnless(Keeps keeps) {
        for (Code& c : m_codes)
            c.dropped = !keeps(c.signal);
    }
    void add(const std::string& code, const Code& c) {
        m_codes.push_back(c);
        if (code.size() <= 3 && isShort(code.data(), code.size())) {
            if (!m_table) {
                // Zero pages the system gives as they are touched: a design of a
                // few thousand signals uses one- and two-character codes only.
                m_table.reset(static_cast<uint32_t*>(std::calloc(kTableSize, sizeof(uint32_t))));
                if (!m_table)
                    throw std::bad_alloc();
            }
            m_table[key(code.data(), code.size())] = static_cast<uint32_t>(m_codes.size());
        } else {
            m_long[code] = static_cast<uint32_t>(m_codes.size() - 1);
        }
    }

private:
    static bool isShort(const char* s, size_t n) {
        bool ok = true;
        for (size_t i = 0; i < n; ++i)
            ok = ok && static_cast<unsigned char>(s[i]) > 32 &&
                 static_cast<unsigned char>(s[i]) < 127;
        return ok;
    }
    static uint32_t key(const char* s, size_t n) {
        uint32_t k = 0;
        for (size_t i = 0; i < n; ++i)
            k = k * 95 + static_cast<uint32_t>(static_cast<unsigned char>(s[i]) - 32);
        return k;
    }

    static constexpr size_t kTableSize = 95u * 95u * 95u + 95u * 95u + 95u + 1;
    struct Free {
        void operator()(uint32_t* table) const { std::free(table); }
    };
    std::vector<Code> m_codes;
    std::unique_ptr<uint32_t[], Free> m_table;  // short code: index + 1 into m_codes
    std::unordered_map<std::string, uint32_t> m_long;
};

// The time unit of a $timescale: the decimal exponent in femtoseconds (7 for 10 ns) and
// 10 to that power.
struct Timescale {
    int exponent = 0;
    int64_t scale = 1;
};
enum class TimescaleFault { None, Number, Unit };  // Number: not 1, 10 or 100
// Reads the words of a $timescale ("10 ns", "1ps"); `text` is them joined and `unit`
// the unit part, for messages.
TimescaleFault parseTimescale(const std::vector<std::string>& words, Timescale& out,
                              std::string& text, std::string& unit);

}  // namespace Vcd
}  // namespace Tolvan
