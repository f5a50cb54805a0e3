#pragma once
// One oskwave run as a viewer sets itself up: the database list with the
// terminal's dialogs and file factory, the open database, and one model.

#include "OskwaveTerminal.h"

#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/Marker.h>
#include <Osk_Model/Measure.h>
#include <Osk_Model/Model.h>
#include <Tolvan/Import.h>
#include <WaveView.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tolvan {
class IDataObj;
class IReader;
}  // namespace Tolvan

namespace Osk_Model {
class WVCompound;
}  // namespace Osk_Model

namespace Oskwave {

// A failure to report to the user: one line, no stack trace.
using Error = Waveview::Error;

// The bytes done and the total, for a progress bar; null for none.
using Progress = std::function<void(uint64_t done, uint64_t total)>;

class Session {
public:
    // Warnings and questions go to `err`; answers come from `in` when interactive.
    Session(std::istream& in, std::ostream& err, bool interactive);
    // Destroys the model, then closes every database it opened.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The built-in sample data.
    void openSample();
    // A result file; Error with the reason when it cannot be opened.
    void openDatabase(const std::string& path);
    using DumpFormat = Tolvan::DumpFormat;
    // The format of a dump, by its content, else by its name; VCD by default.
    static DumpFormat formatOf(const std::string& path);
    // Imports a VCD, FST or GHW dump into a result file; Error with the
    // importer's message. With `stopAfter`, the result ends soon after that
    // time: the dump is read no further than needed for the values up to it.
    // With `keep`, only the values of the objects it picks from the design
    // just declared are kept (none picked: all); the result serves what was
    // picked only.
    using Keep = std::function<std::vector<const Tolvan::IDataObj*>(const Tolvan::IReader&)>;
    static void importDump(const std::string& dumpPath, const std::string& wdbPath,
                           const Progress& progress,
                           int64_t stopAfter = std::numeric_limits<int64_t>::max(),
                           const Keep& keep = Keep());

    // Reads a ".wcfg" into the model; Error with the reader's text. When no
    // database is open, the file's own database is opened.
    void readConfiguration(const std::string& path);

    // The design's signals matching each pattern in turn ("*" matches any run
    // of characters). A pattern beginning with "/" matches full names, any other
    // the last name; a name without "*" is one signal, as findSignal finds it.
    // Error when a pattern matches nothing.
    std::vector<const Tolvan::IDataObj*>
    findSignals(const std::vector<std::string>& patterns) const;
    static std::vector<const Tolvan::IDataObj*>
    findSignals(const Tolvan::IReader& reader, const std::vector<std::string>& patterns);
    // One signal by its full name, or by its last name: the one of that name
    // nearest to the top of the design. Error when none or several are.
    const Tolvan::IDataObj* findSignal(const std::string& name) const;

    // Appends bound wave objects for the data objects; returns them.
    std::vector<Osk_Model::WVDataObject*>
    addSignals(const std::vector<const Tolvan::IDataObj*>& data,
               Osk_Model::WVCompound* parent = nullptr);
    // A marker owned by the session, added to the model.
    Osk_Model::Marker* addMarker(int64_t time, const std::string& label);
    Osk_Model::Measure* addMeasure(const Osk_Model::Marker* a, const Osk_Model::Marker* b);

    Osk_Model::Model& getModel() { return *m_model; }
    // Throws Error with the first data error that the model reported (a
    // damaged result file), so that the command fails instead of showing less.
    void checkData() const;
    // The database of the automatic reference; null when none is open.
    Osk_Model::IDatabase* getDatabase() const;
    Tolvan::IReader* getReader() const;

private:
    void connect(Osk_Model::IDatabase* database);

    TerminalConsole m_console;
    TerminalLiaison m_liaison;
    TerminalFileFactory m_factory;
    Osk_Model::DatabaseList m_databases;
    std::vector<Osk_Model::IDatabase*> m_opened;  // closed at the end
    std::unique_ptr<Osk_Model::Model> m_model;    // never null
    std::vector<std::unique_ptr<Osk_Model::Marker>> m_markers;
    std::vector<std::unique_ptr<Osk_Model::Measure>> m_measures;
};

// Parses a time with the project's syntax; Error with the parser's message.
int64_t parseTime(const std::string& text, const char* what);

}  // namespace Oskwave
