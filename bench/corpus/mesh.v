// A mesh of many small cells: each cell holds a 4-bit state and a 1-bit flag
// computed from its four neighbours, so the dump has thousands of narrow
// signals, most changing rarely. Run length: +cycles=N.
`timescale 1ns / 1ps

module mesh_cell #(parameter [3:0] INIT = 0) (
    input clk, input [3:0] n, input [3:0] s, input [3:0] e, input [3:0] w,
    output reg [3:0] q, output reg flag);
    initial begin
        q = INIT;
        flag = 0;
    end
    always @(posedge clk) begin
        q <= (n ^ s) + (e & w) + {3'b0, flag};
        flag <= (n[0] & e[1]) | (s[2] ^ w[3]);
    end
endmodule

module mesh;
    localparam N = 24;
    reg clk = 0;
    integer cycles, i;
    reg [3:0] edge_in = 4'h5;
    wire [3:0] q [0:N*N-1];
    wire flag [0:N*N-1];
    genvar r, c;
    generate
        for (r = 0; r < N; r = r + 1) begin : row
            for (c = 0; c < N; c = c + 1) begin : col
                mesh_cell #(((r * 7 + c * 3) % 16)) u (
                    .clk(clk),
                    .n(r == 0 ? edge_in : q[(r - 1) * N + c]),
                    .s(r == N - 1 ? ~edge_in : q[(r + 1) * N + c]),
                    .e(c == N - 1 ? edge_in : q[r * N + c + 1]),
                    .w(c == 0 ? {edge_in[0], edge_in[3:1]} : q[r * N + c - 1]),
                    .q(q[r * N + c]), .flag(flag[r * N + c]));
            end
        end
    endgenerate
    initial begin
        if (!$value$plusargs("cycles=%d", cycles))
            cycles = 1000;
        if ($test$plusargs("vcd")) begin
            $dumpfile("mesh.vcd");
            $dumpvars(0, mesh);
        end
        for (i = 0; i < cycles; i = i + 1) begin
            #5 clk = 1;
            #5 clk = 0;
        end
        $finish;
    end
    always @(posedge clk)
        edge_in <= {edge_in[2:0], edge_in[3] ^ edge_in[2]};
endmodule
