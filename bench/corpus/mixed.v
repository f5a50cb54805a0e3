// Counters, LFSRs, a FIFO, an event and reals: the kinds of signals a
// testbench dumps. Run length: +cycles=N. PERTURB=N (iverilog -Pmixed.PERTURB=N)
// inverts the feedback of the 16-bit LFSR from cycle N on: a second run that
// parts from the first there, for the comparison benchmark.
`timescale 1ns / 1ps

module fifo #(parameter W = 32, parameter D = 16) (
    input clk, input push, input pop, input [W-1:0] din,
    output [W-1:0] dout, output full, output empty);
    reg [W-1:0] mem [0:D-1];
    reg [4:0] wr, rd;
    reg [5:0] count;
    integer k;
    initial begin
        wr = 0;
        rd = 0;
        count = 0;
        for (k = 0; k < D; k = k + 1)
            mem[k] = 0;
    end
    assign full = count == D;
    assign empty = count == 0;
    assign dout = mem[rd[3:0]];
    always @(posedge clk) begin
        if (push && !full) begin
            mem[wr[3:0]] <= din;
            wr <= wr + 1;
        end
        if (pop && !empty)
            rd <= rd + 1;
        count <= count + (push && !full) - (pop && !empty);
    end
endmodule

module mixed #(parameter PERTURB = -1);
    reg clk = 0;
    integer cycles, i;
    reg [7:0] cnt8 = 0;
    reg [31:0] cnt32 = 0;
    reg [63:0] cnt64 = 0;
    reg [15:0] lfsr16 = 16'hace1;
    reg [31:0] lfsr32 = 32'h1234_5678;
    reg [63:0] lfsr64 = 64'h0123_4567_89ab_cdef;
    wire [31:0] fifo_out;
    wire full, empty;
    real phase = 0.0, wave = 0.0;
    integer ticks = 0;
    event tick;
    fifo #(32, 16) f (clk, lfsr16[0], lfsr16[5], lfsr32, fifo_out, full, empty);
    initial begin
        if (!$value$plusargs("cycles=%d", cycles))
            cycles = 1000;
        if ($test$plusargs("vcd")) begin
            $dumpfile("mixed.vcd");
            $dumpvars(0, mixed);
        end
        for (i = 0; i < cycles; i = i + 1) begin
            #5 clk = 1;
            #5 clk = 0;
        end
        $finish;
    end
    always @(posedge clk) begin
        cnt8 <= cnt8 + 1;
        cnt32 <= cnt32 + 3;
        cnt64 <= cnt64 + 64'h1_0000_0001;
        lfsr16 <= {lfsr16[14:0], lfsr16[15] ^ lfsr16[13] ^ lfsr16[12] ^ lfsr16[10] ^
                   (PERTURB >= 0 && i >= PERTURB)};
        lfsr32 <= {lfsr32[30:0], lfsr32[31] ^ lfsr32[21] ^ lfsr32[1] ^ lfsr32[0]};
        lfsr64 <= {lfsr64[62:0], lfsr64[63] ^ lfsr64[62] ^ lfsr64[60] ^ lfsr64[59]};
        phase = phase + 0.01;
        if (phase > 6.283)
            phase = 0.0;
        wave = phase * (6.283 - phase);
        if (lfsr16[3:0] == 4'h7) begin
            ticks = ticks + 1;
            ->tick;
        end
    end
endmodule
