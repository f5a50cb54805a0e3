#pragma once
// The replay back end: "simulates" a recorded design (the built-in sample, a
// result file or a VCD) by appending its transitions to the live result as
// simulated time advances, and dumps them as a VCD when asked.

#include "engine/Tolvan_Backend.h"
#include "engine/Tolvan_Replay.h"
#include "engine/Tolvan_VcdDump.h"

#include <memory>
#include <string>
#include <vector>

namespace Tolvan {
namespace Engine {

class ReplayBackend final : public Backend {
public:
    // The design of that name: "sample", a ".wdb" or a ".vcd" path; scratch
    // files of the load go to `scratchDir` and are gone when it returns.
    // `stem` gets the design's name. Null when the name is none of these;
    // exceptions when the design cannot be read.
    static std::unique_ptr<ReplayBackend> open(const std::string& design,
                                               const std::string& scratchDir, std::string& stem);

    explicit ReplayBackend(std::shared_ptr<const Wdb::DataSource> source);

    int precision() const;
    void declare(WdbWriter& live) override;
    int64_t endTime() const override { return m_endTime; }
    int64_t advance(int64_t limit, WdbWriter& live) override;
    bool atEnd() const override { return m_now >= m_endTime; }
    void restart(WdbWriter& live) override;
    VcdDump* vcdDump() override { return &m_vcd; }

private:
    std::shared_ptr<const Wdb::DataSource> m_source;
    Replay m_record;                    // what is appended to the live result
    VcdDump m_vcd;                      // the dump of the run
    std::vector<uint32_t> m_streamMap;  // source stream to live signal
    int64_t m_endTime = 0;              // the last time of the design's data
    int64_t m_now = 0;                  // simulated time (goes back to 0 on restart)
    int64_t m_stepSpan = 1000000;       // simulated time of one advance, adapted as it goes
};

}  // namespace Engine
}  // namespace Tolvan
