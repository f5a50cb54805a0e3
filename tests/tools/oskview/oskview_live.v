// A design of ours for oskview's live runs: a clock and a counter that run
// until they are stopped (no $finish), and a sub-module.
`timescale 1ns / 1ps

module half (input clk, input [7:0] in, output reg [7:0] out);
    always @(posedge clk)
        out <= in >> 1;
endmodule

module live_top;
    reg clk = 0;
    reg [7:0] count = 0;
    wire [7:0] halved;
    half u_half (.clk(clk), .in(count), .out(halved));

    always #5 clk = ~clk;

    always @(posedge clk)
        count <= count + 8'd1;
endmodule
