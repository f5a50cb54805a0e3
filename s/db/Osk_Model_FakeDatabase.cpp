/*
 * Makes a database backed by a fake static simulation client instead of a file. Each getInstance
 * call returns a new one, whose path comes from the format as "fakepath/fake.wdb" and whose reader
 * is the client's.
 */
#include <Osk_Model/FakeDatabase.h>

#include <Tolvan/FakeStaticSimClient.h>

namespace Osk_Model {

namespace {

constexpr char kFakePathFormat[] = "fakepath/fake%s";
constexpr char kDatabaseExtension[] = ".wdb";

}  // namespace

FakeDatabase* FakeDatabase::getInstance() {
    return new FakeDatabase();
}

FakeDatabase::FakeDatabase()
    : DatabaseBase(StringBase::doFormat(kFakePathFormat, kDatabaseExtension))
    , m_client(std::make_unique<Tolvan::FakeStaticSimClient>()) {
    // The client is made in the initializer list, so the reader exists by the time this runs.
    initializeFromReader();
}

FakeDatabase::~FakeDatabase() = default;

Tolvan::IReader* FakeDatabase::getReader() const {
    return m_client->getReader();
}

}  // namespace Osk_Model
