/*
 * Chooses how a run's design is simulated. A VCD dump can be followed as it grows, a compiled .vvp
 * file run by vvp, or a VHDL unit named ghdl:UNIT run by GHDL. In the last two cases the VPI
 * module is loaded so that VpiRun can drive the simulator. open builds and opens the backend and
 * reports the stem used to name results and the time precision. simulatorBackends hands one shared
 * factory to every caller.
 */
#include <Tolvan/SimulatorBackends.h>

#include "sim/Tolvan_VcdFollow.h"
#include "sim/Tolvan_VpiRun.h"

#include <Tolvan/BackendFactory.h>
#include <Tolvan/GhdlCompile.h>

#include <filesystem>
#include <stdexcept>

namespace Tolvan {
namespace Sim {

namespace {

namespace fs = std::filesystem;

// How long a followed dump may take to show its declarations.
constexpr auto kFollowBound = std::chrono::seconds(60);

class SimulatorBackends final : public BackendFactory {
public:
    // With follow set, the design is the dump's path and the stem its file name without extension,
    // e.g. "out/run.vcd" gives "run". Otherwise a null result means no simulator takes the design,
    // and the stem is the top named in the options or, when none is named, the one the simulator
    // reports.
    std::unique_ptr<Engine::Backend> open(const Engine::EngineOptions& options,
                                          Engine::Output& output, std::string& stem,
                                          int& precision) const override {
        const std::string& design = options.design;
        if (options.follow) {
            auto follow = std::make_unique<VcdFollow>(output);
            // VcdFollow::open throws when no complete header arrives within kFollowBound, so no
            // half-opened backend is returned.
            follow->open(design, kFollowBound);
            stem = fs::path(design).stem().string();
            precision = follow->precision();
            return follow;
        }
        const std::vector<std::string> argv = command(options);
        if (argv.empty())
            return nullptr;
        auto simulator = std::make_unique<VpiRun>(output);
        simulator->open(argv);
        stem = options.top.empty() ? simulator->topName() : options.top;
        precision = simulator->precision();
        return simulator;
    }

private:
    // A compiled design run by Icarus Verilog's vvp with our VPI module
    // loaded, or a VHDL unit by GHDL, in the current folder as the simulator
    // would run it; empty for a design neither takes.
    static std::vector<std::string> command(const Engine::EngineOptions& options) {
        const std::string& design = options.design;
        // compare is also unequal for designs shorter than five characters, so those take the
        // Verilog path.
        const bool vhdl = design.compare(0, 5, "ghdl:") == 0;
        // VHDL-only options given with a Verilog design are refused rather than ignored.
        if (!vhdl && (!options.vhdlStandard.empty() || !options.workdir.empty() ||
                      !options.generics.empty()))
            throw std::runtime_error("the VHDL options (standard, work folder, generics) are for "
                                     "a VHDL unit, ghdl:UNIT");
        if (vhdl) {
            const std::string unit = design.substr(5);
            // A unit starting with '-' would be read by ghdl as an option, so e.g. "ghdl:--help"
            // is refused.
            if (unit.empty() || unit[0] == '-')
                throw std::runtime_error("cannot simulate \"" + design + "\": name a VHDL unit");
            if (!options.vhdlStandard.empty() && !isGhdlStandard(options.vhdlStandard))
                throw std::runtime_error("unknown VHDL standard \"" + options.vhdlStandard +
                                         "\": 87, 93, 93c, 00, 02 or 08");
            GhdlOptions ghdl;
            ghdl.standard = options.vhdlStandard;
            ghdl.workdir = options.workdir;
            // ghdl -r takes its options before the unit and run options such as generics and --vpi
            // after it.
            std::vector<std::string> argv = {"ghdl", "-r"};
            for (std::string& a : ghdlArguments(ghdl))
                argv.push_back(std::move(a));
            argv.push_back(unit);
            for (const std::string& generic : options.generics)
                argv.push_back("-g" + generic);
            argv.push_back("--vpi=" + VpiRun::modulePath());
            return argv;
        }
        // Any design that is neither ghdl:UNIT nor a .vvp file gives an empty command, which open
        // turns into a null backend.
        if (fs::path(design).extension() != ".vvp")
            return {};
        if (!fs::is_regular_file(design))
            throw std::runtime_error("cannot simulate \"" + design + "\": no such file");
        // -M adds the module's folder to vvp's search path and -m loads osk_live from it.
        return {"vvp", "-M", VpiRun::moduleDir(), "-m", "osk_live", design};
    }
};

}  // namespace

}  // namespace Sim

const BackendFactory& simulatorBackends() {
    // A function-local static, built on the first call and shared by every later caller.
    static const Sim::SimulatorBackends backends;
    return backends;
}

}  // namespace Tolvan
