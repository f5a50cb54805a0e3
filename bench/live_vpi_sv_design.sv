// The SystemVerilog design of the live-run benchmark: a test bench as
// engineers write them. 500 lanes of 16 bits, each stepped every cycle by an
// automatic function with locals; an automatic task drives the clock; a named
// event fires every cycle; some names are escaped. About 5 * 10^6 value
// changes for the default 10^4 cycles. Compiled with -DOSK_VCD='"file.vcd"'
// it dumps them all.
`timescale 1ns / 1ps

module sv_bench;
  localparam int kLanes = 500;
  logic clk = 0;
  int cycles = 10000;
  event tick;
  logic [15:0] \lane.sum ;

  function automatic logic [15:0] step(input logic [15:0] v, input int lane);
    logic [15:0] mixed;
    mixed = v + 16'(lane) + 16'd1;
    return mixed ^ (mixed >> 3);
  endfunction

  task automatic cycle;
    #5 clk = 1;
    -> tick;
    #5 clk = 0;
  endtask

  for (genvar i = 0; i < kLanes; i++) begin : lane
    logic [15:0] value = 16'(i);
    always @(posedge clk) value <= step(value, i);
  end

  always @(tick) \lane.sum = \lane.sum + 16'd1;

  initial begin
    \lane.sum = 0;
    if (!$value$plusargs("cycles=%d", cycles))
      cycles = 10000;
`ifdef OSK_VCD
    $dumpfile(`OSK_VCD);
    $dumpvars;
`endif
    repeat (cycles) cycle();
    $finish;
  end
endmodule
