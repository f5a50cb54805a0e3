// Changes closer than a pixel when the whole run is in view: a burst of
// triggers of a named event, a bit, a vector and a number following them for
// 40 us of a 100 us run, and one glitch of 1 ps alone. Scopes of generate
// blocks with long names, as arbiters have them.
`timescale 1ns / 1ps

module dense;
    event tick;
    reg fast = 0;
    reg glitch = 0;
    reg [7:0] bus = 8'h00;
    integer level = 0;

    genvar k;
    for (k = 0; k < 2; k = k + 1) begin : g_round_robin_request_stage
        reg granted = 0;
    end

    always @(tick) begin
        fast = ~fast;
        bus = bus + 8'h01;
        level = (level * 7 + 3) % 100;
    end

    initial begin
        $dumpfile(`VCD_FILE);
        $dumpvars(0, dense);
        #20000;
        repeat (5000) #8 ->tick;
        #20000 glitch = 1;
        #0.001 glitch = 0;
        #20000 $finish;
    end
endmodule
