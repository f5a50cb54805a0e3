// A run long enough that its dump is read in many pieces: an import shows the
// beginning before the end is written.
`timescale 1ns / 1ps

module progressive_tb;
    reg clk = 0;
    reg [15:0] count = 0;
    reg [31:0] lfsr = 32'h1;
    reg \flag$odd = 0;
    real level = 0.0;
    event wrapped;

    function automatic [31:0] step(input [31:0] s);
        step = {s[30:0], s[31] ^ s[21] ^ s[1] ^ s[0]};
    endfunction

    always #5 clk = ~clk;

    always @(posedge clk) begin
        count <= count + 1;
        lfsr <= step(lfsr);
        \flag$odd <= ~\flag$odd ;
        level <= level + 0.25;
        if (count[7:0] == 8'hff)
            -> wrapped;
    end

    initial begin
        $dumpfile(`VCD_FILE);
        $dumpvars(0, progressive_tb);
        #300000 $finish;
    end
endmodule
