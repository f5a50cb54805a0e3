#pragma once
// Serves the built-in sample data: a small, rich design for demonstrations and tests.

#include <memory>

namespace Tolvan {

class IReader;

class FakeStaticSimClient {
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
