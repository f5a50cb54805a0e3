/*
 * Runs the oskwave command line: CLI11 parses at most one command, and `run` hands its filled
 * argument struct to one of render, import, list, value, edges, save, live or diff, with render of
 * the built-in sample when no command is given. Each command opens its data through a Session: a
 * result file, a dump imported into a per-process temporary .wdb, or the sample design. A dump is
 * read only as far as the command needs (`stopAfter`), and only the values of the signals it picks
 * are kept (`Keep`). All text goes to the Streams passed in. A failure is thrown as an exception
 * and `run` turns it into one message and exit code 1; a bad command line gives 2.
 */
#include "OskwaveCommands.h"

#include "OskwaveDiff.h"
#include "OskwaveLive.h"
#include "OskwavePainter.h"
#include "OskwaveSession.h"
#include "OskwaveShared.h"
#include "OskwaveView.h"

#include <Kiv/Excerpt.h>
#include <Kiv/UT_STR.h>
#include <Osk_Model/Configuration.h>
#include <Osk_Model/IDatabase.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/TimeFormatter.h>
#include <Osk_Model/Version.h>
#include <Osk_Model/WVDataObjectFactory.h>
#include <Osk_Model/WVDivider.h>
#include <Osk_Model/WVGroup.h>
#include <Osk_Model/ZoomLevel.h>
#include <SignalNames.h>
#include <Tolvan/Exceptions.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>
#include <Tolvan/Import.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>

#include <unistd.h>

using Osk_Model::StringBase;

namespace Oskwave {

namespace {

// The picture render writes when -o is not given, and so also the picture of the sample drawn when
// no command is given.
constexpr char kDefaultPicture[] = "wave.png";
// Passed as `stopAfter`, it lets an import read the whole dump; render, value and edges pass
// something smaller only when a time bounds what they show.
constexpr int64_t kWholeRun = std::numeric_limits<int64_t>::max();  // no time to stop at

// Filled by the render options; an empty string means the option was not given. `vcd` takes --vcd,
// --fst and --ghw alike, and `radix` stays text until radixOf converts it.
struct RenderArgs {
    std::string db, vcd, wcfg, out = kDefaultPicture, from, to, cursor;
    std::vector<std::string> signals, expand, markers;
    int width = 1200;
    std::string radix = "hex";
    bool noMeasures = false;
};

// Filled by the save options. `db` empty means the sample design; `group` and `divider` empty mean
// no such row is made.
struct SaveArgs {
    std::string db, out, group, divider;
    std::vector<std::string> signals, markers;
};

// Shared by list, value and edges, each filling only its own fields: list uses db and pattern;
// value uses db, signal, time and radix; edges uses db, signal, from, to and radix.
struct QueryArgs {
    std::string db, signal, time, from, to, pattern;
    std::string radix = "hex";
};

// "TIME" or "TIME:LABEL".
std::pair<int64_t, std::string> parseMarker(const std::string& text) {
    // Only the first colon splits, so the label keeps any later colons. For example "20ns:start"
    // gives time "20ns" and label "start", while "85ns" has no colon, so substr(0, npos) takes all
    // of it and the label is empty.
    const std::size_t colon = text.find(':');
    const std::string time = text.substr(0, colon);
    return {parseTime(time, "--marker"),
            colon == std::string::npos ? std::string() : text.substr(colon + 1)};
}

// Imports with a progress bar when the error stream is a terminal.
// With `stopAfter`, the dump is read only as far as the values up to that time.
// With `keep`, only the values of what it picks are kept (see Session).
void importWithProgress(const std::string& vcd, const std::string& wdb, const Streams& s,
                        int64_t stopAfter = kWholeRun, const Session::Keep& keep = {}) {
    // Without progress display an empty Progress callback is passed, and the other arguments are
    // forwarded unchanged.
    if (!s.progress) {
        Session::importDump(vcd, wdb, Progress(), stopAfter, keep);
        return;
    }
    // The bar is labelled with the file name only: "/runs/sim.vcd" shows as "importing sim.vcd".
    ProgressBar bar(s.err, "importing " + std::filesystem::path(vcd).filename().string());
    // The bar is ended on both paths; on failure this happens before the exception is rethrown
    // unchanged, so the bar is closed before the caller prints its error.
    try {
        Session::importDump(
            vcd, wdb, [&bar](uint64_t done, uint64_t total) { bar(done, total); }, stopAfter, keep);
    } catch (...) {
        bar.end();
        throw;
    }
    bar.end();
}

// A file removed when the run ends: the result file of a VCD given to render.
class TemporaryFile {
public:
    // The name comes from the process id, so separate runs at the same time get separate files.
    // Nothing is created here; the import writes the file later.
    TemporaryFile() {
        m_path = (std::filesystem::temp_directory_path() /
                  ("oskwave-" + std::to_string(::getpid()) + ".wdb"))
                     .string();
    }
    // Errors are ignored because the file may never have been made, or may already have been
    // removed by openResultOrDump.
    ~TemporaryFile() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A result file, or a dump given directly (always with `dump`: --vcd): imported
// into a temporary file, no further than `stopAfter` and with the values of
// what `keep` picks only (an earlier import of the dump, if any, stays as it is).
void openResultOrDump(Session& session, const std::string& path, int64_t stopAfter,
                      const TemporaryFile& temporary, const Streams& s, const Session::Keep& keep,
                      bool dump = false) {
    // With `dump` set the file is imported whatever Tolvan::isDump says; without it, isDump
    // decides whether the path is a result file to open as it is.
    if (!dump && !Tolvan::isDump(path)) {
        session.openDatabase(path);
        return;
    }
    // The import goes into the temporary path and is then opened from there, so the session reads
    // a result file in both branches.
    importWithProgress(path, temporary.path(), s, stopAfter, keep);
    session.openDatabase(temporary.path());
    // The reader holds the file mapped: its name can go now, so that a killed run
    // leaves nothing in the temporary folder.
    std::error_code ignored;
    std::filesystem::remove(temporary.path(), ignored);
}

// --vcd, --fst and --ghw force an import through `dump`. A dump given as --db still goes through
// the isDump check and can be imported as well. With neither set, the sample design is opened.
void openData(Session& session, const std::string& db, const std::string& vcd, int64_t stopAfter,
              const TemporaryFile& temporary, const Streams& s, const Session::Keep& keep) {
    if (!vcd.empty() || !db.empty()) {
        openResultOrDump(session, vcd.empty() ? db : vcd, stopAfter, temporary, s, keep,
                         !vcd.empty());
    } else {
        session.openSample();
    }
}

// Builds the type text shown by list. An array of logic elements named, say, "std_logic_vector"
// with left 7 and right 0 gives "std_logic_vector [7:0], 8 bits"; a null type gives "?". Arrays
// are tested first, and a scalar logic type is matched last, by its class id.
std::string describeType(const Tolvan::IType* type) {
    if (!type)
        return "?";
    std::string text = Kiv::printable(type->getName().str());
    if (const auto* array = dynamic_cast<const Tolvan::IArrayType*>(type)) {
        text +=
            " [" + std::to_string(array->getLeft()) + ":" + std::to_string(array->getRight()) + "]";
        const Tolvan::IType* element = array->getElementType();
        if (element && element->getClassId() == Tolvan::kLogicTypeId)
            text += ", " + std::to_string(array->getLength()) + " bits";
        else
            text += ", " + std::to_string(array->getLength()) + " elements";
    } else if (const auto* integer = dynamic_cast<const Tolvan::IIntType*>(type)) {
        text += ", " + std::to_string(integer->getBitWidth()) + " bits";
    } else if (const auto* record = dynamic_cast<const Tolvan::IRecordType*>(type)) {
        text += ", " + std::to_string(record->getNumFields()) + " fields";
    } else if (type->getClassId() == Tolvan::kLogicTypeId) {
        text += ", 1 bit";
    }
    return text;
}

// The hierarchy, depth first, without recursion: designs may nest scopes
// thousands deep. Indentation stops growing at kMaxIndent levels; deeper lines
// say their level instead.
void listScope(const Tolvan::IScope* top, std::ostream& out) {
    // At depth 40 a line gets 64 spaces of indent followed by "(level 40) ", so the name column
    // stays readable however deep the design nests.
    constexpr std::size_t kMaxIndent = 32;
    // Names are padded to 32 characters with the indent included; a longer name pushes the
    // description to the right instead of being cut.
    auto line = [&](std::size_t depth, const std::string& name, const std::string& what) {
        std::string head(std::min(depth, kMaxIndent) * 2, ' ');
        if (depth > kMaxIndent)
            head += "(level " + std::to_string(depth) + ") ";
        out << std::left << std::setw(32) << (head + Kiv::printable(name)) << " " << what << "\n";
    };
    // Prints the signals of one scope, all at the depth given.
    auto signals = [&](const Tolvan::IScope* scope, std::size_t depth) {
        for (int i = 0; i < scope->getNumSignals(); ++i) {
            const Tolvan::IDataObj* obj = scope->getSignal(i);
            line(depth, obj->getName().str(), describeType(obj->getType()));
        }
    };
    // The top scope's own name is not printed; its signals sit at depth 0.
    signals(top, 0);
    // The walk's level 1 maps to depth 0, so the top's direct children line up with the top's
    // signals, and each scope's signals sit one level below the scope line.
    Tolvan::walkScopes(top, [&](const Tolvan::IScope* child, int level) {
        const auto depth = static_cast<std::size_t>(level) - 1;
        line(depth, child->getName().str(), Kiv::printable(child->getKind().str()));
        signals(child, depth + 1);
        return true;
    });
}

// Of a dump imported for a query, the values of its signal only.
Session::Keep keepSignal(const std::string& name) {
    // `name` is captured by value because the Keep outlives this call and runs during the import.
    return [name](const Tolvan::IReader& reader) {
        try {
            return std::vector<const Tolvan::IDataObj*>{Waveview::findSignal(reader, name)};
        } catch (const Error&) {
            return std::vector<const Tolvan::IDataObj*>();  // told after the import
        }
    };
}

// ---- the commands ----

int render(const RenderArgs& a, const Streams& s, bool announceSample) {
    // The extension is checked before any data is opened, so a bad -o fails at once instead of
    // after a long import.
    CairoPainter::Format format;
    if (!CairoPainter::formatOf(a.out, format))
        throw Error("cannot tell the picture format of '" + Kiv::excerpt(a.out) +
                    "': use .png, .svg or .pdf");
    ViewOptions options;
    options.width = a.width;
    options.radix = radixOf(a.radix);
    options.expand = a.expand;
    options.measures = !a.noMeasures;
    // Each time is parsed only when it was given; the has-flags tell the view to use it in place
    // of its default.
    if (!a.from.empty()) {
        options.hasFrom = true;
        options.from = parseTime(a.from, "--from");
    }
    if (!a.to.empty()) {
        options.hasTo = true;
        options.to = parseTime(a.to, "--to");
    }
    if (!a.cursor.empty()) {
        options.hasCursor = true;
        options.cursor = parseTime(a.cursor, "--cursor");
    }
    // Markers are parsed before the import so that a malformed one fails early.
    std::vector<std::pair<int64_t, std::string>> markers;
    for (const std::string& m : a.markers)
        markers.push_back(parseMarker(m));

    // A dump is read as far as the picture needs: the end of the window, and
    // the cursor whose values are shown.
    int64_t needed = kWholeRun;
    // Only --to bounds the import. For example --to 300ns --cursor 500ns reads up to 500 ns, while
    // a cursor without --to leaves the whole run to be read.
    if (options.hasTo)
        needed = options.hasCursor ? std::max(options.to, options.cursor) : options.to;
    // Of a dump imported here, the values of the rows drawn only: the signals
    // named, else the traced ones. A configuration's rows are its own.
    Session::Keep keep;
    // `a` is captured by reference, which holds because the Keep runs inside this call. A pattern
    // that matches nothing keeps no values here; the same lookup at addSignals below then raises
    // the error.
    if (a.wcfg.empty())
        keep = [&a](const Tolvan::IReader& reader) {
            if (a.signals.empty())
                return Osk_Model::Model::tracedObjects(reader);
            try {
                return Session::findSignals(reader, a.signals);
            } catch (const Error&) {
                return std::vector<const Tolvan::IDataObj*>();  // told after the import
            }
        };
    TemporaryFile temporary;
    Session session(s.in, s.err, s.interactive);
    // A configuration alone opens the database it names. When a database or dump is also given,
    // the data are opened first and the configuration is read onto them below.
    if (!a.wcfg.empty() && a.db.empty() && a.vcd.empty())
        session.readConfiguration(a.wcfg);  // opens the file's own database
    else
        openData(session, a.db, a.vcd, needed, temporary, s, keep);
    if (!a.wcfg.empty() && (!a.db.empty() || !a.vcd.empty()))
        session.readConfiguration(a.wcfg);
    Osk_Model::Model& model = session.getModel();
    // Explicit signals win. Without them and without a configuration every traced object is shown;
    // with a configuration its own rows stay as read.
    if (!a.signals.empty())
        session.addSignals(session.findSignals(a.signals));
    else if (a.wcfg.empty())
        model.addTracedObjects();
    // Markers are added after the rows, so they join any markers the configuration brought.
    for (const auto& [time, label] : markers)
        session.addMarker(time, label);
    // Markers are sorted by time and each neighbouring pair gets a measure. For example markers at
    // 85, 20 and 50 ns sort to 20, 50, 85 and give the measures 20–50 and 50–85; fewer than two
    // markers give none.
    if (options.measures) {
        std::vector<const Osk_Model::Marker*> sorted;
        for (const Osk_Model::Marker* marker : model.getConfiguration()->getMarkers())
            sorted.push_back(marker);
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto* x, const auto* y) { return x->getTime() < y->getTime(); });
        for (std::size_t i = 1; i < sorted.size(); ++i)
            session.addMeasure(sorted[i - 1], sorted[i]);
    }

    WaveView view(model, options);
    {
        // A 1×1 PNG painter that writes nothing, used only to measure text for layout. The block
        // ends its life before the real painter is made, because the picture's size is known only
        // after layout.
        const CairoPainter measure(CairoPainter::Format::Png, std::string(), 1, 1, options.radix);
        view.layout(measure);
    }
    // The painter is sized from the layout, and its format comes from the output's extension
    // checked above.
    CairoPainter painter(format, a.out, view.getWidth(), view.getHeight(), options.radix, true);
    // The picture is drawn band by band, each band covering top up to top plus bandHeight; the
    // last band may reach past the height.
    for (int top = 0; top < view.getHeight(); top += painter.bandHeight()) {
        painter.beginBand(top);
        view.paint(painter, top, top + painter.bandHeight());
        painter.endBand();
    }
    session.checkData();  // no picture of damaged data
    std::string reason;
    // `finish` writes the file and explains a failure in `reason`.
    if (!painter.finish(reason))
        throw Error("cannot write " + a.out + ": " + reason);

    // The main job says where the picture is, in full.
    std::error_code failed;
    // The full path is used only for the sample announcement; when it cannot be made, the path as
    // typed is printed instead.
    const std::filesystem::path full = std::filesystem::absolute(a.out, failed);
    s.out << "oskwave: wrote " << (announceSample && !failed ? full.string() : a.out) << " ("
          << view.getWidth() << " x " << view.getHeight() << " pixels): " << view.getRows().size()
          << " rows, " << view.formatTime(view.getStart(), 0) << " to "
          << view.formatTime(view.getEnd(), 0) << ", values at "
          << view.formatTime(view.getCursor(), 2);
    if (announceSample)
        s.out << ", of the built-in sample design";
    s.out << "\n";
    if (announceSample)
        s.out << "oskwave: see 'oskwave --help' to render your own simulation\n";
    return 0;
}

// Writes a .wdb from a dump and reports the time it took and the dump's size.
int import(const std::string& vcd, const std::string& wdb, const Streams& s) {
    // Result files are opened by their extension: another name could not be shown.
    if (std::filesystem::path(wdb).extension() != ".wdb")
        throw Error("the result file '" + Kiv::excerpt(wdb) + "' must end in .wdb");
    // A steady clock is used, so changes to the wall clock cannot skew the reported seconds.
    const auto begin = std::chrono::steady_clock::now();
    importWithProgress(vcd, wdb, s);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::error_code ignored;
    // The size is shown in decimal megabytes with one decimal: 12,500,000 bytes prints as 12.5 MB.
    const auto bytes = std::filesystem::file_size(vcd, ignored);
    s.out << "oskwave: imported " << vcd << " into " << wdb << " (" << std::fixed
          << std::setprecision(1) << static_cast<double>(bytes) / 1e6 << " MB in " << seconds
          << " s)\n";
    return 0;
}

// Without a pattern, prints the whole hierarchy indented. With one, prints a flat list of the
// matching signals by full name, padded to 40 characters, each followed by its type.
int list(const QueryArgs& a, const Streams& s) {
    Session session(s.in, s.err, s.interactive);
    session.openDatabase(a.db);
    Tolvan::IReader* reader = session.getReader();
    if (a.pattern.empty()) {
        listScope(reader->getTopScope(), s.out);
        return 0;
    }
    for (const Tolvan::IDataObj* obj : session.findSignals({a.pattern}))
        s.out << std::left << std::setw(40) << Kiv::printable(obj->getFullName().str()) << " "
              << describeType(obj->getType()) << "\n";
    return 0;
}

// The parsed time serves twice: as the import limit of a dump and as the time whose value is
// printed.
int value(const QueryArgs& a, const Streams& s) {
    const int64_t time = parseTime(a.time, "TIME");
    TemporaryFile temporary;
    Session session(s.in, s.err, s.interactive);
    openResultOrDump(session, a.db, time, temporary, s, keepSignal(a.signal));
    // The signal is looked up after the import, so a name that matched nothing in keepSignal is
    // reported here.
    const Tolvan::IDataObj* data = session.findSignal(a.signal);
    std::vector<Osk_Model::WVDataObject*> objects = session.addSignals({data});
    if (objects.empty())
        throw Error("cannot show signal '" + Kiv::excerpt(a.signal) + "'");
    // An empty value text prints as "(no value)".
    const std::string text =
        valueText(session.getModel().getValue(objects[0], time, radixOf(a.radix)));
    session.checkData();
    // An ExactTimes built from this single time and the model's precision formats it so that it
    // reads back exactly.
    const ExactTimes times({time}, session.getModel().getPrecision().getPower());
    s.out << Kiv::printable(data->getFullName().str()) << " @ " << times.format(time) << " = "
          << (text.empty() ? "(no value)" : Kiv::printable(text)) << "\n";
    return 0;
}

// Whether the signal's data hold a transition at `time`.
bool transitionAt(Session& session, const Tolvan::IDataObj* data, int64_t time) {
    // Without a reader no transition can be found, and the answer is false.
    Tolvan::IReader* reader = session.getReader();
    if (!reader)
        return false;
    std::vector<Tolvan::Transition> out;
    // Asks for the transitions between time and time + 1; only one whose time equals `time`
    // exactly counts.
    reader->getTransitions(data, time, time + 1, 0, Tolvan::ValueFormat(), out);
    for (const Tolvan::Transition& t : out)
        if (t.time == time)
            return true;
    return false;
}

int edges(const QueryArgs& a, const Streams& s) {
    TemporaryFile temporary;
    Session session(s.in, s.err, s.interactive);
    // A dump is imported up to --to when it is given, otherwise whole.
    openResultOrDump(session, a.db, a.to.empty() ? kWholeRun : parseTime(a.to, "--to"), temporary,
                     s, keepSignal(a.signal));
    const Tolvan::IDataObj* data = session.findSignal(a.signal);
    Osk_Model::Model& model = session.getModel();
    // The end of the data; it is both the default --to and the point where the walk stops.
    const int64_t latest = model.getLatestTime();
    // --from defaults to 0 and --to to the end of the data; a reversed window is refused before
    // any value is read.
    const int64_t from = a.from.empty() ? 0 : parseTime(a.from, "--from");
    const int64_t to = a.to.empty() ? latest : parseTime(a.to, "--to");
    if (to < from)
        throw Error("--to must not be earlier than --from");
    std::vector<Osk_Model::WVDataObject*> objects = session.addSignals({data});
    if (objects.empty())
        throw Error("cannot show signal '" + Kiv::excerpt(a.signal) + "'");
    const Osk_Model::WVDataObject* obj = objects[0];
    const Tolvan::Radix radix = radixOf(a.radix);

    // Edge by edge, so that memory stays small whatever the trace.
    std::vector<std::pair<int64_t, std::string>> found;
    // The value just before --from is the baseline for the first comparison. At from 0 the
    // baseline is empty, so the first value always differs.
    std::string previous =
        from > 0 ? valueText(model.getValue(obj, from - 1, radix)) : std::string();
    // Starting one before `from` lets getNextTransitionTime return a transition at `from` itself.
    int64_t t = from - 1;
    while (true) {
        const int64_t next = model.getNextTransitionTime(obj, t);
        // A next time that does not move past `t` means no further transition; one past `to` is
        // outside the window.
        if (next <= t || next > to)
            break;
        const std::string v = valueText(model.getValue(obj, next, radix));
        // The end of the data counts as an edge of its own: listed only when the
        // data hold a transition there (an event triggered again holds its value).
        if (v != previous || next < latest || transitionAt(session, data, next))
            found.emplace_back(next, v);
        previous = v;
        // The walk ends at the end of the data even when `to` lies later.
        if (next >= latest)
            break;
        t = next;
    }
    session.checkData();
    // All the times are given to ExactTimes together so one format fits them all. The widest text
    // sets a right-aligned column: with 5 ns and 120 ns, "5 ns" is padded to the width of "120
    // ns".
    std::vector<int64_t> times;
    for (const auto& edge : found)
        times.push_back(edge.first);
    const ExactTimes format(times, model.getPrecision().getPower());
    std::size_t width = 0;
    for (int64_t time : times)
        width = std::max(width, format.format(time).size());
    for (const auto& [time, v] : found)
        s.out << std::right << std::setw(static_cast<int>(width)) << format.format(time) << "  "
              << Kiv::printable(v) << "\n";
    return 0;
}

// Writes a wave configuration: optional divider and group rows, the named signals, and the
// markers.
int save(const SaveArgs& a, const Streams& s) {
    // Markers are parsed before anything is opened, so a malformed one fails early.
    std::vector<std::pair<int64_t, std::string>> markers;
    for (const std::string& m : a.markers)
        markers.push_back(parseMarker(m));
    Session session(s.in, s.err, s.interactive);
    if (a.db.empty())
        session.openSample();
    else
        session.openDatabase(a.db);
    Osk_Model::Model& model = session.getModel();
    // The signals are resolved before any row is created, so a pattern that matches nothing fails
    // before the divider or group exists.
    const std::vector<const Tolvan::IDataObj*> data = session.findSignals(a.signals);
    // The divider is a special object labelled with the text and marked not default, then placed
    // at the top level.
    if (!a.divider.empty()) {
        auto* divider = model.getWVDataObject(
            model.createSpecialWVObject(Osk_Model::WVDivider::getStaticClassName()));
        divider->setProperty("label", StringBase(a.divider));
        divider->setDefault(false);
        model.addWVObject(divider, nullptr, 0);
    }
    Osk_Model::WVCompound* group = nullptr;
    // The group is made like the divider. Its compound form receives the signals; when there is no
    // group the signals go to the top level.
    if (!a.group.empty()) {
        auto* object = model.getWVDataObject(
            model.createSpecialWVObject(Osk_Model::WVGroup::getStaticClassName()));
        object->setProperty("label", StringBase(a.group));
        object->setDefault(false);
        model.addWVObject(object, nullptr, 0);
        group = dynamic_cast<Osk_Model::WVCompound*>(object);
    }
    // The count printed below is that of the rows actually added.
    const std::size_t added = session.addSignals(data, group).size();
    for (const auto& [time, label] : markers)
        session.addMarker(time, label);
    // A failed write is reported as an error, so the summary line is printed only after success.
    if (!model.write(StringBase(a.out)))
        throw Error("cannot write " + a.out);
    s.out << "oskwave: wrote " << a.out << " (" << added << " signals"
          << (group ? " in group " + a.group : std::string()) << ", " << markers.size()
          << " markers)\n";
    return 0;
}

// The options of a live run as typed: iverilog's -g2012 and GHDL's
// -gNAME=VALUE share their letter, told apart by the "=".
struct LiveArgs {
    // The request handed to the live run; most live options write into it directly.
    Waveview::LiveRunRequest request;
    // Every -g value as typed, sorted into generics or the generation in `live`.
    std::vector<std::string> gOptions;
    std::string script;
};

// Runs a design live and can then render its result.
int live(LiveArgs a, const std::string& picture, const Streams& s) {
    CairoPainter::Format format;
    // The picture's extension is checked before any compiling or running starts.
    if (!picture.empty() && !CairoPainter::formatOf(picture, format))
        throw Error("cannot tell the picture format of '" + Kiv::excerpt(picture) +
                    "': use .png, .svg or .pdf");
    // A value with "=" is a GHDL generic; the first one without "=" is iverilog's generation, and
    // a second one is refused. For example -g2012 -gWIDTH=16 gives generation "2012" and generics
    // ["WIDTH=16"].
    for (const std::string& g : a.gOptions) {
        if (g.find('=') != std::string::npos)
            a.request.generics.push_back(g);
        else if (a.request.generation.empty())
            a.request.generation = g;
        else
            throw Error("more than one language generation: -g" + a.request.generation + " and -g" +
                        g);
    }
    LiveOutcome outcome;
    try {
        // Compiling happens only when the design needs it; the tools' messages go to the error
        // stream whether the compile succeeds or fails.
        Waveview::LiveRunStart start(a.request);
        if (start.needsCompile()) {
            std::string messages;
            try {
                start.compile(messages);
            } catch (const Waveview::LiveRunError&) {
                s.err << messages;  // the tools' own messages, as they wrote them
                throw;
            }
            s.err << messages;
        }
        outcome = runLive(start, a.script, s);
    } catch (const Waveview::LiveRunError& e) {
        // A live-run error is rethrown as Error, so `run` prints its text like that of any other
        // command.
        throw Error(e.what());
    }
    s.out << "oskwave: the run's result is in " << outcome.result << "\n";
    // The picture is drawn only for a run that ended with status 0; any other status is returned
    // as it is, with no picture.
    if (picture.empty() || outcome.status != 0)
        return outcome.status;
    // The result is drawn with render's defaults: every traced signal over the whole time span.
    RenderArgs renderArgs;
    renderArgs.db = outcome.result;
    renderArgs.out = picture;
    return render(renderArgs, s, false);
}

// ---- the command line ----

}  // namespace

int run(int argc, const char* const* argv, const Streams& s) {
    // The second string is the program name CLI11 shows in usage lines; the description carries
    // the version.
    CLI::App app{"oskwave " + std::string(Osk_Model::Version::getString()) +
                     ": the command-line waveform viewer.\n"
                     "Draws the wave window of a simulation as a PNG, SVG or PDF picture, imports\n"
                     "VCD, FST and GHW dumps into result files (.wdb), and answers questions\n"
                     "about signals.\n"
                     "Times are written like 10 ns, 1.5us, 250ps or 3 sec.",
                 "oskwave"};
    app.footer("With no command, oskwave draws the built-in sample design into wave.png.\n\n"
               "Examples:\n"
               "  oskwave import sim.vcd -o sim.wdb\n"
               "  oskwave list sim.wdb\n"
               "  oskwave render --db sim.wdb --signals clk 'count*' -o wave.png\n"
               "  oskwave value sim.wdb /top/count 120ns\n"
               "  oskwave edges sim.wdb clk --from 0ns --to 100ns\n"
               "  oskwave save --db sim.wdb --signals clk count --group core -o view.wcfg\n"
               "  oskwave render --wcfg view.wcfg -o wave.svg\n"
               "  oskwave diff good.vcd bad.fst --from 1us\n"
               "  printf 'run 1 us\\nquit\\n' | oskwave live sample -o run.png\n\n"
               "Run 'oskwave COMMAND --help' for the options of one command.");
    // Zero or one command: with none, the code after parsing draws the sample picture.
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", std::string("oskwave ") + Osk_Model::Version::getString());

    RenderArgs renderArgs;
    CLI::App* renderCmd = app.add_subcommand("render", "draw the wave window into a picture");
    // Existence is checked while parsing, so a missing file fails with exit code 2 before any work
    // starts.
    CLI::Option* dbOption =
        renderCmd->add_option("--db", renderArgs.db, "result file (.wdb) to show")
            ->check(CLI::ExistingFile);
    CLI::Option* vcdOption =
        renderCmd->add_option("--vcd", renderArgs.vcd, "VCD dump to import and show")
            ->check(CLI::ExistingFile)
            ->excludes(dbOption);
    // FST and GHW dumps are told by their content: the three options differ in name only.
    CLI::Option* fstOption =
        renderCmd->add_option("--fst", renderArgs.vcd, "FST dump to import and show")
            ->check(CLI::ExistingFile)
            ->excludes(dbOption)
            ->excludes(vcdOption);
    // --vcd, --fst and --ghw all write into `vcd` and exclude --db and each other, so at most one
    // data source reaches render.
    renderCmd->add_option("--ghw", renderArgs.vcd, "GHW dump (GHDL) to import and show")
        ->check(CLI::ExistingFile)
        ->excludes(dbOption)
        ->excludes(vcdOption)
        ->excludes(fstOption);
    renderCmd->add_option("--wcfg", renderArgs.wcfg, "wave configuration (.wcfg) to show");
    renderCmd->add_option("-s,--signals", renderArgs.signals,
                          "signals to show: names or patterns with *, a leading / for full names");
    renderCmd->add_option("--from", renderArgs.from, "start of the time window (default 0)");
    renderCmd->add_option("--to", renderArgs.to, "end of the time window (default: end of data)");
    renderCmd->add_option("--cursor", renderArgs.cursor,
                          "time of the values column (default: middle of the window)");
    // Widths outside 200 to 30000 pixels are refused while parsing.
    renderCmd->add_option("-w,--width", renderArgs.width, "width of the picture in pixels")
        ->check(CLI::Range(200, 30000))
        ->capture_default_str();
    // Adds the radix option that sets renderArgs.radix.
    addRadix(renderCmd, renderArgs.radix);
    renderCmd->add_option("-e,--expand", renderArgs.expand,
                          "arrays and virtual buses to show with their elements (patterns)");
    // Each use adds one marker; all markers go into the same list whichever of the three names is
    // used.
    renderCmd->add_option("-m,--marker,--markers", renderArgs.markers,
                          "markers to draw, TIME or TIME:LABEL; neighbours get a measure");
    renderCmd->add_flag("--no-measures", renderArgs.noMeasures, "no measures between markers");
    renderCmd->add_option("-o,--output", renderArgs.out, "picture to write: .png, .svg or .pdf")
        ->capture_default_str();
    renderCmd->footer(
        "Without --db or --vcd the built-in sample design is shown (or the database\n"
        "named in --wcfg); without --wcfg or --signals, every traced signal; without\n"
        "--from/--to, the whole time span fitted to the width.\n\n"
        "Examples:\n"
        "  oskwave render -o wave.png\n"
        "  oskwave render --vcd sim.vcd --signals clk 'count*' -o wave.svg\n"
        "  oskwave render --db sim.wdb --from 100ns --to 300ns --cursor 150ns -o zoom.png\n"
        "  oskwave render --db sim.wdb --signals /top/mem --expand mem -o mem.png\n"
        "  oskwave render --db sim.wdb --marker 20ns:start --marker 85ns:end -o m.pdf\n"
        "  oskwave render --wcfg view.wcfg --width 2000 -o view.png");

    // import needs both a dump that exists and an output name; the .wdb extension is checked
    // later, in `import`.
    std::string importVcd, importWdb;
    CLI::App* importCmd =
        app.add_subcommand("import", "convert a VCD, FST or GHW dump into a result file (.wdb)");
    importCmd->add_option("dump", importVcd, "VCD, FST or GHW dump")
        ->required()
        ->check(CLI::ExistingFile);
    importCmd->add_option("-o,--output", importWdb, "result file to write (.wdb)")->required();
    importCmd->footer("A progress bar is drawn when the error output is a terminal.\n\n"
                      "Examples:\n"
                      "  oskwave import sim.vcd -o sim.wdb\n"
                      "  oskwave import trace.fst -o trace.wdb\n"
                      "  oskwave import run.ghw -o run.wdb");

    // list's second positional argument is optional; without it the whole hierarchy is printed.
    QueryArgs listArgs;
    CLI::App* listCmd =
        app.add_subcommand("list", "print the design hierarchy with types and widths");
    listCmd->add_option("db", listArgs.db, "result file (.wdb)")
        ->required()
        ->check(CLI::ExistingFile);
    listCmd->add_option("pattern", listArgs.pattern,
                        "only signals matching this pattern (with *; a leading / for full names)");
    listCmd->footer("Examples:\n"
                    "  oskwave list sim.wdb\n"
                    "  oskwave list sim.wdb 'count*'\n"
                    "  oskwave list sim.wdb '/top/cpu/*'");

    // value takes three positional arguments, in order db, signal and time.
    QueryArgs valueArgs;
    CLI::App* valueCmd = app.add_subcommand("value", "print the value of a signal at a time");
    valueCmd
        ->add_option("db", valueArgs.db,
                     "result file (.wdb), or a dump (VCD, FST, GHW) read up to the time")
        ->required()
        ->check(CLI::ExistingFile);
    valueCmd->add_option("signal", valueArgs.signal, "full name, or a last name that is unique")
        ->required();
    valueCmd->add_option("time", valueArgs.time, "the time, like 120ns or '1.5 us'")->required();
    addRadix(valueCmd, valueArgs.radix);
    valueCmd->footer("Examples:\n"
                     "  oskwave value sim.wdb /top/count 120ns\n"
                     "  oskwave value sim.wdb count '1.5 us' --radix unsigned\n"
                     "  oskwave value sim.vcd count 10us   (reads the VCD up to 10 us)");

    // edges takes the file and the signal as positional arguments and the time window as options.
    QueryArgs edgesArgs;
    CLI::App* edgesCmd =
        app.add_subcommand("edges", "print the transitions of a signal, one a line");
    edgesCmd
        ->add_option("db", edgesArgs.db,
                     "result file (.wdb), or a dump (VCD, FST, GHW) read up to --to")
        ->required()
        ->check(CLI::ExistingFile);
    edgesCmd->add_option("signal", edgesArgs.signal, "full name, or a last name that is unique")
        ->required();
    edgesCmd->add_option("--from", edgesArgs.from, "first time (default 0)");
    edgesCmd->add_option("--to", edgesArgs.to, "last time (default: end of data)");
    addRadix(edgesCmd, edgesArgs.radix);
    edgesCmd->footer("Times are printed so that they read back exactly.\n\n"
                     "Examples:\n"
                     "  oskwave edges sim.wdb clk --to 100ns\n"
                     "  oskwave edges sim.wdb /top/state --radix unsigned\n"
                     "  oskwave edges sim.vcd clk --to 10us   (reads the VCD up to 10 us)");

    // save is the only command where --signals is required.
    SaveArgs saveArgs;
    CLI::App* saveCmd = app.add_subcommand("save", "write a wave configuration (.wcfg)");
    saveCmd->add_option("--db", saveArgs.db, "result file (.wdb); default: the sample design")
        ->check(CLI::ExistingFile);
    saveCmd->add_option("-s,--signals", saveArgs.signals, "signals (names or patterns)")
        ->required();
    saveCmd->add_option("-g,--group", saveArgs.group, "put the signals into a group of this name");
    saveCmd->add_option("--divider", saveArgs.divider,
                        "a divider with this text above the signals");
    saveCmd->add_option("-m,--marker,--markers", saveArgs.markers, "markers, TIME or TIME:LABEL");
    saveCmd->add_option("-o,--output", saveArgs.out, "configuration to write (.wcfg)")->required();
    saveCmd->footer("Read it back with 'oskwave render --wcfg FILE'.\n\n"
                    "Example:\n"
                    "  oskwave save --db sim.wdb --signals clk 'count*' --group counters \\\n"
                    "      --marker 20ns:start -o view.wcfg");

    LiveArgs liveArgs;
    // A reference, so each option below writes straight into the request that `live` receives.
    Waveview::LiveRunRequest& liveRequest = liveArgs.request;
    std::string livePicture;
    CLI::App* liveCmd =
        app.add_subcommand("live", "simulate a design live, with the interpreter on the terminal");
    liveCmd
        ->add_option(
            "design", liveRequest.sources,
            "'sample' (the built-in design), a result file (.wdb) or a VCD dump to replay;\n"
            "Verilog sources (.v, .sv) to compile with iverilog, or a compiled design\n"
            "(.vvp), to simulate with Icarus Verilog; VHDL sources (.vhd, .vhdl) to analyse\n"
            "and elaborate with GHDL, or ghdl:UNIT of a work library, to simulate with GHDL")
        ->required();
    liveCmd->add_option("--top", liveRequest.top,
                        "top module or unit of the design; names the result TOP_live.wdb");
    // With extra arguments disallowed, each -I, -D or -g takes one value, so the file names after
    // it still go to `design`.
    liveCmd->add_option("-I", liveRequest.includeDirs, "iverilog: include folder")
        ->allow_extra_args(false);
    liveCmd->add_option("-D", liveRequest.defines, "iverilog: MACRO or MACRO=VALUE")
        ->allow_extra_args(false);
    // Both tools' -g values land in one list and are sorted in `live`.
    liveCmd
        ->add_option("-g", liveArgs.gOptions,
                     "iverilog: language generation, -g2012; GHDL: a generic of the top\n"
                     "unit, -gNAME=VALUE")
        ->allow_extra_args(false);
    liveCmd->add_option("--std", liveRequest.vhdlStandard,
                        "GHDL: the VHDL standard, 87, 93, 93c, 00, 02 or 08");
    liveCmd->add_option("--workdir", liveRequest.workdir,
                        "GHDL: folder of the work library (default: one of the run's own for\n"
                        "VHDL sources, this folder for ghdl:UNIT)");
    liveCmd->add_flag("--follow", liveRequest.follow,
                      "follow the VCD as a running simulator writes it (a growing file or a\n"
                      "named pipe); run and break are then the simulator's own");
    liveCmd->add_option("--script", liveArgs.script, "Tcl file run before the input is read")
        ->check(CLI::ExistingFile);
    liveCmd->add_option("--dir", liveRequest.dir,
                        "folder of the run's result DESIGN_live.wdb, made when missing\n"
                        "(default: this folder)");
    liveCmd->add_option("--log", liveRequest.log, "write the run's log into this file");
    liveCmd->add_option("-o,--output", livePicture,
                        "after the run, draw its result like render: .png, .svg or .pdf");
    liveCmd->footer(
        "The interpreter reads one command a line from the input (with a prompt on a\n"
        "terminal): run TIME | run all, break, restart, show time, show value SIGNAL,\n"
        "show status, radix [NAME], pace [TIME | off], quit. The run ends with quit or\n"
        "at the end of the input; its result file (.wdb) is then complete and opens\n"
        "with the other commands.\n\n"
        "Examples:\n"
        "  printf 'run 1 us\\nshow value /top/count8\\nquit\\n' | oskwave live sample -o run.png\n"
        "  printf 'run 100 ns\\nshow value /tb/count\\nrun all\\nquit\\n' | oskwave live "
        "counter.v\n"
        "  oskwave live -g2012 -I include -D WIDTH=16 --top tb tb.sv dut.sv\n"
        "  oskwave live --std 08 --top tb -gWIDTH=16 pkg.vhd dut.vhd tb.vhd\n"
        "  ghdl -a --std=08 tb.vhd; oskwave live --std 08 ghdl:tb\n"
        "  mkfifo sim.vcd; (ghdl -r tb --vcd=sim.vcd &); oskwave live --follow sim.vcd\n"
        "  oskwave live --script stimulus.tcl --dir runs sim.vcd\n"
        "  oskwave live sim.wdb            (then type: run 100 ns, show time, quit)\n"
        "  oskwave list runs/sim_live.wdb");

    // diff's options and checks come from addDiffCommand; only its parsed flag is tested here.
    DiffArgs diffArgs;
    CLI::App* diffCmd = addDiffCommand(app, diffArgs);

    // Room for more commands: each adds its CLI::App here and its branch below.

    try {
        // A help or version request also arrives as a ParseError, with exit code 0.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A real parse error prints one line and returns 2, apart from the 1 used for failures
        // while running.
        if (e.get_exit_code() != 0) {
            s.err << "oskwave: " << Kiv::printable(e.what()) << " (see 'oskwave --help')\n";
            return 2;
        }
        // CLI11's help or version text is captured and forwarded to the Streams given, so it goes
        // where the caller asked rather than to the process's own streams.
        std::ostringstream out, err;
        app.exit(e, out, err);  // help or version
        s.out << out.str();
        s.err << err.str();
        return 0;
    }

    try {
        // At most one command can be parsed, so at most one branch runs.
        if (renderCmd->parsed())
            return render(renderArgs, s, false);
        if (importCmd->parsed())
            return import(importVcd, importWdb, s);
        if (listCmd->parsed())
            return list(listArgs, s);
        if (valueCmd->parsed())
            return value(valueArgs, s);
        if (edgesCmd->parsed())
            return edges(edgesArgs, s);
        if (saveCmd->parsed())
            return save(saveArgs, s);
        if (liveCmd->parsed())
            return live(liveArgs, livePicture, s);
        if (diffCmd->parsed())
            return diff(diffArgs, s);
        // No command: the sample is drawn into wave.png, with its full path and a hint announced.
        return render(RenderArgs(), s, true);
    } catch (const Error& e) {
        s.err << "oskwave: " << Kiv::printable(e.what()) << "\n";
    } catch (const Orvo::OpenException& e) {
        s.err << "oskwave: " << Kiv::printable(e.getReason()) << "\n";
    } catch (const std::exception& e) {
        s.err << "oskwave: " << Kiv::printable(e.what()) << "\n";
    }
    // Reached only after one of the handlers above has printed its message.
    return 1;
}

}  // namespace Oskwave
