/*
 * Runs a simulator as a child process with a VPI module loaded and turns what the module sends
 * into the live result. spawn starts the child with a data channel and a control channel. pump
 * reads the data channel and the child's stdout and stderr without blocking, and decode parses the
 * binary records. The records come as a hierarchy of scopes, variables and arrays up to a ready
 * record giving the tick, then times, value changes and stop or finish records. declare turns the
 * gathered hierarchy into writer signals, after which values are appended. advance sends run
 * commands and polls for a stop, while pause, finish and restart break the child and wait a
 * bounded time.
 */
#include "sim/Tolvan_VpiRun.h"

#include "engine/Tolvan_EngineTime.h"
#include "vpi/Tolvan_VpiProtocol.h"

#include <Tolvan/Exceptions.h>
#include <Tolvan/WdbWriter.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace Tolvan {
namespace Sim {

using Engine::formatTime;
namespace fs = std::filesystem;

namespace {

// How long a simulator may take to load the design and send its hierarchy.
constexpr auto kStartBound = std::chrono::seconds(60);
// How long a simulator asked to finish may take before it is killed.
constexpr auto kFinishBound = std::chrono::milliseconds(3000);
// Bytes read from the data channel at most per call of pump().
constexpr size_t kReadChunk = 1 << 20;
// readData stops reading once this much has arrived in one call and leaves the rest for the next
// pump; the last read can pass it by less than one chunk.
constexpr size_t kPumpBytes = 8 << 20;

// U X 0 1 Z codes of the result for VPI's (aval, bval) bit pairs 00 10 01 11.
constexpr uint8_t kStateCode[4] = {2, 3, 4, 1};

// Negative descriptors are skipped.
void setNonBlocking(int fd) {
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// memcpy reads from any byte position regardless of alignment, in the host's byte order.
template <typename T> T load(const uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The most elements of an array that the module may declare (it sends far fewer).
constexpr size_t kMaxArrayElements = 1 << 20;

// Both ends count, in either direction, e.g. [7:0] and [0:7] both give 8. The subtraction is done
// in 64 bits so extreme int32 bounds cannot overflow it.
size_t arrayLength(int32_t left, int32_t right) {
    return static_cast<size_t>(std::abs(static_cast<int64_t>(left) - right)) + 1;
}

// For example, 3 gives 1000, and exponents of 0 or below give 1.
int64_t powerOfTen(int exponent) {
    int64_t value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

}  // namespace

VpiRun::VpiRun(Engine::Output& output)
    : m_output(output) {
}

VpiRun::~VpiRun() = default;

// dladdr names the object file holding this function; when that path is absolute, the VPI module
// is looked for beside it.
std::string VpiRun::moduleDir() {
    Dl_info info;
    if (::dladdr(reinterpret_cast<void*>(&VpiRun::moduleDir), &info) && info.dli_fname) {
        const fs::path holder(info.dli_fname);
        if (holder.is_absolute())
            return holder.parent_path().string();
    }
    // Linked into the program itself, which names itself as it was started:
    // the kernel knows its real place, whatever the working folder is now.
    std::error_code error;
    // If /proc/self/exe cannot be read, the current folder is used.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        return program.parent_path().string();
    return ".";
}

void VpiRun::spawn() {
    // The data channel is the child's 3, the control channel its 4.
    m_child.start(
        m_argv, 1, 1,
        {std::string(OSK_VPI_DATA_FD_ENV) + "=3", std::string(OSK_VPI_CONTROL_FD_ENV) + "=4"});
    // The data channel and the child's stdout and stderr are read non-blocking, so readData and
    // readOutput return on EAGAIN instead of waiting; the control channel is left as it is for
    // sendCommand.
    setNonBlocking(m_child.channels()[0].parentFd);
    setNonBlocking(m_child.out());
    setNonBlocking(m_child.err());
    // All decoding state of a previous child is reset so that a restart begins like a first start.
    // m_vars and m_writer are kept so that the new hierarchy can be checked against the declared
    // signals.
    m_in.clear();
    m_pos = 0;
    m_failure.clear();
    m_ready = false;
    m_ended = false;
    m_finishSeen = false;
    m_running = false;
    m_awaitingStart = true;
    m_elementsDue = 0;
    m_time = 0;
}

// Pumps in 50 ms steps until the start is complete. A child that ends or finishes first, or takes
// longer than kStartBound, is ended and a runtime_error is thrown; a Stopped stop does not end the
// wait.
void VpiRun::awaitStart(const char* what) {
    Stop stop;
    const auto end = std::chrono::steady_clock::now() + kStartBound;
    // The first start ends at the hierarchy; a restart also takes the values at time 0.
    while (!m_ready || (m_writer && m_awaitingStart)) {
        if (pump(std::chrono::milliseconds(50), stop) && stop.kind != Stop::Stopped) {
            m_child.endWithin(kFinishBound);
            m_ended = true;
            throw std::runtime_error(std::string("the simulator ended before the ") + what +
                                     " started (it " + m_child.exitText() + ")");
        }
        if (std::chrono::steady_clock::now() >= end) {
            m_child.endWithin(std::chrono::milliseconds(0));
            m_ended = true;
            throw std::runtime_error(std::string("the simulator did not start the ") + what +
                                     " within " + std::to_string(kStartBound.count()) + " s");
        }
    }
}

// argv is kept so that restart can launch the same command again.
void VpiRun::open(const std::vector<std::string>& argv) {
    m_argv = argv;
    m_restarting = false;
    spawn();
    awaitStart("simulation");
}

// Ends the old child, clears the writer's recorded data and spawns the same command. With
// m_restarting set, decode keeps m_firstTop and checks the new variable count against m_vars. A
// failure to start is rethrown as CommandErrorException.
void VpiRun::restart(WdbWriter& live) {
    // Outside a batch: the old simulator may take seconds to end, and readers
    // go on meanwhile. What it still sends goes with the rest.
    finish();
    live.clearData();
    m_restarting = true;
    spawn();
    try {
        awaitStart("restarted simulation");
    } catch (const std::exception& e) {
        throw CommandErrorException(e.what());
    }
}

// Does not block. The first call after a stop sends one run command; each call then pumps without
// waiting. While no stop has come, it returns at most limit - 1, a time short of the limit.
int64_t VpiRun::advance(int64_t limit, WdbWriter&) {
    if (m_ended)
        return m_time;
    if (!m_running) {
        // Nothing is sent when the limit is not past the current time.
        if (limit <= m_time)
            return m_time;
        // kNoEnd runs without a bound; otherwise the remaining span is sent, e.g. limit 5000 fs at
        // time 2000 fs asks for 3000 fs.
        if (limit == kNoEnd)
            runAll();
        else
            runFor(limit - m_time);
        m_running = true;
    }
    Stop stop;
    if (!pump(std::chrono::milliseconds(0), stop))
        return std::min(m_time, limit - 1);  // not there yet: the simulator runs on
    m_running = false;
    if (stop.kind == Stop::Ended) {
        reportDeath(stop);
        return m_time;
    }
    // Only a design's $stop is printed and kept for stoppedByDesign; stops for other reasons
    // return quietly.
    if (stop.kind == Stop::Stopped && stop.reason == OSK_VPI_STOP_TASK) {
        m_designStop = "stopped by $stop at " + stop.where;
        m_output.print("Stopped by $stop at " + stop.where + ", time " + formatTime(m_time) + "\n");
    }
    return m_time;
}

// While a run is under way, waits up to 10 ms for the data channel or an output stream to have
// something.
void VpiRun::awaitData() {
    if (!m_running || m_ended)
        return;
    auto& channels = m_child.channels();
    if (channels.empty() || channels[0].parentFd < 0)
        return;
    pollfd fds[3] = {
        {channels[0].parentFd, POLLIN, 0}, {m_child.out(), POLLIN, 0}, {m_child.err(), POLLIN, 0}};
    ::poll(fds, 3, 10);
}

// Breaks a running child with SIGUSR1 and pumps for up to kFinishBound until its stop arrives.
// Returning the later of `now` and m_time keeps the reported time from going back.
int64_t VpiRun::pause(int64_t now, WdbWriter&) {
    if (!m_running || m_ended)
        return now;
    requestBreak();
    const auto end = std::chrono::steady_clock::now() + kFinishBound;
    Stop stop;
    while (std::chrono::steady_clock::now() < end) {
        if (pump(std::chrono::milliseconds(10), stop)) {
            m_running = false;
            if (stop.kind == Stop::Ended)
                reportDeath(stop);
            break;
        }
    }
    return std::max(now, m_time);
}

void VpiRun::reportDeath(const Stop& stop) {
    m_failure = "the simulator " + stop.where + " at " + formatTime(m_time);
    m_output.printError("ERROR: " + m_failure + "; what it sent is kept\n");
}

// A $stop is reported once, because its detail is cleared as it is handed out.
bool VpiRun::stoppedByDesign(std::string& detail) {
    if (m_designStop.empty())
        return false;
    detail = m_designStop;
    m_designStop.clear();
    return true;
}

void VpiRun::end(WdbWriter&) {
    finish();
}

// Writes the whole command to the control channel, retrying partial sends and EINTR. MSG_NOSIGNAL
// keeps a closed channel from raising SIGPIPE, and on any failure the command is dropped.
void VpiRun::sendCommand(const void* data, size_t size) {
    if (m_child.channels().size() < 2)
        return;
    const int fd = m_child.channels()[1].parentFd;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // the simulator has gone: pump() reports it
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void VpiRun::runFor(int64_t femtoseconds) {
    // Rounded up to whole ticks: a run never stops short of its time.
    uint8_t command[9] = {OSK_VPI_RUN_FOR};
    // Ticks are m_scale femtoseconds each; with m_scale 1000, 2500 fs gives (2500 + 999) / 1000 =
    // 3 ticks.
    const uint64_t ticks = static_cast<uint64_t>((femtoseconds + m_scale - 1) / m_scale);
    // The tick count follows the opcode byte, unaligned and in host byte order.
    std::memcpy(command + 1, &ticks, sizeof ticks);
    sendCommand(command, sizeof command);
}

void VpiRun::runAll() {
    const uint8_t command = OSK_VPI_RUN_ALL;
    sendCommand(&command, 1);
}

void VpiRun::requestBreak() {
    m_child.signal(SIGUSR1);
}

// Asks a live child that has not yet sent FINISHED to finish. It then drains the data channel for
// up to kFinishBound until the channel closes, ends the child, flushes the child's remaining
// output and marks the run ended.
void VpiRun::finish() {
    if (m_child.running() && !m_finishSeen) {
        // A running simulator hears the command once the break stops it.
        m_child.signal(SIGUSR1);
        const uint8_t command = OSK_VPI_FINISH;
        sendCommand(&command, 1);
    }
    const auto end = std::chrono::steady_clock::now() + kFinishBound;
    Stop stop;
    // A death seen here is reported only when none was reported before, so a child that already
    // failed is not reported twice.
    while (m_child.channels().size() >= 1 && m_child.channels()[0].parentFd >= 0 &&
           std::chrono::steady_clock::now() < end)
        if (pump(std::chrono::milliseconds(20), stop) && stop.kind == Stop::Ended &&
            m_failure.empty())
            reportDeath(stop);  // it died while it waited for a command
    m_child.endWithin(std::chrono::milliseconds(0));
    readOutput(m_child.out(), false);
    readOutput(m_child.err(), true);
    m_ended = true;
}

// Forwards text chunk by chunk until the stream would block; at the end of the stream or on a read
// error, the descriptor is closed through m_child.
void VpiRun::readOutput(int& fd, bool error) {
    if (fd < 0)
        return;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            const std::string text(buffer, static_cast<size_t>(n));
            if (error)
                m_output.printError(text);
            else
                m_output.print(text);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        m_child.closeFd(fd);  // the end of the output
        return;
    }
}

// Returns false only when the data channel is or becomes closed. It returns true on a poll
// timeout, and also when only stdout or stderr had something.
bool VpiRun::readData(std::chrono::milliseconds wait) {
    auto& channels = m_child.channels();
    if (channels.empty() || channels[0].parentFd < 0)
        return false;
    int& dataFd = channels[0].parentFd;
    pollfd fds[3] = {{dataFd, POLLIN, 0}, {m_child.out(), POLLIN, 0}, {m_child.err(), POLLIN, 0}};
    const int ready = ::poll(fds, 3, static_cast<int>(wait.count()));
    // A timeout or a poll error reads nothing.
    if (ready <= 0)
        return true;
    if (fds[1].revents)
        readOutput(m_child.out(), false);
    if (fds[2].revents)
        readOutput(m_child.err(), true);
    if (!fds[0].revents)
        return true;
    // Keep what is not decoded; drop what is.
    if (m_pos > 0 && m_pos * 2 >= m_in.size()) {
        // Compacts only once the decoded part is at least half the buffer, e.g. 600 of 1000 bytes,
        // so the bytes moved never outnumber those dropped.
        m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(m_pos));
        m_pos = 0;
    }
    size_t total = 0;
    while (total < kPumpBytes) {
        const size_t old = m_in.size();
        // The buffer grows by one chunk before each read and is cut back to what arrived.
        m_in.resize(old + kReadChunk);
        const ssize_t n = ::read(dataFd, m_in.data() + old, kReadChunk);
        m_in.resize(old + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        if (n > 0) {
            total += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return true;
        // End of data or a hard error; pump still decodes what arrived before it.
        m_child.closeFd(dataFd);  // the simulator has closed its end
        return false;
    }
    return true;
}

// Reads with a wait of up to `wait`, then decodes. Returns true with `stop` filled when a stop, a
// finish or the closing of the data channel was met, and false while the simulator runs on.
bool VpiRun::pump(std::chrono::milliseconds wait, Stop& stop) {
    bool haveStop = false;
    const bool more = readData(wait);
    decode(stop, haveStop);
    if (haveStop && stop.kind == Stop::Finished) {
        // The simulator exits now: reaped at once, no zombie left while the run is looked at.
        const auto end = std::chrono::steady_clock::now() + kFinishBound;
        // After FINISHED, the remaining records are drained and decoded until the channel closes
        // or kFinishBound passes; any further stop is ignored.
        while (readData(std::chrono::milliseconds(20)) && std::chrono::steady_clock::now() < end) {
            Stop ignored;
            bool again = false;
            decode(ignored, again);
        }
        m_child.endWithin(kFinishBound);
    }
    if (haveStop) {
        // What the design printed before it stopped is shown before the stop.
        readOutput(m_child.out(), false);
        readOutput(m_child.err(), true);
        return true;
    }
    // The channel is still open and no stop has come.
    if (more)
        return false;
    return endedStop(stop);
}

// The data channel has closed: the simulator has ended or is about to.
bool VpiRun::endedStop(Stop& stop) {
    // Each call ends the child and drains its output; only the first call made while the run is
    // not yet ended fills `stop`.
    m_child.endWithin(kFinishBound);
    readOutput(m_child.out(), false);
    readOutput(m_child.err(), true);
    // m_ended is already set by FINISHED, by finish or by an earlier call, so nothing is reported
    // again.
    if (m_ended)
        return false;  // already reported
    m_ended = true;
    stop.kind = m_finishSeen ? Stop::Finished : Stop::Ended;
    stop.time = m_time;
    stop.where = m_child.exitText();
    return true;
}

// Replays m_decls in order as writer calls: scopes open and close, each variable becomes a signal,
// and an array becomes one signal whose elements take consecutive ids. m_vars gets one entry per
// variable in arrival order, and value records index it by that position.
void VpiRun::declare(WdbWriter& live) {
    live.setPrecision(m_precision);
    m_vars.clear();
    // Events, and 1-bit variables without a declared range, are logic. Reals are real and integers
    // of up to 64 bits are integer; all else is a vector over left..right with its signedness.
    auto typeOf = [&live](const Decl& d) {
        if (d.varKind == OSK_VPI_KIND_EVENT)
            return live.logicType(d.a);
        if (d.varKind == OSK_VPI_KIND_REAL)
            return live.realType(d.a);
        if (d.varKind == OSK_VPI_KIND_INTEGER && d.width <= 64)
            return live.integerType(static_cast<int>(d.width), d.a);
        if (d.width == 1 && !(d.flags & OSK_VPI_FLAG_RANGE))
            return live.logicType(d.a);
        return live.vectorType(d.left, d.right, d.a, (d.flags & OSK_VPI_FLAG_SIGNED) != 0);
    };
    auto addVar = [this](const Decl& d, WdbWriter::SignalId signal) {
        Var v;
        v.signal = signal;
        v.kind = d.varKind;
        v.width = d.width;
        // A 40-bit vector takes (40 + 31) / 32 = 2 words, so its record carries two aval/bval
        // pairs, 16 bytes.
        v.words = (d.width + 31) / 32;
        m_vars.push_back(v);
    };
    std::vector<WdbWriter::SignalId> events;
    for (size_t i = 0; i < m_decls.size(); ++i) {
        const Decl& d = m_decls[i];
        // Kind 1 is a scope, -1 its end, 2 an array header and 0 a variable, as decode sets them.
        if (d.kind == 1) {
            live.beginScope(d.b, d.a);
        } else if (d.kind == -1) {
            live.endScope();
        } else if (d.kind == 2) {
            // An array: its elements (checked to follow, all of one type) are
            // the leaves of one signal, in order.
            const size_t count = arrayLength(d.left, d.right);
            // decode has made sure the element records follow the header and match the first
            // element, so the first element's type serves for all of them.
            const WdbWriter::TypeId element = typeOf(m_decls[i + 1]);
            const WdbWriter::SignalId first =
                live.addSignal(d.b, live.arrayType(element, d.left, d.right, "array"));
            for (size_t k = 0; k < count; ++k)
                addVar(m_decls[i + 1 + k], first + static_cast<WdbWriter::SignalId>(k));
            // Skips the elements just added, so the loop continues after the array.
            i += count;
        } else {
            const WdbWriter::SignalId signal = live.addSignal(d.b, typeOf(d));
            if (d.varKind == OSK_VPI_KIND_EVENT)
                events.push_back(signal);
            addVar(d, signal);
        }
    }
    // Each trigger of an event is a transition, as a dump's import has it
    // (once the hierarchy is complete: this fixes it).
    for (WdbWriter::SignalId signal : events)
        live.keepRepeats(signal);
    // Once the declarations are signals they are dropped; from here decode appends values through
    // m_writer.
    m_decls.clear();
    m_writer = &live;
}

// Parses whole records from m_pos on, each starting with one opcode byte. A record not yet
// complete leaves m_pos at its start and returns false, to be tried again when more bytes arrive.
// Parsing halts after the first stop or finish so that the caller sees it before later records. A
// record with an out-of-range id or value, or in the wrong place, throws runtime_error.
bool VpiRun::decode(Stop& stop, bool& haveStop) {
    const uint8_t* const base = m_in.data();
    const size_t size = m_in.size();
    auto bad = [] {
        throw std::runtime_error("the simulator's VPI module sent data that cannot be read");
    };
    // A string at `off`: its end in `off`, false when not all there.
    auto text = [&](size_t& off, std::string& out) {
        // A string is a 16-bit length and then its bytes, e.g. 3 and "top" take 5 bytes; `off`
        // moves only when the whole string is there.
        if (off + 2 > size)
            return false;
        const uint16_t len = load<uint16_t>(base + off);
        if (off + 2 + len > size)
            return false;
        out.assign(reinterpret_cast<const char*>(base + off + 2), len);
        off += 2 + len;
        return true;
    };
    while (m_pos < size && !haveStop) {
        const uint8_t* p = base + m_pos;
        const size_t avail = size - m_pos;
        switch (p[0]) {
        // Opcode, 32-bit variable id and one bit-pair byte, 6 bytes in all.
        case OSK_VPI_SCALAR: {
            if (avail < 6)
                return false;
            const uint32_t id = load<uint32_t>(p + 1);
            if (id >= m_vars.size() || p[5] > 3)
                bad();
            const uint8_t code = kStateCode[p[5]];
            m_writer->appendPackedLogic(m_vars[id].signal, m_time, &code);
            m_pos += 6;
            continue;
        }
        // Opcode and id, then v.words pairs of 32-bit aval and bval words, 8 bytes per pair; a
        // 40-bit vector takes 5 + 16 = 21 bytes.
        case OSK_VPI_VECTOR: {
            if (avail < 5)
                return false;
            const uint32_t id = load<uint32_t>(p + 1);
            if (id >= m_vars.size())
                bad();
            const Var& v = m_vars[id];
            const size_t length = 5 + 8 * static_cast<size_t>(v.words);
            if (avail < length)
                return false;
            // Two states per byte, the first in the low nibble; a 3-bit vector packs into (3 + 1)
            // / 2 = 2 bytes.
            m_packed.assign((v.width + 1) / 2, 0);
            const uint8_t* words = p + 5;
            for (uint32_t k = 0; k < v.width; ++k) {
                // k counts from the leftmost bit, so for width 8, k 0 reads bit 7 of word 0.
                const uint32_t bit = v.width - 1 - k;  // leftmost first
                const uint32_t aval = load<uint32_t>(words + 8 * (bit >> 5));
                const uint32_t bval = load<uint32_t>(words + 8 * (bit >> 5) + 4);
                // The aval bit forms the low bit of the pair and the bval bit the high bit, the
                // order kStateCode is indexed in.
                const unsigned pair =
                    ((aval >> (bit & 31)) & 1u) | (((bval >> (bit & 31)) & 1u) << 1);
                m_packed[k >> 1] =
                    static_cast<uint8_t>(m_packed[k >> 1] | (kStateCode[pair] << ((k & 1) * 4)));
            }
            m_writer->appendPackedLogic(v.signal, m_time, m_packed.data());
            m_pos += length;
            continue;
        }
        case OSK_VPI_BITS: {
            if (avail < 5)
                return false;
            const uint32_t id = load<uint32_t>(p + 1);
            if (id >= m_vars.size())
                bad();
            const Var& v = m_vars[id];
            if (avail < 5 + static_cast<size_t>(v.width))
                return false;
            // Opcode and id, then one byte per bit, passed on as width characters.
            m_writer->appendLogic(v.signal, m_time, reinterpret_cast<const char*>(p + 5), v.width);
            m_pos += 5 + v.width;
            continue;
        }
        // Opcode, id and an 8-byte double, 13 bytes in all.
        case OSK_VPI_REAL: {
            if (avail < 13)
                return false;
            const uint32_t id = load<uint32_t>(p + 1);
            if (id >= m_vars.size())
                bad();
            m_writer->appendReal(m_vars[id].signal, m_time, load<double>(p + 5));
            m_pos += 13;
            continue;
        }
        case OSK_VPI_TIME: {
            if (avail < 9)
                return false;
            // Times arrive in ticks and are kept in femtoseconds; with m_scale 1000, tick 42 is
            // 42000 fs.
            m_time = static_cast<int64_t>(load<uint64_t>(p + 1)) * m_scale;
            m_pos += 9;
            continue;
        }
        case OSK_VPI_SCOPE: {
            // Scopes cannot appear between an array's header and its elements.
            if (m_elementsDue > 0)
                bad();
            size_t off = m_pos + 1;
            Decl d;
            d.kind = 1;
            if (!text(off, d.a) || !text(off, d.b))
                return false;
            // The first scope of the first start gives m_firstTop; restarts keep the name they
            // found.
            if (m_decls.empty() && !m_restarting)
                m_firstTop = d.b;
            m_decls.push_back(d);
            m_pos = off;
            continue;
        }
        case OSK_VPI_UPSCOPE: {
            if (m_elementsDue > 0)
                bad();
            Decl d;
            d.kind = -1;
            m_decls.push_back(d);
            m_pos += 1;
            continue;
        }
        case OSK_VPI_VAR: {
            // The fixed part takes 19 bytes, with kind at offset 5, flags at 6, left at 7, right
            // at 11 and width at 15; two strings follow it.
            if (avail < 19)
                return false;
            size_t off = m_pos + 19;
            Decl d;
            d.kind = 0;
            d.varKind = p[5];
            d.flags = p[6];
            d.left = load<int32_t>(p + 7);
            d.right = load<int32_t>(p + 11);
            d.width = load<uint32_t>(p + 15);
            if (!text(off, d.a) || !text(off, d.b))
                return false;
            // Widths of 0 or above 2^24 bits are refused.
            if (d.width == 0 || d.width > (1u << 24))
                bad();
            if (m_elementsDue > 0) {
                // An element of the array declared last: of one type with its first.
                if (m_decls.back().kind == 0) {
                    // The first element meets no check, because the array header is then last;
                    // each later element is compared with that first one at m_arrayAt + 1.
                    const Decl& first = m_decls[m_arrayAt + 1];
                    if (first.varKind != d.varKind || first.width != d.width ||
                        first.flags != d.flags || first.left != d.left || first.right != d.right ||
                        first.a != d.a)
                        bad();
                }
                // While elements are still due, only VAR records are taken; scopes, arrays and
                // READY are refused.
                --m_elementsDue;
            }
            m_decls.push_back(d);
            m_pos = off;
            continue;
        }
        // Opcode, 32-bit left and right bounds, then the array's name; bounds 0 and 255 announce
        // 256 element records.
        case OSK_VPI_ARRAY: {
            size_t off = m_pos + 9;
            Decl d;
            d.kind = 2;
            if (avail < 9 || !text(off, d.b))
                return false;
            d.left = load<int32_t>(p + 1);
            d.right = load<int32_t>(p + 5);
            // Arrays cannot nest, and more than kMaxArrayElements elements are refused before any
            // is awaited.
            if (m_elementsDue > 0 || arrayLength(d.left, d.right) > kMaxArrayElements)
                bad();
            m_elementsDue = arrayLength(d.left, d.right);
            m_arrayAt = m_decls.size();
            m_decls.push_back(d);
            m_pos = off;
            continue;
        }
        // Opcode, a signed 32-bit tick exponent in seconds, and a text. For example, exponent -12
        // gives precision 3 and m_scale 1000 fs per tick.
        case OSK_VPI_READY: {
            size_t off = m_pos + 5;
            std::string product;
            if (avail < 5 || !text(off, product))
                return false;
            const int32_t exponent = load<int32_t>(p + 1);  // of the tick in seconds
            // Exponents from -15 to 2 keep the precision within 0..17, so m_scale fits in int64.
            if (exponent > 2 || exponent < -15 || m_elementsDue > 0)
                bad();
            m_precision = exponent + 15;
            m_scale = powerOfTen(m_precision);
            m_ready = true;
            m_pos = off;
            if (!m_writer)
                return false;  // the values follow once the hierarchy is declared
            // A restart: the same design again, its signals keep their place.
            size_t count = 0;
            // Only variables count; a design of 2 scopes and 5 variables must again send 5. The
            // new declarations are dropped and the old signals reused.
            for (const Decl& d : m_decls)
                count += d.kind == 0;
            m_decls.clear();
            if (count != m_vars.size())
                throw std::runtime_error("the restarted simulation has a different design");
            continue;
        }
        case OSK_VPI_STOPPED: {
            // Opcode, reason byte and 64-bit tick time make 10 bytes, followed by the text for
            // `where`.
            size_t off = m_pos + 10;
            if (avail < 10 || !text(off, stop.where))
                return false;
            m_time = static_cast<int64_t>(load<uint64_t>(p + 2)) * m_scale;
            m_pos = off;
            if (p[1] == OSK_VPI_STOP_START && m_awaitingStart) {
                m_awaitingStart = false;  // waiting at time 0: not the end of a run
                continue;
            }
            stop.kind = Stop::Stopped;
            stop.reason = p[1];
            stop.time = m_time;
            haveStop = true;
            continue;
        }
        // Opcode and 64-bit tick time. m_ended is set here so that endedStop reports nothing more
        // once the channel closes.
        case OSK_VPI_FINISHED: {
            if (avail < 9)
                return false;
            m_time = static_cast<int64_t>(load<uint64_t>(p + 1)) * m_scale;
            m_finishSeen = true;
            m_ended = true;
            stop.kind = Stop::Finished;
            stop.time = m_time;
            stop.where.clear();
            haveStop = true;
            m_pos += 9;
            continue;
        }
        default:
            // An unknown opcode ends decoding with an error, so the bytes after it are never read
            // as records.
            bad();
        }
    }
    return haveStop;
}

}  // namespace Sim
}  // namespace Tolvan
