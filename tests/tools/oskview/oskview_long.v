// A long run for oskview's tests: a clock and a few counters over 200000
// cycles, a VCD of some megabytes whose import takes long enough to cancel.
`timescale 1ns / 1ps

module long_run;
    reg clk = 0;
    reg [31:0] count = 0;
    reg [15:0] mix = 16'h1234;

    always #5 clk = ~clk;

    always @(posedge clk) begin
        count <= count + 1;
        mix <= {mix[14:0], mix[15] ^ mix[13] ^ mix[12] ^ mix[10]};
    end

    initial begin
        $dumpfile(`VCD_FILE);
        $dumpvars(0, long_run);
        #2000000 $finish;
    end
endmodule
