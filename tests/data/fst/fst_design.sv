// A design that Verilator simulates twice, dumping FST and VCD of the same run
// (fst_main.cpp drives the clock): vectors wider than a word, integers, reals,
// an enumeration, a parameter, generate blocks and ports that alias their nets.
module fst_counter #(parameter int W = 8) (
    input logic clk,
    input logic [W-1:0] step,
    output logic [W-1:0] q
);
  always_ff @(posedge clk) q <= q + step;
endmodule

module fst_tb (input logic clk);
  typedef enum logic [1:0] {IDLE, LOAD, RUN, DONE} state_t;
  logic [7:0] a = 0;
  logic [7:0] q;
  logic [69:0] wide = 0;
  int counter = 0;
  real r = 0.5;
  state_t state = IDLE;
  logic [3:0] lanes[0:1];

  fst_counter #(8) u1 (.clk(clk), .step(a), .q(q));
  for (genvar k = 0; k < 2; k++) begin : lane
    always_ff @(posedge clk) lanes[k] <= q[4*k+:4] ^ 4'(k);
  end

  always_ff @(posedge clk) begin
    a <= a + 3;
    counter <= counter + 1;
    wide <= {wide[68:0], ~wide[69]};
    r <= (counter % 64 == 0) ? 0.5 : r * 1.25;
    state <= state_t'(state + 1);
  end
endmodule
