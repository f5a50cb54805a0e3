// A counter that only rises, 0 to E7, beside a clock: its analog line must
// never fall, whatever its top bit.
`timescale 1ns / 1ps

module counts;
    reg clk = 0;
    reg [7:0] count8 = 8'h00;
    always #5 clk = ~clk;
    always @(posedge clk)
        if (count8 != 8'hE7)
            count8 <= count8 + 8'h01;

    initial begin
        $dumpfile(`VCD_FILE);
        $dumpvars(0, counts);
        #2400 $finish;
    end
endmodule
