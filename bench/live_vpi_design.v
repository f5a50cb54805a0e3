// The design of the live-run benchmark: 1000 counters of 8 bits on one clock.
// Each cycle makes 1002 value changes; +cycles=N sets the length (10^4 cycles:
// about 10^7 changes). Compiled with -DOSK_VCD='"file.vcd"' it dumps them all.
`timescale 1ns / 1ps

module bench;
    reg clk = 0;
    integer cycles = 10000;
    genvar i;
    generate
        for (i = 0; i < 1000; i = i + 1) begin : counter
            reg [7:0] count;
            initial count = i;
            always @(posedge clk)
                count <= count + 8'd1;
        end
    endgenerate

    initial begin
        if (!$value$plusargs("cycles=%d", cycles))
            cycles = 10000;
`ifdef OSK_VCD
        $dumpfile(`OSK_VCD);
        $dumpvars;
`endif
        repeat (cycles) begin
            #5 clk = 1;
            #5 clk = 0;
        end
        $finish;
    end
endmodule
