/*
 * Implements the diff command, which compares two runs and reports where they differ. Each input
 * is first turned into a comparable result file, importing dumps with a progress bar when the
 * streams ask for one. The runs are then compared, and the result is printed in three parts: each
 * differing signal, the signals found in only one run, and a summary. diff wraps compare and turns
 * any thrown error into one error line and exit code 2.
 */
#include "OskwaveDiff.h"

#include "OskwaveSession.h"
#include "OskwaveShared.h"

#include <Kiv/Excerpt.h>
#include <Tolvan/Exceptions.h>
#include <Tolvan/RunCompare.h>

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace Oskwave {

namespace {

// Imports of dumps go beside the dump, else here.
std::string cacheFolder() {
    // XDG_CACHE_HOME counts only when it is an absolute path; an unset, empty or relative value
    // falls through to HOME, and without either an empty folder is passed on.
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/')
        return (std::filesystem::path(xdg) / "oskwave").string();
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return (std::filesystem::path(home) / ".cache" / "oskwave").string();
    return std::string();
}

// A dump's result file, imported with a progress bar on a terminal; a result file itself.
std::string resultOf(const std::string& path, const Streams& s) {
    if (!s.progress)
        return Tolvan::comparableResult(path, cacheFolder());
    // The bar is labelled with the file name only, e.g. "importing fail.vcd" for /tmp/fail.vcd.
    ProgressBar bar(s.err, "importing " + std::filesystem::path(path).filename().string());
    try {
        const std::string wdb = Tolvan::comparableResult(
            path, cacheFolder(), [&bar](uint64_t done, uint64_t total) { bar(done, total); });
        bar.end();
        return wdb;
    } catch (...) {
        bar.end();
        throw;
    }
}

Tolvan::CompareOptions optionsOf(const DiffArgs& a) {
    Tolvan::CompareOptions options;
    for (const std::string& map : a.maps) {
        const size_t equals = map.find('=');
        // The split is at the first '=', and both sides must start with '/'. "/tb_rtl=/tb_gate"
        // gives "/tb_rtl" and "/tb_gate"; "=/b", "/a=", "a=/b" and "/a=b" are rejected.
        if (equals == std::string::npos || equals == 0 || equals + 1 == map.size() ||
            map[0] != '/' || map[equals + 1] != '/')
            throw Error("bad --map '" + Kiv::excerpt(map) + "': use /PREFIX_A=/PREFIX_B");
        options.prefixMap.emplace_back(map.substr(0, equals), map.substr(equals + 1));
    }
    options.signals = a.signals;
    if (!a.from.empty())
        options.from = parseTime(a.from, "--from");
    if (!a.to.empty())
        options.to = parseTime(a.to, "--to");
    // This check sees the given values, or CompareOptions' own defaults for any option left empty.
    if (options.to < options.from)
        throw Error("--to must not be earlier than --from");
    options.xMatchesAnything = a.xMatchesAnything;
    options.radix = radixOf(a.radix);
    return options;
}

int compare(const DiffArgs& a, const Streams& s) {
    // Options are checked before either import, so a bad --map or time fails before any slow work
    // is done.
    const Tolvan::CompareOptions options = optionsOf(a);
    const std::string wdbA = resultOf(a.a, s);
    const std::string wdbB = resultOf(a.b, s);
    const Tolvan::RunCompare runs(wdbA, wdbB, options);
    Tolvan::CompareReport report;
    if (s.progress) {
        ProgressBar bar(s.err, "comparing");
        try {
            report = runs.report([&bar](uint64_t done, uint64_t total) { bar(done, total); });
        } catch (...) {
            bar.end();
            throw;
        }
        bar.end();
    } else {
        report = runs.report();
    }

    // All first-difference times are gathered first, so that one formatter, built from all of them
    // and the runs' precision, prints every time.
    std::vector<int64_t> times;
    for (const Tolvan::SignalDifference& d : report.differences)
        times.push_back(d.first.time);
    const ExactTimes format(times, runs.precision());
    for (const Tolvan::SignalDifference& d : report.differences)
        s.out << Kiv::printable(d.signal.path) << ": first differs at "
              << format.format(d.first.time) << ": " << Kiv::printable(d.first.valueA) << " vs "
              << Kiv::printable(d.first.valueB) << "\n";
    for (const std::string& path : report.onlyInA)
        s.out << Kiv::printable(path) << ": only in A\n";
    for (const std::string& path : report.onlyInB)
        s.out << Kiv::printable(path) << ": only in B\n";
    // The count takes the singular only for 1, e.g. "1 signal compared" but "0 signals compared".
    s.out << report.compared << (report.compared == 1 ? " signal" : " signals")
          << " compared: " << report.differences.size() << " differ, " << report.onlyInA.size()
          << " only in A, " << report.onlyInB.size() << " only in B\n";
    // agree() alone picks the exit code, so paths found in only one run can also give 1.
    return report.agree() ? 0 : 1;
}

}  // namespace

CLI::App* addDiffCommand(CLI::App& app, DiffArgs& a) {
    CLI::App* cmd = app.add_subcommand(
        "diff", "compare two runs: where each signal first differs (exit 0 same, 1 differ)");
    cmd->add_option("a", a.a, "run A: a result file (.wdb) or a VCD, FST or GHW dump")
        ->required()
        ->check(CLI::ExistingFile);
    cmd->add_option("b", a.b, "run B, the same")->required()->check(CLI::ExistingFile);
    // With extra arguments disallowed, each --map takes exactly one value; a second mapping needs
    // another --map.
    cmd->add_option("--map", a.maps,
                    "PREFIX_A=PREFIX_B: signals under /PREFIX_A in A are under /PREFIX_B in B")
        ->allow_extra_args(false);
    cmd->add_option("-s,--signals", a.signals,
                    "only these signals: names or patterns with *, a leading / for full paths");
    cmd->add_option("--from", a.from, "first time compared (default 0)");
    cmd->add_option("--to", a.to, "last time compared (default: end of the longer run)");
    cmd->add_flag("--x-matches-anything", a.xMatchesAnything,
                  "an X or Z bit in either run matches any bit");
    addRadix(cmd, a.radix);
    cmd->footer("Prints 'PATH: first differs at TIME: VALUE_A vs VALUE_B' for each signal\n"
                "whose values differ, earliest first, then the signals only one run holds,\n"
                "then a summary. Signals match by full path; bits one run dumps as bus[3]\n"
                "match the vector bus of the other. After a run's end its signals keep their\n"
                "last values. Dumps are imported first (the import beside the dump is used\n"
                "again while it is newer). Exit code 0 when the runs agree, 1 when they\n"
                "differ, 2 on trouble.\n\n"
                "Examples:\n"
                "  oskwave diff pass.vcd fail.vcd\n"
                "  oskwave diff run.vcd run.fst\n"
                "  oskwave diff rtl.wdb gate.vcd --map /tb_rtl=/tb_gate --signals '/tb_rtl/dut/*'\n"
                "  oskwave diff a.vcd b.vcd --from 1us --to 2us --x-matches-anything");
    return cmd;
}

int diff(const DiffArgs& a, const Streams& s) {
    try {
        // compare's 0 or 1 passes through unchanged. Any exception becomes one "oskwave:" line and
        // exit code 2, keeping trouble apart from "differ".
        return compare(a, s);
    } catch (const Orvo::OpenException& e) {
        // Open errors are reported by their reason rather than by what().
        s.err << "oskwave: " << Kiv::printable(e.getReason()) << "\n";
    } catch (const std::exception& e) {
        s.err << "oskwave: " << Kiv::printable(e.what()) << "\n";
    }
    return 2;
}

}  // namespace Oskwave
