#include "sample/Tolvan_SampleDesign.h"

#include <Tolvan/SampleData.h>
#include <Tolvan/WdbWriter.h>

#include <cstdint>
#include <string>

// The sample: two top modules, "top" and "tb", over 0 to 5 us (time unit ps),
// about 4400 transitions, always the same.
//
//   /top (module)                     clock cycle 10 ns, rising at 5 ns + 10 ns * c
//     clk                 logic       starts 0, 1000 edges
//     rst_n               logic       U at 0, 0 from 1 ns, 1 from 22 ns
//     count4 [3:0]        vector      X until reset, then +1 at each rising edge (1 ns later)
//     count8 [7:0]        vector      the same, 8 bits
//     count16 [15:0]      vector      +257 per edge
//     count32 [31:0]      vector      +0x01000001 every second edge
//     state               state_t     IDLE FETCH DECODE EXECUTE WRITEBACK, 7 cycles a round
//     data_bus [15:0]     vector      X until reset; rounds of 8 cycles: driven 5 cycles,
//                                     Z 2 cycles, weak (L/H/W) 1 cycle; every 50 cycles
//                                     partly X
//     ack                 logic       L, 1, H and W phases
//     cycles              integer     cycle count (signed decimal)
//     temperature         real        every 100 ns
//     message             string      "reset", "running", "halfway", "done"
//     uptime              physical    ns, every 100 cycles
//     cfg                 record      mode (mode_t), enable (logic), limit [7:0]
//     mem [0:3]           array of [7:0] vectors, one written every 20 cycles
//     /top/cpu (module)   pc [15:0], opcode [7:0], acc [31:0] signed, zero
//       /top/cpu/alu (module)        op (alu_op_t), result [31:0], carry
//       /top/cpu/decode (begin)      valid
//     /top/mem_ctrl (module)         busy, addr [11:0], wdata [7:0]
//   /tb (module)
//     done (logic), errors (integer), unused (null type)
//     /tb/monitor (task)             checks (integer), last_check (string)

namespace Tolvan {
namespace Sample {

namespace {

constexpr int64_t kNs = 1000000;  // femtoseconds
constexpr int kCycles = 500;

struct Lcg {
    uint32_t state = 12345;
    uint32_t next() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
};

std::string bits(uint64_t value, int width) {
    std::string s(static_cast<size_t>(width), '0');
    for (int i = 0; i < width; ++i)
        if ((value >> i) & 1)
            s[static_cast<size_t>(width - 1 - i)] = '1';
    return s;
}

}  // namespace

void build(WdbWriter& w) {
    w.setPrecision(3);
    using T = WdbWriter::TypeId;
    const T logic = w.logicType("logic");
    const T v4 = w.vectorType(3, 0);
    const T v8 = w.vectorType(7, 0);
    const T v12 = w.vectorType(11, 0);
    const T v16 = w.vectorType(15, 0);
    const T v32 = w.vectorType(31, 0);
    const T s32 = w.vectorType(31, 0, "signed_vector", true);
    const T integer = w.integerType(32, "integer");
    const T real = w.realType("real");
    const T text = w.stringType("string");
    const T stateT = w.enumType("state_t", {"IDLE", "FETCH", "DECODE", "EXECUTE", "WRITEBACK"});
    const T modeT = w.enumType("mode_t", {"SLOW", "FAST", "TURBO"});
    const T aluT = w.enumType("alu_op_t", {"ADD", "SUB", "AND", "OR", "XOR"});
    const T timeT = w.physicalType("time", "ns");
    const T cfgT = w.recordType("cfg_t", {"mode", "enable", "limit"}, {modeT, logic, v8});
    const T memT = w.arrayType(v8, 0, 3, "mem_t");
    const T nullT = w.nullType("null");

    w.beginScope("top", "module");
    const auto clk = w.addSignal("clk", logic);
    const auto rst = w.addSignal("rst_n", logic);
    const auto c4 = w.addSignal("count4", v4);
    const auto c8 = w.addSignal("count8", v8);
    const auto c16 = w.addSignal("count16", v16);
    const auto c32 = w.addSignal("count32", v32);
    const auto state = w.addSignal("state", stateT);
    const auto bus = w.addSignal("data_bus", v16);
    const auto ack = w.addSignal("ack", logic);
    const auto cycles = w.addSignal("cycles", integer);
    const auto temp = w.addSignal("temperature", real);
    const auto msg = w.addSignal("message", text);
    const auto uptime = w.addSignal("uptime", timeT);
    const auto cfg = w.addSignal("cfg", cfgT);  // leaves: mode, enable, limit
    const auto mem = w.addSignal("mem", memT);  // leaves: mem[0] .. mem[3]
    w.beginScope("cpu", "module");
    const auto pc = w.addSignal("pc", v16);
    const auto opcode = w.addSignal("opcode", v8);
    const auto acc = w.addSignal("acc", s32);
    const auto zero = w.addSignal("zero", logic);
    w.beginScope("alu", "module");
    const auto aluOp = w.addSignal("op", aluT);
    const auto result = w.addSignal("result", v32);
    const auto carry = w.addSignal("carry", logic);
    w.endScope();
    w.beginScope("decode", "begin");
    const auto valid = w.addSignal("valid", logic);
    w.endScope();
    w.endScope();
    w.beginScope("mem_ctrl", "module");
    const auto busy = w.addSignal("busy", logic);
    const auto addr = w.addSignal("addr", v12);
    const auto wdata = w.addSignal("wdata", v8);
    w.endScope();
    w.endScope();
    w.beginScope("tb", "module");
    const auto done = w.addSignal("done", logic);
    const auto errors = w.addSignal("errors", integer);
    w.addSignal("unused", nullT);
    w.beginScope("monitor", "task");
    const auto checks = w.addSignal("checks", integer);
    const auto lastCheck = w.addSignal("last_check", text);
    w.endScope();
    w.endScope();

    // Time 0.
    w.appendLogic(clk, 0, "0");
    w.appendLogic(rst, 0, "U");
    w.appendLogic(rst, 1 * kNs, "0");
    w.appendLogic(rst, 22 * kNs, "1");
    for (auto s : {c4, c8, c16, c32, bus, result, pc, opcode, acc, addr, wdata})
        w.appendLogic(s, 0, "X");
    w.appendEnum(state, 0, 0);
    w.appendLogic(ack, 0, "L");
    w.appendNumber(cycles, 0, 0);
    w.appendText(msg, 0, "reset");
    w.appendText(msg, 22 * kNs, "running");
    w.appendPhysical(uptime, 0, 0);
    w.appendEnum(cfg, 0, 0);
    w.appendLogic(cfg + 1, 0, "0");
    w.appendNumber(cfg + 2, 0, 100);
    w.appendEnum(cfg, 30 * kNs, 1);
    w.appendLogic(cfg + 1, 30 * kNs, "1");
    w.appendNumber(cfg + 2, 2000 * kNs, 200);
    w.appendEnum(cfg, 2500 * kNs, 2);
    for (int k = 0; k < 4; ++k)
        w.appendLogic(mem + static_cast<uint32_t>(k), 0, "U");
    w.appendLogic(zero, 0, "X");
    w.appendEnum(aluOp, 0, 0);
    w.appendLogic(carry, 0, "0");
    w.appendLogic(valid, 0, "0");
    w.appendLogic(busy, 0, "0");
    w.appendLogic(done, 0, "0");
    w.appendNumber(errors, 0, 0);
    w.appendNumber(checks, 0, 0);
    w.appendText(lastCheck, 0, "none");

    Lcg lcg;
    uint64_t count = 0, count16 = 0, count32 = 0, pcValue = 0;
    int64_t accValue = 0;
    int phase = 0;  // position in the state machine round
    int checkCount = 0;
    static const int kRound[7] = {0, 0, 1, 2,
                                  3, 3, 4};  // IDLE x2, FETCH, DECODE, EXECUTE x2, WRITEBACK
    for (int c = 0; c < kCycles; ++c) {
        const int64_t fall = c * 10 * kNs;
        const int64_t rise = fall + 5 * kNs;
        const int64_t q = rise + kNs;  // outputs change 1 ns after the edge
        if (c)
            w.appendLogic(clk, fall, "0");
        w.appendLogic(clk, rise, "1");
        if (rise < 22 * kNs)
            continue;  // in reset
        ++count;
        count16 += 257;
        if (c % 2 == 0)
            count32 += 0x01000001u;
        w.appendNumber(c4, q, count);
        w.appendNumber(c8, q, count);
        w.appendNumber(c16, q, count16);
        w.appendNumber(c32, q, count32);
        w.appendNumber(cycles, q, count);

        const int st = kRound[phase];
        phase = (phase + 1) % 7;
        w.appendEnum(state, q, static_cast<uint32_t>(st));
        w.appendLogic(valid, q, st == 2 ? "1" : "0");
        if (st == 1) {
            pcValue = (pcValue + 2) & 0xFFFF;
            w.appendNumber(pc, q, pcValue);
        }
        if (st == 2)
            w.appendNumber(opcode, q, lcg.next() & 0xFF);
        if (st == 3) {
            const uint32_t op = lcg.next() % 5;
            const int64_t operand = static_cast<int64_t>(lcg.next() % 4000) - 1500;
            int64_t r = op == 1 ? accValue - operand : accValue + operand;
            w.appendEnum(aluOp, q, op);
            w.appendLogic(carry, q, (r > 100000 || r < -100000) ? "1" : "0");
            accValue = static_cast<int32_t>(r);
            w.appendNumber(result, q, static_cast<uint64_t>(static_cast<uint32_t>(accValue)));
            w.appendNumber(acc, q + 2 * kNs,
                           static_cast<uint64_t>(static_cast<uint32_t>(accValue)));
            w.appendLogic(zero, q + 2 * kNs, accValue == 0 ? "1" : "0");
        }

        const int p = c % 8;
        if (p < 5) {
            std::string v = bits(lcg.next() & 0xFFFF, 16);
            if (c % 50 == 3)
                v = "0101XXXX0101XXXX";
            w.appendLogic(bus, q, v);
            w.appendLogic(ack, q, p == 4 ? "1" : "L");
        } else if (p < 7) {
            w.appendLogic(bus, q, "ZZZZZZZZZZZZZZZZ");
            w.appendLogic(ack, q, "0");
        } else {
            w.appendLogic(bus, q, c % 16 == 7 ? "LLLLHHHHLLLLHHHH" : "WWWWLLLLHHHH0000");
            w.appendLogic(ack, q, c % 16 == 7 ? "H" : "W");
        }
        if (c % 20 == 10) {
            const int k = (c / 20) % 4;
            const uint64_t value = lcg.next() & 0xFF;
            w.appendLogic(busy, q, "1");
            w.appendNumber(addr, q, static_cast<uint64_t>(k) * 0x100 + (value & 0xF));
            w.appendNumber(wdata, q, value);
            w.appendNumber(mem + static_cast<uint32_t>(k), q + 10 * kNs, value);
            w.appendLogic(busy, q + 10 * kNs, "0");
        }
        if (c % 10 == 0)
            w.appendReal(temp, fall, 25.0 + 0.25 * (c / 10 % 17));
        if (c % 100 == 0)
            w.appendPhysical(uptime, fall, c * 10);
        if (c % 50 == 0) {
            ++checkCount;
            w.appendNumber(checks, q, static_cast<uint64_t>(checkCount));
            w.appendText(lastCheck, q, "check " + std::to_string(checkCount) + " passed");
        }
        if (c == 250)
            w.appendText(msg, fall, "halfway");
    }
    w.appendNumber(errors, 3333 * kNs, 1);
    w.appendLogic(done, 4990 * kNs, "1");
    w.appendText(msg, 4990 * kNs, "done");
    w.setLatestTime(kEndTimeFs);
}

}  // namespace Sample
}  // namespace Tolvan

namespace Tolvan {

void writeSampleData(WdbWriter& writer) {
    Sample::build(writer);
}

}  // namespace Tolvan
