// A counter with its test bench, simulated live in the tests: a clock, a
// reset, an 8-bit counter, a sub-module, a bus that floats and goes unknown,
// a wide vector, signed and real values, an integer, a named block and
// generate blocks.
// Compiled with -DOSK_VCD='"file.vcd"' it also writes its own value change dump.
`timescale 1ns / 1ps

module stage (input clk, input [7:0] in, output reg [7:0] out, output reg odd);
    always @(posedge clk) begin
        out <= in + 8'd1;
        odd <= in[0];
    end
endmodule

module tb;
    reg clk = 0;
    reg rst = 1;
    reg [7:0] count;
    reg [15:0] bus;
    reg [39:0] wide = 40'h0;
    reg signed [5:0] delta = -6'sd3;
    real level = 0.0;
    integer cycles = 0;
    wire [7:0] next;
    wire odd;
    wire [3:0] mixed = rst ? 4'bxz10 : count[3:0];
    stage u_stage (.clk(clk), .in(count), .out(next), .odd(odd));

    always #5 clk = ~clk;

    genvar g;
    generate
        for (g = 0; g < 2; g = g + 1) begin : lane
            reg [1:0] bits;
            always @(posedge clk)
                bits <= count[2 * g +: 2];
        end
    endgenerate

    always @(posedge clk)
        if (rst) begin
            count <= 8'h00;
            bus <= 16'hzzzz;
        end else begin
            count <= count + 8'd1;
            bus <= count[2] ? {8'h00, count} : 16'hxx5a;
            wide <= {wide[38:0], wide[39]} ^ {32'hdeadbeef, count};
            delta <= delta + 6'sd1;
            level <= level + 0.25;
            cycles <= cycles + 1;
            if (count[4:0] == 5'd31)
                $display("count wrapped at %0t", $time);
        end

    initial begin : stimulus
        reg [3:0] phase;
        phase = 0;
`ifdef OSK_VCD
        $dumpfile(`OSK_VCD);
        $dumpvars;
`endif
        #23 rst = 0;
        repeat (6) begin
            #97 phase = phase + 1;
        end
        #300 $finish;
    end
endmodule
