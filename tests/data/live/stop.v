// A design that stops itself with $stop, then spins in one time step for ever:
// a run into it only ends with a break.
`timescale 1ns / 1ps

module tb;
    reg [31:0] spins = 0;
    reg go = 0;

    initial begin
        #10 $display("before the stop");
        $stop;
        #10 go = 1;
    end

    always @(posedge go)
        forever spins = spins + 1;
endmodule
