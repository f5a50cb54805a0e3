/*
 * Sets up one viewer run and turns the failures of the libraries it calls into one-line Error
 * messages. The console, liaison, factory and database list are built in member order, then a
 * model over the list. openSample and openDatabase connect a database and bind the model's
 * automatic reference to it. getDatabase, getReader, findSignals and findSignal all go through
 * that reference, so they need a database connected first. Markers and measures are owned here and
 * only lent to the model, and the destructor drops the model before closing databases.
 */
#include "OskwaveSession.h"

#include <Kiv/Excerpt.h>
#include <Kiv/File.h>
#include <Osk_Model/Configuration.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/FakeDatabase.h>
#include <Osk_Model/IDbRef.h>
#include <Osk_Model/OskReporter.h>
#include <Osk_Model/StaticDatabase.h>
#include <Osk_Model/TimeParser.h>
#include <Osk_Model/WVCompound.h>
#include <SignalNames.h>
#include <Tolvan/Exceptions.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

using Osk_Model::StringBase;

namespace Oskwave {

namespace {

// Room for a reader's or opener's reason, which may quote the file.
constexpr std::size_t kReasonLimit = 400;

// The reader's text on one line: line breaks and runs of blanks become one blank.
std::string oneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        const bool blank = c == '\n' || c == '\r' || c == ' ' || c == '\t';
        // A blank is dropped when the line is empty or already ends in a blank, so leading blanks
        // vanish and "a\n  b" becomes "a b".
        if (blank && (line.empty() || line.back() == ' '))
            continue;
        line += blank ? ' ' : c;
    }
    // Text ending in a line break still leaves one blank: "x\n" is "x " before this loop.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

}  // namespace

// `what` names the time in the message, and both the text and the parser's reason are cut down by
// Kiv::excerpt.
int64_t parseTime(const std::string& text, const char* what) {
    try {
        return Osk_Model::TimeParser().parse(StringBase(text));
    } catch (const Osk_Model::TimeParser::BadFormatException& e) {
        throw Error(std::string("bad time for ") + what + " '" + Kiv::excerpt(text) +
                    "': " + Kiv::excerpt(e.getMessage().str()));
    }
}

// m_databases takes m_factory and m_liaison, which are declared before it and so already built;
// the model comes last, over the list and the console.
Session::Session(std::istream& in, std::ostream& err, bool interactive)
    : m_console(err)
    , m_liaison(in, err, interactive)
    , m_databases(m_factory, m_liaison)
    , m_model(std::make_unique<Osk_Model::Model>(m_databases, m_console)) {
}

// The model goes first so that nothing refers to a database while it closes; databases the factory
// opened itself are gathered into m_opened so that they are closed as well.
Session::~Session() {
    m_model.reset();
    for (Osk_Model::IDatabase* database : m_factory.getOpened())
        m_opened.push_back(database);
    for (Osk_Model::IDatabase* database : m_opened)
        database->close();
}

void Session::connect(Osk_Model::IDatabase* database) {
    // Recorded before anything else so that the destructor closes it even if a later step throws.
    m_opened.push_back(database);
    m_databases.addDatabase(database);
    m_model->getDbRefList().getAutoDbRef();  // connects the model to the active database
}

void Session::openSample() {
    connect(Osk_Model::FakeDatabase::getInstance());
}

void Session::openDatabase(const std::string& path) {
    // Absolute, so that a configuration saved over it opens it from anywhere.
    std::error_code failed;
    // When the path cannot be made absolute, it is kept as given; lexically_normal drops "." and
    // ".." steps, e.g. "/a/b/../c.wdb" becomes "/a/c.wdb".
    std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    const std::string full = failed ? path : absolute.lexically_normal().string();
    try {
        connect(Osk_Model::StaticDatabase::getInstance(StringBase(full)));
    } catch (const Orvo::OpenException& e) {
        // The message shows the path as the user wrote it, not the absolute one.
        throw Error("cannot open " + Kiv::printable(path) + ": " +
                    Kiv::excerpt(e.getReason(), kReasonLimit));
    }
}

Session::DumpFormat Session::formatOf(const std::string& path) {
    return Tolvan::dumpFormatOf(path);
}

void Session::importDump(const std::string& dumpPath, const std::string& wdbPath,
                         const Progress& progress, int64_t stopAfter, const Keep& keep) {
    // The default stopAfter is the largest int64_t, so no time stops the import.
    Tolvan::ImportHooks hooks;
    hooks.stopAfter = stopAfter;
    hooks.keep = keep;
    try {
        Tolvan::importDump(dumpPath, wdbPath, progress, hooks);
    } catch (const Tolvan::ImportError& e) {
        throw Error(e.what());
    }
}

void Session::readConfiguration(const std::string& path) {
    // Checked first, so that a missing file gets this plain message instead of the reader's text.
    if (!Kiv::File::exist(path.c_str()))
        throw Error("cannot read " + path + ": no such file");
    Osk_Model::OskReporter reporter;
    // The open database stands for the file's own: with several, oskwave has no one to ask.
    if (m_model->read(StringBase(path), reporter, true))
        return;
    // Reasons are tried in order: the reader's own error text, then the factory's last open error,
    // then a generic one.
    if (reporter.hasError())
        throw Error(path + ": " +
                    Kiv::excerpt(oneLine(reporter.getErrorText().str()), kReasonLimit));
    if (!m_factory.getLastError().empty())
        throw Error(path + ": cannot open its database " + m_factory.getLastError());
    throw Error(path + ": its database could not be connected");
}

Osk_Model::IDatabase* Session::getDatabase() const {
    Osk_Model::IDbRef* ref = m_model->getDbRefList().getAutoDbRef();
    // Null when the model has no automatic reference, i.e. no database is connected.
    return ref ? ref->getDatabase() : nullptr;
}

Tolvan::IReader* Session::getReader() const {
    Osk_Model::IDatabase* database = getDatabase();
    return database ? database->getReader() : nullptr;
}

std::vector<const Tolvan::IDataObj*>
Session::findSignals(const std::vector<std::string>& patterns) const {
    Tolvan::IReader* reader = getReader();
    if (!reader)
        throw Error("no database is open");
    return findSignals(*reader, patterns);
}

std::vector<const Tolvan::IDataObj*>
Session::findSignals(const Tolvan::IReader& reader, const std::vector<std::string>& patterns) {
    // Matches keep the order in which they are first found, and a signal matched by several
    // patterns appears once: with "/top/a" and "a*" both matching a, it stays in first place.
    std::vector<const Tolvan::IDataObj*> found;
    for (const std::string& pattern : patterns)
        for (const Tolvan::IDataObj* obj : Waveview::findSignals(reader, pattern))
            if (std::find(found.begin(), found.end(), obj) == found.end())
                found.push_back(obj);
    return found;
}

const Tolvan::IDataObj* Session::findSignal(const std::string& name) const {
    Tolvan::IReader* reader = getReader();
    if (!reader)
        throw Error("no database is open");
    return Waveview::findSignal(*reader, name);
}

std::vector<Osk_Model::WVDataObject*>
Session::addSignals(const std::vector<const Tolvan::IDataObj*>& data,
                    Osk_Model::WVCompound* parent) {
    std::vector<Osk_Model::WVDataObject*> objects;
    for (const Tolvan::IDataObj* obj : data) {
        // Created by full name; the model may fail to give a wave object for the id.
        const int id = m_model->createWVObject(obj->getFullName());
        Osk_Model::WVDataObject* object = m_model->getWVDataObject(id);
        if (!object)
            continue;  // the console has the warning
        if (parent)
            m_model->insertWVObjectAt(parent, parent->getSize(), object);
        objects.push_back(object);
    }
    if (!parent)
        m_model->addWVObject(objects, nullptr, 0);
    return objects;
}

Osk_Model::Marker* Session::addMarker(int64_t time, const std::string& label) {
    // The session keeps ownership. These members are destroyed after the destructor body has reset
    // the model, so the model never holds a freed marker.
    m_markers.push_back(std::make_unique<Osk_Model::Marker>(time, StringBase(label)));
    m_model->addMarker(m_markers.back().get());
    return m_markers.back().get();
}

Osk_Model::Measure* Session::addMeasure(const Osk_Model::Marker* a, const Osk_Model::Marker* b) {
    m_measures.push_back(std::make_unique<Osk_Model::Measure>(a, b, StringBase(), 0));
    m_model->addMeasure(m_measures.back().get());
    return m_measures.back().get();
}

void Session::checkData() const {
    // The console keeps only the first error it was given, so this reports the earliest one.
    if (!m_console.firstError().empty())
        throw Error(m_console.firstError());
}

}  // namespace Oskwave
