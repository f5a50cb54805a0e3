// A small design whose dump exercises the VCD importer: nested modules, named
// blocks, tasks, vectors in both bit orders, integers, reals, events,
// parameters, tri-state buses with x and z, and $dumpoff/$dumpon/$dumpall.
`timescale 1ns / 10ps

module counter #(parameter WIDTH = 8) (input clk, input rst, output reg [WIDTH-1:0] count);
    always @(posedge clk or posedge rst)
        if (rst)
            count <= 0;
        else
            count <= count + 1;
endmodule

module lanes (input [0:3] up, output [3:0] down, inout [7:0] bus, input oe);
    assign down = {up[3], up[2], up[1], up[0]};
    assign bus = oe ? {down, ~down} : 8'bz;
endmodule

module engine_tb;
    reg clk = 0;
    reg rst = 1;
    wire [7:0] count8;
    wire [3:0] count4;
    reg [0:3] up = 4'b0000;
    wire [3:0] down;
    wire [7:0] bus;
    reg oe = 0;
    integer cycles = 0;
    real ratio = 0.0;
    event tick;
    reg [15:0] wide;
    reg [69:0] very_wide;
    reg [5:0] partial;
    reg \weird$name ;
    parameter [7:0] MAGIC = 8'hA5;

    counter #(8) c8 (.clk(clk), .rst(rst), .count(count8));
    counter #(4) c4 (.clk(clk), .rst(rst), .count(count4));
    lanes ln (.up(up), .down(down), .bus(bus), .oe(oe));

    always #5 clk = ~clk;

    task automatic step(input integer n);
        integer k;
        begin : body
            for (k = 0; k < n; k = k + 1) @(posedge clk);
        end
    endtask

    always @(posedge clk) begin : sampler
        reg [3:0] last;
        last = count4;
        cycles = cycles + 1;
        ratio = cycles / 3.0;
        -> tick;
    end

    initial begin
        $dumpfile(`VCD_FILE);
        $dumpvars(0, engine_tb);
        wide = 16'hxxxx;
        very_wide = 70'h0;
        partial = 6'b00zz1x;
        \weird$name = 1'bx;
        #12 rst = 0;
        step(3);
        up = 4'b1010;
        oe = 1;
        wide = 16'h00ff;
        very_wide = {6'b101010, 64'hdead_beef_0123_4567};
        \weird$name = 1;
        step(2);
        partial = 6'b000001;
        up = 4'bx1z0;
        $dumpoff;
        step(4);
        wide = 16'h1234;
        $dumpon;
        step(2);
        oe = 0;
        wide = 16'hz0z0;
        $dumpall;
        step(5);
        $finish;
    end
endmodule
