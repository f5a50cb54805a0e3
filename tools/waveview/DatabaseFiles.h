#pragma once
// Opening the databases a configuration names, the same in both programs.

#include <Osk_Model/Export.h>

#include <string>

namespace Osk_Model {
class IDatabase;
}

namespace Waveview {

// The path the sample data go by in a saved configuration.
constexpr char kSamplePath[] = "fakepath/fake.wdb";

// The sample data for kSamplePath, else the result file at `path`; null with the
// reason ("path: why") when it cannot be opened.
Osk_Model::IDatabase* openNamedDatabase(const Osk_Model::StringBase& path, std::string& reason);

}  // namespace Waveview
