#pragma once
// Opening the databases a configuration names, the same in both programs.

#include <Osk_Model/Export.h>
#include <Osk_Model/ZAdiFileFactory.h>

#include <string>
#include <vector>

namespace Osk_Model {
class IDatabase;
}

namespace Waveview {

// The path the sample data go by in a saved configuration.
constexpr char kSamplePath[] = "fakepath/fake.wdb";

// The sample data for kSamplePath, else the result file at `path`; null with the
// reason ("path: why") when it cannot be opened.
Osk_Model::IDatabase* openNamedDatabase(const Osk_Model::StringBase& path, std::string& reason);

// Opens result files for the database list (openNamedDatabase). Keeps the
// databases it opened, for the program to close, and the reason of the last
// failure.
class FileFactory : public Osk_Model::ZAdiFileFactory {
public:
    virtual ~FileFactory() = default;
    void createWaveConfiguration(const Osk_Model::StringBase&, bool) override {}
    void openWaveConfiguration(const Osk_Model::StringBase&, bool) override {}
    Osk_Model::IDatabase* openSimulation(const Osk_Model::StringBase& path,
                                         const Osk_Model::TopModuleList* topModules,
                                         bool flag) override;

    // Databases opened here, not owned.
    const std::vector<Osk_Model::IDatabase*>& getOpened() const { return m_opened; }
    // Those databases, handed over: the factory forgets them.
    std::vector<Osk_Model::IDatabase*> takeOpened();
    const std::string& getLastError() const { return m_lastError; }

private:
    std::vector<Osk_Model::IDatabase*> m_opened;
    std::string m_lastError;
};

}  // namespace Waveview
