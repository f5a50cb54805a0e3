#pragma once
// Writes a value change dump (IEEE 1364 four-state VCD) of a replayed run as
// its simulated time advances. Nine-state values are mapped to four states
// (U, X, W and '-' to x; L to 0; H to 1); string signals have no VCD form
// and are left out; enumerations and physical values dump as 64-bit integers.
// Used on the engine's thread only.

#include "engine/Tolvan_Replay.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Tolvan {
namespace Engine {

class VcdDump {
public:
    explicit VcdDump(std::shared_ptr<const Wdb::DataSource> source);
    ~VcdDump();  // closes the file
    VcdDump(const VcdDump&) = delete;
    VcdDump& operator=(const VcdDump&) = delete;

    // The file that start() writes; refused (std::runtime_error) once dumping began.
    void setPath(const std::string& path);
    bool isOpen() const { return m_file != nullptr; }
    // Opens the file, writes the declarations and the values at `now`.
    void start(int64_t now);
    // Writes the changes up to `now`.
    void advance(int64_t now);
    void dumpOn(int64_t now);
    void dumpOff(int64_t now);
    void dumpAll(int64_t now);
    void flush();
    // Dumping stops once the file reaches this many bytes; 0: no limit.
    void setLimit(int64_t bytes) { m_limit = bytes; }
    void close();

private:
    void writeHeader();
    void writeScope(uint32_t scope);
    void declareVar(uint32_t var, const std::string& name);
    void writeValue(uint32_t stream, const uint8_t* data, size_t size);
    void writeValues(bool unknown);
    void writeTime(int64_t time);
    bool writing() const;
    void write(const std::string& text);

    std::shared_ptr<const Wdb::DataSource> m_source;
    Replay m_replay;
    std::string m_path = "dump.vcd";
    std::FILE* m_file = nullptr;      // owned; null when not dumping
    std::vector<std::string> m_ids;   // per stream; empty: not dumped
    std::vector<std::string> m_last;  // per stream, the value in effect
    std::vector<bool> m_hasLast;
    int64_t m_timeWritten = -1;
    int64_t m_unit = 1;  // femtoseconds per VCD time step
    bool m_on = true;
    int64_t m_limit = 0;
    int64_t m_bytes = 0;
};

}  // namespace Engine
}  // namespace Tolvan
