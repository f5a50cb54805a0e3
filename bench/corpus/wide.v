// Wide datapaths: a pipeline of 128-, 256- and 512-bit stages that rotate,
// add and mix their inputs every cycle, so most bits change often.
// Run length: +cycles=N.
`timescale 1ns / 1ps

module wide_stage #(parameter W = 128, parameter [31:0] K = 32'h9e37_79b9) (
    input clk, input [W-1:0] din, output reg [W-1:0] dout, output reg [W-1:0] acc);
    initial begin
        dout = 0;
        acc = 0;
    end
    always @(posedge clk) begin
        dout <= {din[W-14:0], din[W-1:W-13]} ^ (din >> 5) ^ {(W / 32){K}};
        acc <= acc + {din[W/2-1:0], din[W-1:W/2]};
    end
endmodule

module wide;
    reg clk = 0;
    integer cycles, i;
    reg [127:0] seed128 = 128'h0123_4567_89ab_cdef_fedc_ba98_7654_3210;
    wire [127:0] a1, a2, s1, s2;
    wire [255:0] b1, b2, t1, t2;
    wire [511:0] c1, c2, u1, u2;
    reg [511:0] mixed;
    reg [15:0] sel;
    wide_stage #(128, 32'h9e37_79b9) sa1 (clk, seed128, a1, s1);
    wide_stage #(128, 32'h7f4a_7c15) sa2 (clk, a1, a2, s2);
    wide_stage #(256, 32'hbf58_476d) sb1 (clk, {a2, a1}, b1, t1);
    wide_stage #(256, 32'h94d0_49bb) sb2 (clk, b1, b2, t2);
    wide_stage #(512, 32'h1ce4_e5b9) sc1 (clk, {b2, b1}, c1, u1);
    wide_stage #(512, 32'h133d_5e4f) sc2 (clk, c1 ^ mixed, c2, u2);
    initial begin
        mixed = 0;
        sel = 1;
        if (!$value$plusargs("cycles=%d", cycles))
            cycles = 1000;
        if ($test$plusargs("vcd")) begin
            $dumpfile("wide.vcd");
            $dumpvars(0, wide);
        end
        for (i = 0; i < cycles; i = i + 1) begin
            #5 clk = 1;
            #5 clk = 0;
        end
        $finish;
    end
    always @(posedge clk) begin
        seed128 <= seed128 + 128'h1_0000_0000_0000_0001;
        sel <= {sel[14:0], sel[15] ^ sel[13] ^ sel[12] ^ sel[10]};
        mixed <= sel[0] ? u2 : {mixed[510:0], mixed[511]};
    end
endmodule
