#pragma once
// Opens a result file (".wdb") and serves its reader.

#include <Tolvan/Export.h>

#include <Kiv/StringBase.h>

#include <memory>

namespace Tolvan {

class IReader;

class TOLVAN_API StaticSimClient {
public:
    // Throws Orvo::OpenException with a reason when the file cannot be opened
    // (missing, truncated, corrupt or of another format).
    explicit StaticSimClient(const Kiv::String& path);
    ~StaticSimClient();
    StaticSimClient(const StaticSimClient&) = delete;
    StaticSimClient& operator=(const StaticSimClient&) = delete;

    // Lives as long as the client.
    IReader* getReader() const { return m_reader.get(); }

private:
    std::unique_ptr<IReader> m_reader;
};

}  // namespace Tolvan
