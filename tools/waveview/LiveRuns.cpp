/*
 * Prepares and runs a live simulation. LiveRunStart checks a request and settles its kind.
 * compile, needed only when needsCompile is true, builds the design into a temporary folder and
 * replaces design(), and commandLine quotes everything for the host. startRun then prepares,
 * starts and waits for the run and fetches its live database. closeRun ends a run that started;
 * abandonRun ends one that failed or is given up. The temporary folder lasts as long as the
 * LiveRunStart does.
 */
#include "LiveRuns.h"

#include <Osk_Common/StringArray.h>
#include <Osk_Model/IDatabase.h>
#include <Osk_Model/IDatabaseList.h>
#include <Osk_Model/SimulationHost.h>
#include <Tolvan/GhdlCompile.h>
#include <Tolvan/IcarusCompile.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Waveview {

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const std::string& path) {
    // Example: "src/Cpu.SV" gives ".sv". A name without a dot gives an empty string, which every
    // kind check treats as Other.
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// A word of the run's command line: split at blanks, with double quotes
// keeping a word whole; a double quote inside could not be told apart.
std::string quoted(const std::string& word, const std::string& what) {
    if (word.find('"') != std::string::npos)
        throw LiveRunError(what + " must not contain a double quote: " + word);
    return "\"" + word + "\"";
}

// The first of the engine's error lines, without its "ERROR: " (the
// simulator's own messages come among them); else the first line.
std::string firstError(const std::string& text) {
    const std::string prefix = "ERROR: ";
    // Example: for "note\nERROR: bad\nrest" the prefix is found after the line break at 4, so
    // start is 4 + 1 + 7 = 12 and the result is "bad". Text without the prefix gives its first
    // line, and empty text gives an empty string.
    const size_t at = text.compare(0, prefix.size(), prefix) == 0 ? 0 : text.find("\n" + prefix);
    if (at == std::string::npos)
        return text.substr(0, text.find('\n'));
    const size_t start = at == 0 ? prefix.size() : at + 1 + prefix.size();
    const size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void makeFolder(const std::string& dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    // Success is judged by the folder existing afterwards, so a folder already there passes. The
    // error code only adds detail to the message.
    if (!fs::is_directory(dir))
        throw LiveRunError("cannot make the folder " + dir +
                           (error ? ": " + error.message() : std::string()));
}

}  // namespace

SourceKind sourceKindOf(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == ".v" || ext == ".sv" || ext == ".vh" || ext == ".svh" || ext == ".vl")
        return SourceKind::Verilog;
    if (ext == ".vhd" || ext == ".vhdl" || ext == ".vho" || ext == ".vht")
        return SourceKind::Vhdl;
    return SourceKind::Other;
}

LiveRunStart::LiveRunStart(LiveRunRequest request)
    : m_request(std::move(request)) {
    const LiveRunRequest& r = m_request;
    if (r.sources.empty())
        throw LiveRunError("no design named");
    bool verilog = false, vhdl = false;
    for (const std::string& source : r.sources) {
        verilog = verilog || sourceKindOf(source) == SourceKind::Verilog;
        vhdl = vhdl || sourceKindOf(source) == SourceKind::Vhdl;
    }
    const bool icarusOptions =
        !r.includeDirs.empty() || !r.defines.empty() || !r.generation.empty();
    const bool ghdlOptions = !r.vhdlStandard.empty() || !r.workdir.empty() || !r.generics.empty();
    // A single source starting with "ghdl:" names a unit of a work library, so GHDL's options are
    // allowed without VHDL files.
    const bool ghdlUnit = r.sources.size() == 1 && r.sources[0].compare(0, 5, "ghdl:") == 0;
    if (verilog && vhdl)
        throw LiveRunError("Verilog and VHDL sources cannot be simulated together");
    if (vhdl && icarusOptions)
        throw LiveRunError("the options -I, -D and -g (iverilog's) are for Verilog sources");
    if (ghdlOptions && !vhdl && !ghdlUnit)
        throw LiveRunError(
            "the options --std, --workdir and -gNAME=VALUE (GHDL's) are for VHDL sources or "
            "ghdl:UNIT");
    if (!r.vhdlStandard.empty() && !Tolvan::isGhdlStandard(r.vhdlStandard))
        throw LiveRunError("unknown VHDL standard '" + r.vhdlStandard +
                           "': 87, 93, 93c, 00, 02 or 08");
    for (const std::string& generic : r.generics)
        if (generic.find('=') == std::string::npos || generic[0] == '=')
            throw LiveRunError("a generic is NAME=VALUE, not '" + generic + "'");
    // Several files, or options for iverilog, are Verilog whatever their names.
    if (vhdl)
        m_kind = SourceKind::Vhdl;
    else if (verilog || icarusOptions || (r.sources.size() > 1 && !ghdlUnit))
        m_kind = SourceKind::Verilog;
    m_design = r.sources[0];
    // Each source is checked for a double quote here and the results discarded, so a bad name
    // fails before anything is compiled.
    for (const std::string& word : r.sources)
        quoted(word, "the design");
    if (!r.dir.empty())
        makeFolder(r.dir);
}

LiveRunStart::~LiveRunStart() {
    if (m_temporary.empty())
        return;
    std::error_code ignored;
    // Errors go to the ignored code rather than being reported.
    fs::remove_all(m_temporary, ignored);
}

std::string LiveRunStart::makeTemporaryFolder() {
    // The folder is made at most once per object; a later compile reuses it.
    if (!m_temporary.empty())
        return m_temporary;
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error)
        base = "/tmp";
    std::string pattern = (base / "osk-live-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the folder actually made.
    if (!::mkdtemp(pattern.data()))
        throw LiveRunError("cannot make a folder for the compiled design in " + base.string());
    m_temporary = pattern;
    return m_temporary;
}

void LiveRunStart::compile(std::string& messages) {
    messages.clear();
    const LiveRunRequest& r = m_request;
    if (m_kind == SourceKind::Verilog) {
        Tolvan::IcarusCompileOptions options;
        options.sources = r.sources;
        options.includeDirs = r.includeDirs;
        options.defines = r.defines;
        options.generation = r.generation;
        // SystemVerilog sources are read as such unless the user chose
        // otherwise: iverilog's own default is an older Verilog.
        if (options.generation.empty() &&
            std::any_of(r.sources.begin(), r.sources.end(), [](const std::string& source) {
                const std::string ext = lowerExtension(source);
                return ext == ".sv" || ext == ".svh";
            }))
            options.generation = "2012";
        options.top = r.top;
        // Example: a first source "src/cpu.sv" gives "cpu.vvp" inside the temporary folder, and
        // that file becomes design().
        const std::string output =
            (fs::path(makeTemporaryFolder()) / (fs::path(r.sources[0]).stem().string() + ".vvp"))
                .string();
        if (!Tolvan::compileVerilog(options, output, messages))
            throw LiveRunError("the design could not be compiled");
        m_design = output;
        return;
    }
    // Kind Other has nothing to build: messages stays empty and design() stays the first source.
    if (m_kind != SourceKind::Vhdl)
        return;
    // The work library goes where the user says, or with the run.
    Tolvan::GhdlOptions options;
    options.standard = r.vhdlStandard;
    options.workdir = r.workdir;
    // A work folder the user names is made if missing and is not removed with this object; only
    // the temporary one is.
    if (options.workdir.empty())
        options.workdir = makeTemporaryFolder();
    else
        makeFolder(options.workdir);
    if (!Tolvan::analyseVhdl(options, r.sources, messages))
        throw LiveRunError("the design could not be compiled");
    std::string top = r.top;
    if (top.empty()) {
        std::string found;
        top = Tolvan::findVhdlTop(options, found);
        // What findVhdlTop printed joins the messages even when it finds no top.
        messages += found;
        if (top.empty())
            throw LiveRunError("cannot tell the top unit of the design: name it with --top");
    }
    std::string elaborated;
    const bool ok = Tolvan::elaborateVhdl(options, top, elaborated);
    messages += elaborated;
    if (!ok)
        throw LiveRunError("the design could not be elaborated");
    m_design = "ghdl:" + top;
    // The work folder used is kept so commandLine passes it, even when it is the temporary one the
    // request never named.
    m_workdir = options.workdir;
}

std::string LiveRunStart::commandLine() const {
    const LiveRunRequest& r = m_request;
    // Example: design /tmp/osk-live-ab12/cpu.vvp with dir out and no log gives
    // "/tmp/osk-live-ab12/cpu.vvp" -dir "out" -nolog. Any field holding a double quote throws
    // LiveRunError.
    std::string line = quoted(m_design, "the design");
    if (!r.dir.empty())
        line += " -dir " + quoted(r.dir, "the result folder");
    if (!r.top.empty())
        line += " -top " + quoted(r.top, "the top");
    if (r.follow)
        line += " -follow";
    if (!r.vhdlStandard.empty())
        line += " -std " + quoted(r.vhdlStandard, "the standard");
    const std::string& workdir = m_workdir.empty() ? r.workdir : m_workdir;
    if (!workdir.empty())
        line += " -workdir " + quoted(workdir, "the work folder");
    for (const std::string& generic : r.generics)
        line += " -generic " + quoted(generic, "a generic");
    line += r.log.empty() ? std::string(" -nolog") : " -log " + quoted(r.log, "the log file");
    return line;
}

Osk_Model::IDatabase* startRun(Osk_Model::SimulationHost& host, Osk_Model::IDatabaseList& databases,
                               const std::string& commandLine, const std::string& script,
                               const std::function<bool()>& waitStarted,
                               const std::function<std::string()>& startErrors) {
    using Osk_Model::StringBase;
    // Each step must succeed before the next: preparing, starting the run's thread, waiting for
    // it, then creating the live database.
    if (!host.prepareSimulation(StringBase(commandLine), StringBase(), StringBase(script), false))
        throw LiveRunError("the simulation could not be prepared");
    host.runSimulation();
    if (!waitStarted())
        throw LiveRunError("the simulation did not start");
    host.createLiveDatabase(databases, Osk_Common::StringArray());
    Osk_Model::IDatabase* database = host.getLiveDatabase();
    if (database)
        return database;
    // A run that reported its start but has no live database is explained by the first engine
    // error line, when startErrors is given and yields one. Otherwise a fixed message is used.
    const std::string reason = startErrors ? firstError(startErrors()) : std::string();
    throw LiveRunError(reason.empty() ? "the simulation could not be started" : reason);
}

void closeRun(Osk_Model::SimulationHost& host, Osk_Model::IDatabase& database) {
    const Osk_Model::SimulationHost::State state = host.getState();
    // A run still going is marked Finished before its database closes; one already Finished or
    // Idle is left as it is.
    if (state != Osk_Model::SimulationHost::Finished && state != Osk_Model::SimulationHost::Idle)
        host.setState(Osk_Model::SimulationHost::Finished);
    database.close();
}

void abandonRun(Osk_Model::SimulationHost& host) {
    try {
        // Any exception from cleaning up is swallowed, so the live database below is still closed.
        host.cleanUpSimulation(false);
    } catch (...) {
        // What failed is being abandoned.
    }
    if (Osk_Model::IDatabase* database = host.getLiveDatabase())
        closeRun(host, *database);
}

}  // namespace Waveview
