#pragma once
// Follows a value change dump while a simulator writes it (a growing file or
// a named pipe) and records what arrives into the live result. Used from the
// engine's thread only. Types follow those of the VCD import, so that a
// followed dump and the same dump imported hold the same data.

#include "engine/Tolvan_Backend.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tolvan {

class WdbWriter;

namespace Sim {

class VcdFollow final : public Engine::Backend {
public:
    explicit VcdFollow(Engine::Output& output)
        : m_output(output) {}
    ~VcdFollow() override;
    VcdFollow(const VcdFollow&) = delete;
    VcdFollow& operator=(const VcdFollow&) = delete;

    // Opens `vcdPath` (waiting for the simulator to make it) and waits up to
    // `bound` for its declarations. Throws std::runtime_error naming the file
    // and the fault ("file.vcd:12: ...").
    void open(const std::string& vcdPath, std::chrono::milliseconds bound);
    int precision() const { return m_precision; }

    // Malformed input met later ends the run with an error; what was read is kept.
    void declare(WdbWriter& live) override;
    int64_t endTime() const override { return kNoEnd; }
    bool runsOnItsOwn() const override { return true; }
    int64_t advance(int64_t limit, WdbWriter& live) override;
    bool atEnd() const override { return m_ended; }
    void restart(WdbWriter&) override {}
    void awaitData() override;
    void end(WdbWriter& live) override;

private:
    enum class Kind { Bits, Real, Text };
    struct Code {
        uint32_t signal = 0;
        Kind kind = Kind::Bits;
        uint32_t width = 0;
    };
    struct Var {
        std::string type, code, name, range;
        uint32_t size = 0;
        uint64_t line = 0;
    };

    // Reads what is there; false at the end of the data.
    bool read();
    // Reads and records what is there; reports the end of the dump.
    void pump();
    // Handles complete commands of the header; true once $enddefinitions is read.
    bool header();
    void declare();
    void body();
    // The next token starting at `pos`, if it is complete; moves `pos` past it.
    bool token(size_t& pos, std::string& out) const;
    // The words of a command up to its $end, if all there.
    bool command(size_t& pos, std::vector<std::string>& words) const;
    [[noreturn]] void fail(const std::string& what) const;
    void timescale(const std::vector<std::string>& words);
    void value(const std::string& code, const char* text, size_t n, char kind);

    Engine::Output& m_output;
    bool m_ended = false;  // the dump has ended, or could not be read on
    std::string m_path;
    int m_fd = -1;
    bool m_fifo = false;
    bool m_gotData = false;
    bool m_atEnd = false;  // no more data will come
    std::string m_buf;
    size_t m_pos = 0;
    uint64_t m_line = 1;                                // of m_pos, for messages
    std::vector<std::pair<int, std::string>> m_events;  // +1 scope, -1 upscope, 0 var index
    std::vector<Var> m_vars;
    int m_scopes = 0;
    WdbWriter* m_writer = nullptr;
    std::unordered_map<std::string, Code> m_codes;
    int m_precision = 0;  // decimal exponent of the dump's unit in femtoseconds
    int64_t m_scale = 1;  // femtoseconds per unit
    int64_t m_time = 0;
    bool m_declared = false;
};

}  // namespace Sim
}  // namespace Tolvan
