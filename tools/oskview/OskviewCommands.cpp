/*
 * Exposes the window's actions as commands in a Tcl interpreter of their own. The constructor
 * fills a table of entries, each holding a name, a member function, word-count limits and a usage
 * text. The interpreter is made on first use, and each entry is bound to callEntry there.
 * callEntry checks the word count, calls the member and turns a thrown CommandError into a Tcl
 * error. Commands find rows of the wave view, or signals of the design, by name pattern through
 * nameMatches. They then hand the matches to the window's edits, wave area or comparison. open and
 * compare block until the window reports that its job is done. quit sets a flag and throws, which
 * stops the script, yet evaluate and runScript still report success.
 */
#include "OskviewCommands.h"

#include "OskviewCompare.h"
#include "OskviewEdits.h"
#include "OskviewWaveArea.h"
#include "OskviewWindow.h"
#include "OskviewWork.h"

#include <Kiv/UT_STR.h>
#include <Osk_Model/Configuration.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/ModelHelper.h>
#include <Osk_Model/TimeParser.h>
#include <Osk_Model/WVDataObject.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <WaveView.h>

#include <QColor>
#include <QFile>
#include <QFileInfo>

#include <tcl.h>

#include <algorithm>
#include <cctype>
#include <set>

using Osk_Model::WVDataObject;

namespace Oskview {

namespace {

// "/" at the front: the pattern is for the full name; else for the last part
// of the full name or for the name shown.
bool nameMatches(const std::string& full, const std::string& shown, const std::string& pattern) {
    if (!pattern.empty() && pattern[0] == '/')
        return UT_STR::Match(full.c_str(), pattern.c_str()) != 0;
    // A name without a slash is used whole as its last part.
    const std::size_t slash = full.find_last_of('/');
    const std::string last = slash == std::string::npos ? full : full.substr(slash + 1);
    // The last part is tried before the name shown: "count*" matches "/top/u0/count" through its
    // last part "count", even when the row's shown name differs.
    return UT_STR::Match(last.c_str(), pattern.c_str()) != 0 ||
           UT_STR::Match(shown.c_str(), pattern.c_str()) != 0;
}

// Every time argument goes through here, so a bad one fails the command with the parser's own
// message rather than an uncaught parser exception.
int64_t parseTime(const std::string& text) {
    try {
        return Osk_Model::TimeParser().parse(Osk_Model::StringBase(text));
    } catch (const Osk_Model::TimeParser::BadFormatException& e) {
        throw CommandError{"bad time '" + text + "': " + e.getMessage().str()};
    }
}

// The whole text must be consumed: "40" gives 40, but "40px" stops at 2 of 4 characters and fails.
// Out-of-range and non-numeric text fall into the catch and end in the same error.
int toInt(const std::string& text, const char* what) {
    try {
        std::size_t end = 0;
        const int value = std::stoi(text, &end);
        if (end == text.size())
            return value;
    } catch (const std::exception&) {
    }
    throw CommandError{std::string("bad ") + what + " '" + text + "'"};
}

// The radix keywords of the window's Radix menu, by the words a script uses.
std::string radixKeyword(const std::string& word) {
    // Several words share one keyword, such as "bin" and "binary". "default" maps to an empty
    // keyword, which radix stores as the property's value as it is.
    static const std::pair<const char*, const char*> kWords[] = {
        {"default", ""},
        {"bin", "BINARYRADIX"},
        {"binary", "BINARYRADIX"},
        {"oct", "OCTALRADIX"},
        {"octal", "OCTALRADIX"},
        {"hex", "HEXRADIX"},
        {"hexadecimal", "HEXRADIX"},
        {"unsigned", "UNSIGNEDDECRADIX"},
        {"dec", "UNSIGNEDDECRADIX"},
        {"signed", "SIGNEDDECRADIX"},
        {"ascii", "ASCIIRADIX"},
    };
    // Lower-cased first, so "HEX", "Hex" and "hex" all find the same entry.
    std::string lower = word;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [name, keyword] : kWords)
        if (lower == name)
            return keyword;
    // Any other word fails, and the message lists the short forms a script can use.
    throw CommandError{"unknown radix '" + word +
                       "': bin, oct, hex, unsigned, signed, ascii or default"};
}

}  // namespace

// The client data Tcl holds for one command. It holds the Commands that owns it, the member to
// call on it, inclusive limits on the words after the command name, and the usage text shown when
// the count is out of range.
struct Commands::Entry {
    Commands* commands;
    std::string name;
    std::string (Commands::*run)(const std::vector<std::string>&);
    int minWords;
    int maxWords;  // -1: any number
    std::string usage;
};

namespace {

// The single Tcl callback for all commands. objv[0] is the command's own name, so words start at
// objv[1]. For example, "radix count* hex" gives {"count*", "hex"}, n = 2, within radix's 2..2.
int callEntry(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* entry = static_cast<Commands::Entry*>(data);
    std::vector<std::string> words;
    for (int i = 1; i < objc; ++i)
        words.emplace_back(Tcl_GetString(objv[i]));
    const int n = static_cast<int>(words.size());
    try {
        // A negative maxWords means no upper bound, as for add, remove and group.
        if (n < entry->minWords || (entry->maxWords >= 0 && n > entry->maxWords))
            throw CommandError{"usage: " + entry->usage};
        // A CommandError thrown by the member, including quit's, becomes TCL_ERROR with its
        // message as the result. Only CommandError is caught here.
        const std::string result = (entry->commands->*(entry->run))(words);
        // The member's string, often empty, becomes the Tcl result; -1 lets Tcl take the length up
        // to the NUL.
        Tcl_SetObjResult(interp, Tcl_NewStringObj(result.c_str(), -1));
        return TCL_OK;
    } catch (const CommandError& e) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(e.message.c_str(), -1));
        return TCL_ERROR;
    }
}

}  // namespace

// All entries must be added before interp() first runs, because only the entries present then are
// bound as Tcl commands.
Commands::Commands(Window& window)
    : m_window(window) {
    add("open", &Commands::open, 1, 1, "open FILE");
    add("add", &Commands::addSignals, 1, -1, "add PATTERN...");
    add("remove", &Commands::remove, 1, -1, "remove PATTERN...");
    add("select", &Commands::select, 0, -1, "select PATTERN...");
    add("radix", &Commands::radix, 2, 2, "radix PATTERN R");
    add("analog", &Commands::analog, 1, 2, "analog PATTERN [step|linear|off]");
    add("height", &Commands::height, 2, 2, "height PATTERN PX");
    add("color", &Commands::color, 2, 2, "color PATTERN COLOUR");
    add("group", &Commands::group, 2, -1, "group NAME PATTERN...");
    add("divider", &Commands::divider, 1, 2, "divider LABEL [PATTERN]");
    add("cursor", &Commands::cursor, 1, 1, "cursor TIME");
    // zoom accepts one or two words; that the one-word form is "fit" is checked inside zoom.
    add("zoom", &Commands::zoom, 1, 2, "zoom FROM TO | zoom fit");
    add("marker", &Commands::marker, 1, 2, "marker TIME [LABEL]");
    add("find", &Commands::find, 2, 3, "find PATTERN VALUE [backward]");
    add("signals", &Commands::listSignals, 1, 1, "signals PATTERN");
    add("compare", &Commands::compare, 1, 1, "compare FILE");
    add("both", &Commands::both, 1, 2, "both PATTERN [on|off]");
    add("save", &Commands::save, 1, 1, "save FILE.wcfg");
    add("screenshot", &Commands::screenshot, 1, 1, "screenshot FILE.png");
    add("quit", &Commands::quit, 0, 0, "quit");
}

// The interpreter exists only if a command or script has run. It is deleted here, before m_entries
// is destroyed, so Tcl never holds an entry pointer that is gone.
Commands::~Commands() {
    if (m_interp)
        Tcl_DeleteInterp(m_interp);
}

Tcl_Interp* Commands::interp() {
    // Made when the first command or script runs: most windows run none.
    if (!m_interp) {
        // Each entry's raw pointer becomes Tcl client data with no delete procedure. The
        // unique_ptrs in m_entries keep them alive for as long as the interpreter lives.
        m_interp = Tcl_CreateInterp();
        // Tcl's own "open" (of a channel) gives way to the window's.
        for (const auto& entry : m_entries)
            Tcl_CreateObjCommand(m_interp, entry->name.c_str(), callEntry, entry.get(), nullptr);
    }
    return m_interp;
}

void Commands::add(const char* name, std::string (Commands::*run)(const std::vector<std::string>&),
                   int minWords, int maxWords, const char* usage) {
    // Each entry stores this, which is why Commands cannot be copied.
    m_entries.push_back(std::make_unique<Entry>(Entry{this, name, run, minWords, maxWords, usage}));
}

// simplified() collapses surrounding and repeated whitespace, so "  radix   x hex" yields "radix".
// Only the registered names count, so a Tcl built-in such as "set" gives false.
bool Commands::isCommand(const QString& line) const {
    const std::string first = line.simplified().section(QLatin1Char(' '), 0, 0).toStdString();
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const auto& entry) { return entry->name == first; });
}

// Runs at global level, so variables persist between console lines. ok is also true after quit,
// whose thrown error would otherwise read as a failure.
QString Commands::evaluate(const QString& line, bool& ok) {
    const int code = Tcl_EvalEx(interp(), line.toUtf8().constData(), -1, TCL_EVAL_GLOBAL);
    ok = code == TCL_OK || m_quit;
    return QString::fromUtf8(Tcl_GetStringResult(m_interp));
}

// The whole file goes to Tcl in one call. Tcl stops at the first failing command, and
// Tcl_GetErrorLine gives that command's line within the file.
bool Commands::runScript(const QString& path, QString& error) {
    QFile file(path);
    // An unreadable file fails here, before any interpreter is made.
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: cannot read: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray script = file.readAll();
    const int code = Tcl_EvalEx(interp(), script.constData(), script.size(), TCL_EVAL_GLOBAL);
    // A quit anywhere in the script counts as success, with no error set.
    if (code == TCL_OK || m_quit)
        return true;
    error = QStringLiteral("%1:%2: %3")
                .arg(path)
                .arg(Tcl_GetErrorLine(m_interp))
                .arg(QString::fromUtf8(Tcl_GetStringResult(m_interp)));
    return false;
}

// Walks the layout view's rows in their order, testing each row's full name and its display name.
std::vector<WVDataObject*> Commands::rows(const std::string& pattern) const {
    std::vector<WVDataObject*> found;
    const auto view = m_window.waveArea()->layoutView();
    for (const Waveview::WaveView::Row& row : view->getRows())
        if (nameMatches(row.object->getName().str(),
                        Osk_Model::ModelHelper::getDisplayName(row.object).str(), pattern))
            found.push_back(row.object);
    return found;
}

// Used by commands that must act on something, so a mistyped pattern fails the command instead of
// doing nothing.
std::vector<WVDataObject*> Commands::someRows(const std::string& pattern) const {
    std::vector<WVDataObject*> found = rows(pattern);
    if (found.empty())
        throw CommandError{"no row matches '" + pattern + "'"};
    return found;
}

// Empty when the window has no design reader or the reader has no top scope.
std::vector<std::string> Commands::signals(const std::string& pattern) const {
    std::vector<std::string> found;
    Tolvan::IReader* reader = m_window.designReader();
    if (!reader || !reader->getTopScope())
        return found;
    // Scopes nest deep in generated designs: a list of scopes to visit, not recursion.
    std::vector<const Tolvan::IScope*> scopes{reader->getTopScope()};
    // A stack of scopes visited depth first. Children are pushed last-first, so for children c0,
    // c1, c2 the next one popped is c0. A scope's own signals are listed before those of its
    // children.
    while (!scopes.empty()) {
        const Tolvan::IScope* scope = scopes.back();
        scopes.pop_back();
        for (int i = 0; i < scope->getNumSignals(); ++i) {
            const Tolvan::IDataObj* signal = scope->getSignal(i);
            const std::string full = signal->getFullName().str();
            if (nameMatches(full, signal->getName().str(), pattern))
                found.push_back(full);
        }
        for (int i = scope->getNumChildren() - 1; i >= 0; --i)
            scopes.push_back(scope->getChild(i));
    }
    return found;
}

std::string Commands::open(const std::vector<std::string>& words) {
    const QString path = QString::fromStdString(words[0]);
    bool loaded = false;
    bool finished = false;
    // The slot captures locals by reference, so it is disconnected before returning, whatever the
    // outcome.
    const auto connection = QObject::connect(&m_window, &Window::loaded, &m_window, [&](bool ok) {
        loaded = ok;
        finished = true;
    });
    // False means no load started; then there is nothing to wait for.
    const bool started = m_window.openPath(path);
    if (started)
        waitUntil([&] { return finished || !m_window.isBusy(); });
    QObject::disconnect(connection);
    // The window's own failure text is preferred over the generic message.
    if (!started || !loaded)
        throw CommandError{m_window.lastFailure().isEmpty() ? "cannot open " + words[0]
                                                            : m_window.lastFailure().toStdString()};
    return std::string();
}

// Every pattern must match at least one design signal, or the command fails before anything is
// added. Names matched by two patterns are not merged: if "a*" matches three and "ab" is one of
// them, "add a* ab" passes 4 names and returns "4".
std::string Commands::addSignals(const std::vector<std::string>& words) {
    QStringList names;
    for (const std::string& pattern : words) {
        const std::vector<std::string> found = signals(pattern);
        if (found.empty())
            throw CommandError{"no signal of the design matches '" + pattern + "'"};
        for (const std::string& name : found)
            names << QString::fromStdString(name);
    }
    if (!m_window.addSignals(names))
        throw CommandError{"some signals could not be added"};
    return std::to_string(names.size());
}

// Rows matched by several patterns are collected once, so "remove count* count" counts each row
// once. The result is the number of rows handed to edits.
std::string Commands::remove(const std::vector<std::string>& words) {
    std::vector<WVDataObject*> doomed;
    for (const std::string& pattern : words)
        for (WVDataObject* object : someRows(pattern))
            if (std::find(doomed.begin(), doomed.end(), object) == doomed.end())
                doomed.push_back(object);
    m_window.edits().remove(doomed);
    return std::to_string(doomed.size());
}

// Zero patterns are allowed and pass an empty list. Rows matched twice are not merged, so the
// result counts them twice.
std::string Commands::select(const std::vector<std::string>& words) {
    std::vector<WVDataObject*> chosen;
    for (const std::string& pattern : words)
        for (WVDataObject* object : someRows(pattern))
            chosen.push_back(object);
    m_window.waveArea()->setSelection(chosen);
    return std::to_string(chosen.size());
}

std::string Commands::radix(const std::vector<std::string>& words) {
    // The row pattern and the radix word must both be valid, or nothing is set.
    m_window.edits().setProperty(someRows(words[0]), "Radix", radixKeyword(words[1]));
    return std::string();
}

std::string Commands::analog(const std::vector<std::string>& words) {
    // No style word means "step". "off" stores an empty AnalogStyle.
    const std::string style = words.size() > 1 ? words[1] : "step";
    if (style != "step" && style != "linear" && style != "off")
        throw CommandError{"unknown analog style '" + style + "': step, linear or off"};
    m_window.edits().setProperty(someRows(words[0]), "AnalogStyle",
                                 style == "off" ? std::string() : style);
    return std::string();
}

std::string Commands::height(const std::vector<std::string>& words) {
    const int pixels = toInt(words[1], "height");
    // 12 to 400 are the same bounds that Comparison uses when it doubles or halves a row. The
    // number is checked before any row is looked up.
    if (pixels < 12 || pixels > 400)
        throw CommandError{"a row is 12 to 400 pixels high, not " + words[1]};
    m_window.edits().setHeight(someRows(words[0]), pixels);
    return std::string();
}

std::string Commands::color(const std::vector<std::string>& words) {
    // QColor takes a colour name or "#RRGGBB". The value stored is three decimal channels:
    // "#ff8000" becomes "255 128 0".
    const QColor colour(QString::fromStdString(words[1]));
    if (!colour.isValid())
        throw CommandError{"unknown colour '" + words[1] + "': a name or #RRGGBB"};
    m_window.edits().setColor(someRows(words[0]), QStringLiteral("%1 %2 %3")
                                                      .arg(colour.red())
                                                      .arg(colour.green())
                                                      .arg(colour.blue())
                                                      .toStdString());
    return std::string();
}

// The first word is the group's name and the rest are patterns; members found twice are added
// once. The group is made first and renamed afterwards, so a null group fails before any rename.
std::string Commands::group(const std::vector<std::string>& words) {
    std::vector<WVDataObject*> members;
    for (std::size_t i = 1; i < words.size(); ++i)
        for (WVDataObject* object : someRows(words[i]))
            if (std::find(members.begin(), members.end(), object) == members.end())
                members.push_back(object);
    WVDataObject* group = m_window.edits().group(members);
    if (!group)
        throw CommandError{"the group could not be made"};
    m_window.edits().rename(group, words[0]);
    return std::string();
}

std::string Commands::divider(const std::vector<std::string>& words) {
    // After the last row of the pattern, else after the last row.
    WVDataObject* after = nullptr;
    if (words.size() == 2) {
        // The last matching row in top-to-bottom order.
        after = someRows(words[1]).back();
    } else {
        Osk_Model::Configuration* configuration = m_window.model().getConfiguration();
        // With an empty configuration, after stays null.
        if (configuration->getSize() > 0)
            after = configuration->getAt(configuration->getSize() - 1);
    }
    WVDataObject* divider = m_window.edits().insertDivider(after);
    if (!divider)
        throw CommandError{"the divider could not be made"};
    // Renamed only once the divider exists.
    m_window.edits().rename(divider, words[0]);
    return std::string();
}

std::string Commands::cursor(const std::vector<std::string>& words) {
    m_window.waveArea()->setCursorTime(parseTime(words[0]));
    return std::string();
}

// The one-word form must be "fit". The two-word form needs a strictly later end: "zoom 10ns 10ns"
// fails.
std::string Commands::zoom(const std::vector<std::string>& words) {
    WaveArea* area = m_window.waveArea();
    if (words.size() == 1) {
        if (words[0] != "fit")
            throw CommandError{"usage: zoom FROM TO | zoom fit"};
        area->zoomFit();
        return std::string();
    }
    const int64_t from = parseTime(words[0]);
    const int64_t to = parseTime(words[1]);
    if (to <= from)
        throw CommandError{"the window is empty: " + words[1] + " is not after " + words[0]};
    area->zoomToRange(from, to);
    return std::string();
}

std::string Commands::marker(const std::vector<std::string>& words) {
    // Without a label, the marker gets an empty one.
    m_window.edits().addMarker(parseTime(words[0]), words.size() > 1 ? words[1] : std::string());
    return std::string();
}

std::string Commands::find(const std::vector<std::string>& words) {
    // Any third word counts as backward, so it must be exactly "backward".
    const bool backward = words.size() > 2;
    if (backward && words[2] != "backward")
        throw CommandError{"usage: find PATTERN VALUE [backward]"};
    WaveArea* area = m_window.waveArea();
    const std::vector<WVDataObject*> found = someRows(words[0]);
    // The search runs on the first matching row, made the current object. The flag passed to
    // findValue is true for a forward search.
    area->setCurrentObject(found.front());
    const WaveArea::Found result = area->findValue(QString::fromStdString(words[1]), !backward);
    if (result == WaveArea::Found::None)
        throw CommandError{words[1] + " not found in " + words[0]};
    // The result is the cursor's time as the view formats it, which assumes findValue moved the
    // cursor.
    return area->layoutView()->formatTime(area->getCursor(), 3);
}

// One full name per line. Unlike add, no match is not an error and gives an empty result.
std::string Commands::listSignals(const std::vector<std::string>& words) {
    std::string list;
    for (const std::string& name : signals(words[0]))
        list += (list.empty() ? "" : "\n") + name;
    return list;
}

// The open run against a second one: the rows that differ are marked, and
// the result says how many signals differ.
std::string Commands::compare(const std::vector<std::string>& words) {
    bool ok = false;
    bool finished = false;
    // As in open, the slot refers to locals and is disconnected before returning.
    const auto connection =
        QObject::connect(&m_window, &Window::compared, &m_window, [&](bool shown) {
            ok = shown;
            finished = true;
        });
    // A dump to import first is imported by the window's job, waited for here.
    if (m_window.compareWith(QString::fromStdString(words[0])))
        waitUntil([&] { return finished || !m_window.isBusy(); });
    QObject::disconnect(connection);
    // Success needs both the compared signal's flag and an existing comparison.
    if (!ok || !m_window.comparison())
        throw CommandError{m_window.lastFailure().isEmpty() ? "cannot compare with " + words[0]
                                                            : m_window.lastFailure().toStdString()};
    // The number of signals that differ between the two runs.
    return std::to_string(m_window.comparison()->report().differences.size());
}

// Rows of signals in both runs show both waves (or stop); the result is the
// number of rows that changed.
std::string Commands::both(const std::vector<std::string>& words) {
    const Comparison* comparison = m_window.comparison();
    if (!comparison)
        throw CommandError{"no comparison: compare FILE first"};
    const std::string state = words.size() > 1 ? words[1] : "on";
    if (state != "on" && state != "off")
        throw CommandError{"both PATTERN on or off, not '" + state + "'"};
    std::vector<WVDataObject*> compared;
    // Only matched rows whose full name is among the compared signals are kept.
    for (WVDataObject* row : someRows(words[0]))
        if (comparison->isCompared(Comparison::fullNameOf(row)))
            compared.push_back(row);
    if (compared.empty())
        throw CommandError{"no row matching '" + words[0] + "' is in both runs"};
    // setBoth skips rows already in the asked state, so the count can be lower than
    // compared.size().
    return std::to_string(comparison->setBoth(m_window.edits(), compared, state == "on"));
}

std::string Commands::save(const std::vector<std::string>& words) {
    // The window's false return is the only failure reported.
    if (!m_window.saveConfiguration(QString::fromStdString(words[0])))
        throw CommandError{"cannot write " + words[0]};
    return std::string();
}

std::string Commands::screenshot(const std::vector<std::string>& words) {
    if (!m_window.screenshot(QString::fromStdString(words[0])))
        throw CommandError{"cannot write " + words[0]};
    return std::string();
}

std::string Commands::quit(const std::vector<std::string>&) {
    // Set before throwing, so evaluate and runScript treat the resulting TCL_ERROR as success, and
    // quitRequested tells the caller.
    m_quit = true;
    // The rest of a script does not run.
    throw CommandError{"quit"};
}

}  // namespace Oskview
