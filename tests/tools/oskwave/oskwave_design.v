// A small design for oskwave's tests: a clock, a reset, a counter, a state
// machine, a bus that floats and goes unknown, and a sub-module.
`timescale 1ns / 1ps

module stage (input clk, input [7:0] in, output reg [7:0] out, output reg odd);
    always @(posedge clk) begin
        out <= in + 8'd1;
        odd <= in[0];
    end
endmodule

module top;
    reg clk = 0;
    reg rst = 1;
    reg [7:0] count;
    reg [1:0] state;
    reg [15:0] bus;
    reg done = 0;
    integer cycles = 0;
    wire [7:0] next;
    wire odd;
    stage u_stage (.clk(clk), .in(count), .out(next), .odd(odd));

    always #5 clk = ~clk;  // 100 MHz: rising edges at 5, 15, 25 ... ns

    always @(posedge clk)
        if (rst) begin
            count <= 8'h00;
            state <= 2'd0;
            bus <= 16'hzzzz;
        end else begin
            count <= count + 8'h01;
            cycles <= cycles + 1;
            state <= (count[1:0] == 2'b11) ? state + 2'd1 : state;
            bus <= count[2] ? {8'hxx, count} : {count, count};
        end

    initial begin
        $dumpfile(`VCD_FILE);
        $dumpvars(0, top);
        #22 rst = 0;
        #400 done = 1;
        #8 $finish;
    end
endmodule
