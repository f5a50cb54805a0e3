/*
 * Opens the waveform file at the given path and keeps a reader over it for as long as the client
 * lives.
 */
#include <Tolvan/StaticSimClient.h>

#include "wdb/Tolvan_WdbFile.h"
#include "wdb/Tolvan_WdbReader.h"

#include <Tolvan/Exceptions.h>

namespace Tolvan {

StaticSimClient::StaticSimClient(const Kiv::String& path) {
    std::shared_ptr<Wdb::DataSource> file = Wdb::FileSource::open(path.str());
    // The file source is moved in, so the reader holds the only shared reference this constructor
    // made.
    m_reader = std::make_unique<Wdb::Reader>(std::move(file));
}

StaticSimClient::~StaticSimClient() = default;

}  // namespace Tolvan
