// A scrambler and its testbench. The stimulus counts for 200 cycles, then
// comes from $random seeded by +seed=N: two runs with different seeds agree
// until then. The configuration word is left unknown in the run with seed 1.
// With GATE the scrambler's output is a netlist's bits (escaped names
// \scrambled[k]), as a gate-level simulation dumps them.
`timescale 1ns / 1ps

`ifndef TOP
`define TOP tb
`endif
`ifndef DUMP
`define DUMP "scrambler.vcd"
`endif

module scrambler(input clk, input rst, input [7:0] data, output [7:0] out);
    reg [15:0] lfsr;

    function automatic [15:0] step(input [15:0] s);
        step = {s[14:0], s[15] ^ s[13] ^ s[12] ^ s[10]};
    endfunction

    always @(posedge clk)
        if (rst)
            lfsr <= 16'hACE1;
        else
            lfsr <= step(lfsr);
    assign out = data ^ lfsr[7:0];
endmodule

module `TOP;
    integer seed = 1;
    reg clk = 0, rst = 1;
    reg [7:0] data = 0;
    reg [31:0] cycles = 0;
    reg [3:0] cfg;
    reg enable;
    real level = 0.0;
    event saturated;
`ifdef GATE
    wire \scrambled[7] , \scrambled[6] , \scrambled[5] , \scrambled[4] ;
    wire \scrambled[3] , \scrambled[2] , \scrambled[1] , \scrambled[0] ;
    scrambler dut(clk, rst, data, {\scrambled[7] , \scrambled[6] , \scrambled[5] ,
                  \scrambled[4] , \scrambled[3] , \scrambled[2] , \scrambled[1] , \scrambled[0] });
`else
    wire [7:0] scrambled;
    scrambler dut(clk, rst, data, scrambled);
`endif

    always #5 clk = ~clk;
    always @(posedge clk) begin
        cycles <= cycles + 1;
        level <= level * 0.5 + data / 256.0;
        if (data > 8'd240)
            -> saturated;
    end

    initial begin
        if (!$value$plusargs("seed=%d", seed))
            seed = 1;
        cfg = seed == 1 ? 4'bxxxx : 4'b0101;
        enable = seed == 1 ? 1'bz : 1'b1;
        $dumpfile(`DUMP);
        $dumpvars(0, `TOP);
        #22 rst = 0;
        repeat (200) @(negedge clk) data = data + 8'd13;
        repeat (150) @(negedge clk) data = $random(seed);
        $finish;
    end
endmodule
