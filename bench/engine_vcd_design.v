// Generates large dumps for the engine benchmarks: a clock, counters, shift
// registers, LFSRs and a small state machine in a few instances, run for the
// number of cycles given by +cycles=N.
`timescale 1ns / 1ps

module lfsr_unit #(parameter W = 16, parameter [W-1:0] SEED = 1) (input clk, input rst, output reg [W-1:0] q,
                                                                   output bit0, output reg [3:0] state);
    assign bit0 = q[0];
    always @(posedge clk)
        if (rst) begin
            q <= SEED;
            state <= 0;
        end else begin
            q <= {q[W-2:0], q[W-1] ^ q[W-3] ^ q[W-4] ^ q[0]};
            state <= (q[2:0] == 3'b101) ? state + 1 : state;
        end
endmodule

module block_unit #(parameter ID = 0) (input clk, input rst);
    reg [7:0] cnt8;
    reg [31:0] cnt32;
    reg [63:0] acc;
    reg flag;
    reg [15:0] data;
    wire [15:0] r16;
    wire [31:0] r32;
    wire b0, b1;
    wire [3:0] s0, s1;
    integer events;
    lfsr_unit #(16, 16'hACE1 + ID) l16 (.clk(clk), .rst(rst), .q(r16), .bit0(b0), .state(s0));
    lfsr_unit #(32, 32'h1234_5678 + ID) l32 (.clk(clk), .rst(rst), .q(r32), .bit0(b1), .state(s1));
    always @(posedge clk)
        if (rst) begin
            cnt8 <= 0;
            cnt32 <= 0;
            acc <= 0;
            flag <= 0;
            data <= 16'hzzzz;
            events <= 0;
        end else begin
            cnt8 <= cnt8 + 1;
            if (cnt8[1:0] == 0)
                cnt32 <= cnt32 + 32'h0001_0003;
            acc <= acc + {r32, r16, r16};
            flag <= b0 ^ b1;
            data <= r16[3] ? r16 : (r16[4] ? 16'hzzzz : {8'hxx, r16[7:0]});
            if (s0 == 4'hf)
                events <= events + 1;
        end
endmodule

module engine_bench;
    reg clk = 0;
    reg rst = 1;
    integer cycles;
    integer n = 0;
    always #5 clk = ~clk;
    block_unit #(0) u0 (.clk(clk), .rst(rst));
    block_unit #(1) u1 (.clk(clk), .rst(rst));
    block_unit #(2) u2 (.clk(clk), .rst(rst));
    block_unit #(3) u3 (.clk(clk), .rst(rst));
    block_unit #(4) u4 (.clk(clk), .rst(rst));
    block_unit #(5) u5 (.clk(clk), .rst(rst));
    block_unit #(6) u6 (.clk(clk), .rst(rst));
    block_unit #(7) u7 (.clk(clk), .rst(rst));
    initial begin
        if (!$value$plusargs("cycles=%d", cycles))
            cycles = 1000;
        $dumpfile(`VCD_FILE);
        $dumpvars(0, engine_bench);
        #22 rst = 0;
        while (n < cycles) begin
            @(posedge clk);
            n = n + 1;
        end
        $finish;
    end
endmodule
