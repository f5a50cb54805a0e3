// Runs fst_design.sv for 2000 half periods of 5 time units, tracing into the
// file named by the first argument: FST or VCD, as Verilator was told. The
// trace is flushed every 400 steps, which ends an FST value change block.

#include "Vfst_tb.h"
#include "verilated.h"

#if VM_TRACE_FST
#include "verilated_fst_c.h"
using Trace = VerilatedFstC;
#else
#include "verilated_vcd_c.h"
using Trace = VerilatedVcdC;
#endif

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    VerilatedContext context;
    context.traceEverOn(true);
    Vfst_tb top(&context);
    Trace trace;
    top.trace(&trace, 99);
    trace.open(argv[1]);
    for (int step = 0; step < 2000; ++step) {
        top.clk = step & 1;
        top.eval();
        trace.dump(context.time());
        context.timeInc(5);
        if (step % 400 == 399)
            trace.flush();
    }
    trace.close();
    top.final();
    return 0;
}
