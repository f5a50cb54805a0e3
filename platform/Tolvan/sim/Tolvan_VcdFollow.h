#pragma once
// Follows a value change dump while a simulator writes it (a growing file or
// a named pipe) and records what arrives into the live result. Used from the
// engine's thread only. Types follow those of the VCD import, so that a
// followed dump and the same dump imported hold the same data.

#include "Tolvan_InputFile.h"
#include "engine/Tolvan_Backend.h"
#include "vcd/Tolvan_VcdDeclarations.h"
#include "vcd/Tolvan_VcdValues.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tolvan {

class WdbWriter;

namespace Engine {

class Output;

class VcdFollow final : public Backend {
public:
    explicit VcdFollow(Output& output)
        : m_output(output)
        , m_declarations(std::string()) {}
    ~VcdFollow() override;
    VcdFollow(const VcdFollow&) = delete;
    VcdFollow& operator=(const VcdFollow&) = delete;

    // Opens `vcdPath` (waiting for the simulator to make it) and waits up to
    // `bound` for its declarations. Throws std::runtime_error naming the file
    // and the fault ("file.vcd:12: ...").
    void open(const std::string& vcdPath, std::chrono::milliseconds bound);
    int precision() const { return m_declarations.precision(); }

    // Malformed input met later ends the run with an error; what was read is kept.
    void declare(WdbWriter& live) override;
    int64_t endTime() const override { return kNoEnd; }
    int64_t advance(int64_t limit, WdbWriter& live) override;
    bool atEnd() const override { return m_ended; }
    void restart(WdbWriter&) override {}
    void awaitData() override;
    void end(WdbWriter& live) override;

private:
    // Reads what is there; false at the end of the data.
    bool read();
    // Reads and records what is there; reports the end of the dump.
    void pump();
    // Handles complete commands of the header; true once $enddefinitions is read.
    bool header();
    // Applies the complete lines read (all at the end of the dump).
    void body();
    // The next token starting at `pos`, if it is complete; moves `pos` past it.
    bool token(size_t& pos, std::string& out) const;
    // The words of a command up to its $end, if all there.
    bool command(size_t& pos, std::vector<std::string>& words) const;
    // The line of the token at `pos`.
    uint64_t lineAt(size_t pos) const;

    Output& m_output;
    bool m_ended = false;  // the dump has ended, or could not be read on
    std::string m_path;
    FileDescriptor m_fd;
    bool m_fifo = false;
    bool m_gotData = false;
    bool m_atEnd = false;  // no more data will come
    std::string m_buf;
    size_t m_pos = 0;
    uint64_t m_line = 1;  // of m_pos, for messages
    Vcd::Declarations m_declarations;
    std::unique_ptr<Vcd::ValueApplier> m_values;  // once declared
    std::unique_ptr<Vcd::Part> m_part;
    WdbWriter* m_writer = nullptr;
    int64_t m_time = 0;
};

}  // namespace Engine
}  // namespace Tolvan
