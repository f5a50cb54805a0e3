#pragma once
// A database over the built-in sample data, for demonstrations and tests.

#include <Osk_Model/DatabaseBase.h>
#include <Osk_Model/Export.h>

#include <memory>

namespace Tolvan {
class FakeStaticSimClient;
}  // namespace Tolvan

namespace Osk_Model {

class OSK_MODEL_API FakeDatabase : public DatabaseBase {
public:
    // A new database on every call, at the path "fakepath/fake.wdb".
    static FakeDatabase* getInstance();
    ~FakeDatabase() override;

    DatabaseType getType() override { return Static; }
    Tolvan::IReader* getReader() const override;

private:
    FakeDatabase();

    std::unique_ptr<Tolvan::FakeStaticSimClient> m_client;  // owned
};

}  // namespace Osk_Model
