#pragma once
// The Tcl host of a run on the built-in simulation engine.

#include <Tolvan/ITclObject.h>

#include <memory>
#include <string>

namespace Tolvan {

class IConsole;

class VelkTcl : public ITclObject {
public:
    // commandLine names what to simulate and the options of the run; `second`
    // is passed on to the engine. The console is not owned.
    VelkTcl(const std::string& commandLine, const std::string& second, IConsole* console,
            bool interactive, bool batch);
    ~VelkTcl() override;
    VelkTcl(const VelkTcl&) = delete;
    VelkTcl& operator=(const VelkTcl&) = delete;

    bool startEngineProcess(const Kiv::String& logFile, bool noLog) override;
    void startTcl(const char* appName, const char* script, const char* reserved) override;
    void saveCommandLineToLog() override;
    ISimulationControl* changeSimControl(ISimulationControl* control) override;
    ISimulationControl* getSimulationControl() const override;
    IReader* getReader() const override;
    void shutDown() override;
    void setRadix(Radix radix) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Tolvan
