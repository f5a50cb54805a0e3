// Parameters and memories, simulated live in the tests: parameters of several
// kinds, a memory written over time, a memory of a sub-module indexed
// downwards from its left bound, arrays of integers and of reals, and a
// memory too big to be recorded.
// Compiled with -DOSK_VCD='"file.vcd"' it also writes its own value change
// dump, the memories' elements named one by one (a dump leaves memories out
// unless asked; the simulator cannot dump an element of an array of reals).
`timescale 1ns / 1ps

module bank #(parameter DEPTH = 4) (input clk);
    reg [3:0] regs [DEPTH:1];
    integer k;
    initial
        for (k = 1; k <= DEPTH; k = k + 1)
            regs[k] = 0;
    always @(posedge clk)
        for (k = 1; k <= DEPTH; k = k + 1)
            regs[k] <= regs[k] + k;
endmodule

module tb;
    parameter WIDTH = 8;
    parameter [3:0] MODE = 4'b1x0z;
    parameter real RATIO = 2.5;
    localparam signed [5:0] NEG = -6'sd5;
    reg clk = 0;
    reg [WIDTH-1:0] mem [0:7];
    reg [7:0] big [0:99999];
    integer counts [0:1];
    real levels [0:1];
    integer i;
    bank #(.DEPTH(3)) u_bank (.clk(clk));

    always #5 clk = ~clk;

    initial begin
`ifdef OSK_VCD
        $dumpfile(`OSK_VCD);
        $dumpvars;
        $dumpvars(0, mem[0], mem[1], mem[2], mem[3], mem[4], mem[5], mem[6], mem[7]);
        $dumpvars(0, u_bank.regs[1], u_bank.regs[2], u_bank.regs[3]);
        $dumpvars(0, counts[0], counts[1]);
`endif
        counts[1] = 5;
        levels[0] = 1.5;
        #12 mem[3] = 8'h5a;
        #10 mem[0] = 8'bx1z0_1010;
        counts[0] = -3;
        levels[1] = 2.25;
        for (i = 0; i < 8; i = i + 1)
            #3 mem[i] = i * 3;
        mem[7] = 8'hff;
        big[7] = 1;
        #20 $finish;
    end
endmodule
