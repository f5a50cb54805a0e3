#pragma once
// A result file opened for reading: memory-mapped; the header, stream table and
// hierarchy are checked and read at open, a stream's block index on its first
// query, a block when a query needs it.

#include "wdb/Tolvan_WdbSource.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Tolvan {
namespace Wdb {

class FileSource : public DataSource {
public:
    // Throws Orvo::OpenException with the reason when the file cannot serve.
    static std::shared_ptr<FileSource> open(const std::string& path);
    // The same checks on bytes in memory (the fuzz target); throws Orvo::OpenException.
    static std::shared_ptr<FileSource> fromBytes(const uint8_t* data, size_t size);
    ~FileSource() override;

    const Design& design() const override { return m_design; }
    int64_t latestTime() const override { return m_latest; }
    std::string path() const override { return m_path; }
    std::shared_lock<Osk_Common::SharedMutex> lockForQuery() const override {
        return std::shared_lock<Osk_Common::SharedMutex>();  // the file does not change
    }
    const BlockInfo* blocks(uint32_t stream, size_t& count) const override;
    BlockPtr block(uint32_t stream, size_t i) const override;

private:
    FileSource();
    void load();  // checks the header and reads the hierarchy; throws std::runtime_error
    const std::vector<BlockInfo>& index(uint32_t stream) const;

    struct StreamIndex {
        uint64_t offset = 0;
        uint32_t blocks = 0;
        uint64_t transitions = 0;
        uint64_t checksum = 0;
        std::atomic<const std::vector<BlockInfo>*> loaded{nullptr};
    };

    std::string m_path;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    bool m_mapped = false;
    Design m_design;
    int64_t m_latest = 0;
    uint64_t m_dataOffset = 0, m_dataEnd = 0;
    std::unique_ptr<StreamIndex[]> m_streams;
    mutable Osk_Common::Mutex m_indexMutex;  // protects loading of the stream indexes
    // The indexes loaded so far; StreamIndex::loaded publishes each to readers without the lock.
    mutable std::vector<std::unique_ptr<std::vector<BlockInfo>>>
        m_loaded OSK_GUARDED_BY(m_indexMutex);
    mutable BlockCache m_cache;
};

}  // namespace Wdb
}  // namespace Tolvan
