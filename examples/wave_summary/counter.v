// A design to try wave_summary on: a clock, a reset and a 4-bit counter.
//   iverilog -o counter.vvp counter.v && vvp -n counter.vvp    (writes counter.vcd)
//   oskwave import counter.vcd -o counter.wdb
`timescale 1ns / 1ps

module top;
    reg clk = 0;
    reg rst = 1;
    reg [3:0] count = 0;

    always #5 clk = ~clk;

    always @(posedge clk)
        count <= rst ? 4'd0 : count + 4'd1;

    initial begin
        $dumpfile("counter.vcd");
        $dumpvars(0, top);
        #12 rst = 0;
        #200 $finish;
    end
endmodule
