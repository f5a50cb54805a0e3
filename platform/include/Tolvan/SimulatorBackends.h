#pragma once
// The back ends of real simulators for the built-in engine.

#include <Tolvan/Export.h>

namespace Tolvan {

class BackendFactory;

// Makes, from a run's options: for a design compiled by iverilog (".vvp"),
// a run of vvp with our VPI module loaded; for "ghdl:<unit>", a run of GHDL
// with it; for a ".vcd" with "-follow", the dump followed as a simulator
// writes it. Other designs are left to the engine's replay. One for the
// process; it keeps no state. Pass it to Tolvan::VelkTcl.
TOLVAN_API const BackendFactory& simulatorBackends();

}  // namespace Tolvan
