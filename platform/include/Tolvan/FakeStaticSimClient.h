#pragma once
// Serves the built-in sample data: a small, rich design for demonstrations and tests.
// Two top modules, "top" (with "cpu", "cpu/alu", "cpu/decode", "mem_ctrl") and
// "tb" (with "monitor"): a 10 ns clock, a reset, counters of 4 to 32 bits, an
// enumeration state machine, a 16-bit bus with X, Z and weak phases, a record,
// an array of vectors, integers, a real, strings, a physical value and a null
// signal; about 4400 transitions from 0 to 5 us, time unit ps (precision 3),
// always the same. Its data file path is "fakepath/fakeData.wdb".

#include <Tolvan/Export.h>

#include <memory>

namespace Tolvan {

class IReader;

class TOLVAN_API FakeStaticSimClient {
public:
    FakeStaticSimClient();
    ~FakeStaticSimClient();
    FakeStaticSimClient(const FakeStaticSimClient&) = delete;
    FakeStaticSimClient& operator=(const FakeStaticSimClient&) = delete;

    // Lives as long as the client.
    IReader* getReader() const { return m_reader.get(); }

private:
    std::unique_ptr<IReader> m_reader;
};

}  // namespace Tolvan
