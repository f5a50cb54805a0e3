// A SystemVerilog test bench as engineers write them: automatic tasks and
// functions with locals, named events, escaped identifiers, an enum, a
// packed struct and a string. With OSK_VCD defined it writes its own dump.
`timescale 1ns / 1ps

module scoreboard (input logic clk, input logic [7:0] data, output int seen);
  event \got+one ;
  initial seen = 0;

  function automatic logic [7:0] parity_mix(input logic [7:0] v);
    logic [7:0] acc;
    acc = v ^ (v >> 1);
    return acc;
  endfunction

  always @(posedge clk) begin
    seen <= seen + 1;
    if (parity_mix(data) != 8'h00) -> \got+one ;
  end
endmodule

module tb;
  typedef enum logic [1:0] {IDLE, LOAD, RUN, DONE} state_t;
  typedef struct packed {
    logic [3:0] tag;
    logic [3:0] payload;
  } word_t;

  logic clk = 0;
  logic rst = 1;
  state_t state = IDLE;
  word_t word;
  string note;
  logic [7:0] data = 8'h00;
  int seen;
  integer total = 0;
  event start, stop;
  wire \a+b*c = data[0] & clk;
  logic \bus[3] = 1'b0;
  logic [3:0] \x.y = 4'h3;

  scoreboard u_sb (.clk(clk), .data(data), .seen(seen));

  always #5 clk = ~clk;

  function automatic int square(input int x);
    int r;
    r = x * x;
    return r;
  endfunction

  task automatic drive(input logic [7:0] v, input int times);
    int k;
    for (k = 0; k < times; k++) begin : each
      logic [7:0] next;
      next = v + k[7:0];
      @(negedge clk) data = next;
    end
  endtask

  always @(start) state = LOAD;
  always @(stop) state = DONE;

  initial begin
`ifdef OSK_VCD
    $dumpfile(`OSK_VCD);
    $dumpvars(0, tb);
`endif
    word = {4'h1, 4'h0};
    note = "reset";
    #12 rst = 0;
    -> start;
    note = "driving";
    drive(8'h10, 4);
    state = RUN;
    total = square(7);
    word.payload = 4'hA;
    \bus[3] = 1'b1;
    \x.y = 4'hc;
    drive(8'hF0, 3);
    -> start;
    #3 -> stop;
    #1 -> stop;
    total = total + square(3);
    #20 $finish;
  end
endmodule
