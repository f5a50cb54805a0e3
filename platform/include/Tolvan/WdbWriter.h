#pragma once
// Produces a result (".wdb"): declare the hierarchy, append transitions, write.
//
// Use: declare types and scopes with signals first (beginScope, addSignal,
// endScope); then append each signal's transitions in time order (signals may
// interleave freely: one signal's times must not decrease). A value equal to
// the signal's previous one is dropped; a second value at the same time
// replaces the first. finish() writes the file under a temporary name in the
// same folder and renames it when complete, so a failed or interrupted write
// never leaves a partial result nor touches an existing file.
//
// Live runs: a simulation engine appends on its own thread while the viewer
// reads the data so far through getReader(), whose latest time is the one
// given to setLatestTime() (the time the run reached). The reader is safe for
// concurrent queries while appends go on; at the end of the run finish()
// writes the file, and the reader stays valid until the writer is destroyed.
// With `spill`, full blocks go to the temporary file at once, which bounds the
// memory of long runs and imports; without, everything stays in memory until
// finish().

#include <Tolvan/Export.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tolvan {

class IDataObj;
class IReader;
namespace Wdb {
class Store;
}

class TOLVAN_API WdbWriter {
public:
    using TypeId = uint32_t;
    using SignalId = uint32_t;  // a signal's data; aliases share one

    // `path` is the file that finish() writes; empty for data kept in memory
    // only (the built-in sample data).
    explicit WdbWriter(const std::string& path, bool spill = true);
    ~WdbWriter();  // an unfinished write leaves nothing behind
    WdbWriter(const WdbWriter&) = delete;
    WdbWriter& operator=(const WdbWriter&) = delete;

    // The decimal exponent of the time unit in femtoseconds (3: picoseconds).
    void setPrecision(int exponent);

    // Types. Vectors are arrays of logic bits.
    TypeId logicType(const std::string& name = "logic");
    TypeId vectorType(int64_t left, int64_t right, const std::string& name = "logic_vector",
                      bool isSigned = false);
    TypeId integerType(int bits = 32, const std::string& name = "integer");
    TypeId realType(const std::string& name = "real");
    TypeId stringType(const std::string& name = "string");
    TypeId enumType(const std::string& name, const std::vector<std::string>& literals);
    TypeId physicalType(const std::string& name, const std::string& unit);
    TypeId nullType(const std::string& name = "null");
    TypeId arrayType(TypeId element, int64_t left, int64_t right,
                     const std::string& name = "array");
    TypeId recordType(const std::string& name, const std::vector<std::string>& fields,
                      const std::vector<TypeId>& fieldTypes);

    // Hierarchy: scopes nest; a scope with no enclosing one is a top module.
    void beginScope(const std::string& name, const std::string& kind = "module");
    void endScope();
    // A signal of the current scope. For arrays of non-logic elements and
    // records the result is the first leaf: leaves follow in element order,
    // depth first, so leaf k is the result plus k. Null types have no data
    // (the result is of no use for appends).
    SignalId addSignal(const std::string& name, TypeId type);
    // A second name for the data of `other` (same type).
    void addAlias(const std::string& name, TypeId type, SignalId other);
    size_t leafCount(TypeId type) const;
    // Keeps every value appended to `signal`, repeats included (events: each
    // trigger is a transition). Two values at the same time still make one.
    void keepRepeats(SignalId signal);
    // From now on only the values of these objects (of this writer's readers:
    // signals, their elements and bits, virtual buses) are kept; the others'
    // are dropped as they come. A picture or a query of a few signals reads a
    // huge dump once without keeping the rest. An object of another reader
    // keeps every value.
    void keepValuesOf(const std::vector<const IDataObj*>& objects);
    // Whether the values of `signal` are kept: all are, unless keepValuesOf
    // left it out. An importer need not read the values of one that is not.
    bool keepsValuesOf(SignalId signal) const;

    // Transitions, in time order per signal; times in femtoseconds.
    // Logic: one character per bit, leftmost first, of "UX01ZWLH-" (lower
    // case accepted); a shorter text is extended on the left with '0', or
    // with its first character when that is X or Z; anything else is X.
    void appendLogic(SignalId signal, int64_t time, const char* states, size_t n);
    void appendLogic(SignalId signal, int64_t time, const std::string& states) {
        appendLogic(signal, time, states.data(), states.size());
    }
    // Logic already packed as state codes U X 0 1 Z W L H - = 0 to 8, two per
    // byte, the leftmost state in the low nibble of the first byte; exactly
    // (width + 1) / 2 bytes. The fast path of importers and engines.
    void appendPackedLogic(SignalId signal, int64_t time, const uint8_t* packed);
    // Many transitions of one logic or real signal at once: `count` times in
    // order and as many values one after the other, each as appendPackedLogic
    // takes it or, for a real signal, the 8 bytes of its double with the
    // least significant first. The same as appending them one by one, at a
    // fraction of the cost: importers that gather a signal's values use it.
    void appendRun(SignalId signal, const int64_t* times, const uint8_t* values, size_t count);
    // Runs of many signals, one after the other: faster still where the
    // signals are many (their data are fetched from memory ahead of use).
    struct Run {
        SignalId signal;
        uint32_t count;
        const int64_t* times;
        const uint8_t* values;
    };
    void appendRuns(const std::vector<Run>& runs);
    // Integers and vectors from a number (two's complement, low bits).
    void appendNumber(SignalId signal, int64_t time, uint64_t value);
    void appendReal(SignalId signal, int64_t time, double value);
    void appendText(SignalId signal, int64_t time, const std::string& text);
    void appendEnum(SignalId signal, int64_t time, uint32_t literal);
    void appendPhysical(SignalId signal, int64_t time, int64_t value);
    // The time the data reach (at least the last transition).
    void setLatestTime(int64_t time);
    // Drops every transition and sets the latest time back to 0: a live run
    // that starts again from time 0. The hierarchy, its objects and the
    // reader stay; a value appended next is a transition even when it equals
    // the last one dropped.
    void clearData();

    // Appends many values under one lock: readers wait until the batch ends.
    // Only the thread that began the batch may append during it.
    class Batch {
    public:
        explicit Batch(WdbWriter& writer);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        WdbWriter& m_writer;
    };

    // Fixes the hierarchy (done by the first append too).
    void prepare();
    // A reader over the data so far; the hierarchy is fixed from now on.
    IReader* getReader();
    // The same data through a reader that keeps them after the writer is gone:
    // a viewer goes on reading an import that has ended, failed or was cancelled.
    std::shared_ptr<IReader> shareReader();
    // Writes the file; throws std::runtime_error naming what failed.
    void finish();

    // Memory held by the data, in bytes (for tests and benchmarks).
    size_t memoryBytes() const;

private:
    uint32_t addVar(const std::string& name, TypeId type, uint32_t parent, int32_t aliasOf);

    std::shared_ptr<Wdb::Store> m_store;
    std::unique_ptr<IReader> m_reader;
    std::vector<uint32_t> m_scopeStack;
    bool m_prepared = false;
};

}  // namespace Tolvan
