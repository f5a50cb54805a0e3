#pragma once
// The live-run controller of the wave window: it compiles a design,
// starts the simulation host, follows its state and ends the run. The window
// shows what the run gives through a LiveSite.

#include <Osk_Model/VelkTclFactory.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QTimer;
class QWidget;

namespace Osk_Common {
class Observer;
}

namespace Osk_Model {
class DatabaseList;
class IDatabase;
class IUserLiaison;
class Model;
class SimulationHost;
class ZAdiFileFactory;
}  // namespace Osk_Model

namespace Waveview {
class LiveRunStart;
}

namespace Oskview {

class Console;

// What a live run simulates: Verilog sources (compiled with Icarus Verilog
// first), a compiled design (".vvp"), VHDL sources (analysed and elaborated
// with GHDL first), "ghdl:UNIT" (a VHDL unit of a work library), or, on the
// built-in engine, "sample", a result file or a VCD. Waveview::LiveRunStart
// says what is what.
struct LiveDesign {
    QStringList sources;
    QString top;              // the top module or unit; names the result TOP_live.wdb
    QStringList includeDirs;  // iverilog -I
    QStringList defines;      // iverilog -D: MACRO or MACRO=VALUE
    QString generation;       // iverilog -g: "2012"; empty for its default
    QString vhdlStandard;     // GHDL --std: "08"; empty for its default
    QString workdir;          // GHDL --workdir; empty: one of the run's own for sources
    QStringList generics;     // GHDL -g: NAME=VALUE
};

// Asks the user for a design in the Run live dialog; false when cancelled.
bool askLiveDesign(QWidget* parent, LiveDesign& design);

// What the controller needs of the window.
class LiveSite {
public:
    virtual ~LiveSite() = default;
    virtual Osk_Model::Model& liveModel() = 0;
    // A line in the console.
    virtual void liveText(const QString& text) = 0;
    virtual void liveStatus(const QString& text) = 0;
    virtual void liveFailed(const QString& reason) = 0;
    // The run's database is in the list (begun) or the run changed state:
    // the window shows it again.
    virtual void liveBegan() = 0;
    virtual void liveChanged() = 0;
    // The run's data grew: a repaint, at most about 30 a second.
    virtual void liveGrew() = 0;
    // The run is over; `database` stays open when kept (converted), else it
    // was closed here.
    virtual void liveEnded(Osk_Model::IDatabase* database, bool kept) = 0;
};

class LiveController : public QObject {
    Q_OBJECT
public:
    LiveController(LiveSite& site, Osk_Model::DatabaseList& databases,
                   Osk_Model::ZAdiFileFactory& files, Osk_Model::IUserLiaison& dialogs,
                   Console& console);
    ~LiveController() override;  // a run still going is ended, its data not kept

    // False with the reason told to the site when the run cannot start
    // (iverilog's messages are in the console). The simulator's process
    // ends with the run.
    bool start(const LiveDesign& design);
    bool isLive() const { return m_host != nullptr; }
    bool isCompiling() const { return m_compiling; }
    void runFor(const QString& time);
    void runAll();
    void breakRun();
    void restartRun();
    // Ends the run; its data stay as a result file when `keep`.
    void end(bool keep);
    // A line for the run's interpreter, shown in the console.
    void command(const QString& line);

Q_SIGNALS:
    void liveChanged(bool live);

private:
    // Compiles the run's sources, if it has any, keeping the window alive;
    // false after a failure, told to the site.
    bool compile(Waveview::LiveRunStart& start);
    bool abandon(const QString& reason);
    // The host told of a change (its state, its database): the window looks again.
    void follow();

    LiveSite& m_site;
    Osk_Model::DatabaseList& m_databases;
    Osk_Model::ZAdiFileFactory& m_files;
    Osk_Model::IUserLiaison& m_dialogs;
    Console& m_console;
    Osk_Model::VelkTclFactory m_tclFactory;
    std::unique_ptr<Osk_Model::SimulationHost> m_host;  // during a run
    std::unique_ptr<Osk_Common::Observer> m_follower;   // of the host: answers its state requests
    std::unique_ptr<Waveview::LiveRunStart> m_start;    // a run's design, compiled
    bool m_compiling = false;                           // iverilog or GHDL runs for a run
    std::atomic<bool> m_hostChanged{false};  // set on the host's threads, seen by the timer
    QTimer* m_timer;                         // owned by this controller
};

}  // namespace Oskview
