#pragma once
// A database over a result file (".wdb").

#include <Osk_Model/DatabaseBase.h>
#include <Osk_Model/Export.h>

#include <memory>

namespace Tolvan {
class StaticSimClient;
}  // namespace Tolvan

namespace Osk_Model {

class OSK_MODEL_API StaticDatabase : public DatabaseBase {
public:
    // A new database on every call; throws Orvo::OpenException when the file
    // cannot be opened.
    static StaticDatabase* getInstance(const StringBase& path);
    ~StaticDatabase() override;

    DatabaseType getType() override { return Static; }
    Tolvan::IReader* getReader() const override;
    using DatabaseBase::readClientPathFile;

private:
    explicit StaticDatabase(const StringBase& path);

    std::unique_ptr<Tolvan::StaticSimClient> m_client;  // owned; opened on the path
};

}  // namespace Osk_Model
