#pragma once
// The main window of oskview: one wave window over one model, with the design
// browser, the console, menus and toolbar; it drives the library as a viewer
// does (one database list, one model observed through its events).

#include "OskviewDialogs.h"
#include "OskviewLive.h"

#include <Osk_Common/Observer.h>
#include <Osk_Model/DatabaseList.h>

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressDialog;
class QTreeWidget;
class QTreeWidgetItem;

namespace Tolvan {
class IReader;
class ImportRun;
}  // namespace Tolvan

namespace Osk_Model {
class IDatabase;
class Model;
class WVDataObject;
}  // namespace Osk_Model

namespace Oskview {

class Comparison;
class Commands;
class Edits;
class ImportJob;
class WaveArea;

// The window owns the widgets and the model shown; the work is done by the
// edit commands (Edits), the live controller (LiveController) and the import
// job (ImportJob).
class Window : public QMainWindow, public Osk_Common::Observer, public LiveSite {
    Q_OBJECT
public:
    // Dialogs answer the library's questions and show every failure; null
    // gives real message boxes.
    explicit Window(std::unique_ptr<Dialogs> dialogs = nullptr);
    ~Window() override;

    // A result file, a VCD (imported in a worker thread: see isBusy) or a
    // configuration. False, with a message box, when it cannot be opened.
    bool openPath(const QString& path);
    // Without, a dump or result file opens with no rows: a script builds the view.
    void setOpeningRows(bool on) { m_openingRows = on; }
    void openSample();
    // Saves the configuration (atomically); false with a message box.
    bool saveConfiguration(const QString& path);
    // Adds wave objects for these full names of the design; false if one is unknown.
    bool addSignals(const QStringList& fullNames);
    // Closes every database: the window is empty and usable.
    void closeDatabases();
    // Opens the current file again, keeping the configuration.
    void reload();

    // Compares the open run with a second one (a result file or a dump, imported
    // first by the import job: see isBusy and `compared`): the rows and scopes
    // that differ are marked; false with a message
    // box when there is no run open or the other cannot be read.
    bool compareWith(const QString& path);
    // The cursor to the next (or previous) difference of the current row, or of
    // every differing signal when the current row does not differ; false when none.
    bool stepDifference(bool next);
    // The comparison shown; null when none.
    const Comparison* comparison() const { return m_comparison.get(); }

    // A VCD import, the read of a configuration or the compile of a live design is running.
    bool isBusy() const;
    // The current file: a result file or a configuration; empty when none.
    const QString& currentPath() const { return m_path; }
    bool isModified() const { return m_modified; }

    // A live run; false with a message box when it cannot start (iverilog's
    // messages are in the console). The simulator's process ends with the
    // run: Quit run, closing the window or destroying it kills and reaps it.
    bool startLive(const LiveDesign& design);
    // One design, as LiveDesign's sources.
    bool startLive(const QString& design);
    bool isLive() const;
    void runFor(const QString& time);
    void runAll();
    void breakRun();
    void restartRun();
    // Ends the run; its data stay in the window as a result file.
    void quitRun();

    Osk_Model::Model& model() { return *m_model; }
    Edits& edits() { return *m_edits; }
    Commands& commands() { return *m_commands; }
    // The design of the first connected reference; null when none is open.
    Tolvan::IReader* designReader() const;
    // The text of the latest failure told to the user.
    const QString& lastFailure() const { return m_lastFailure; }
    // The window as a picture (PNG by the name's suffix); false when it cannot be written.
    bool screenshot(const QString& path);
    WaveArea* waveArea() const { return m_area; }
    QTreeWidget* scopeTree() const { return m_scopes; }
    QTreeWidget* objectList() const { return m_objects; }
    QLineEdit* filter() const { return m_filter; }
    QPlainTextEdit* consoleOutput() const { return m_output; }
    // The design's signals whose full names match, in the objects list.
    void showSignals(const QString& pattern);
    // The text of the shortcuts help, one line per key.
    QString shortcutsText() const;

    bool update(const Osk_Common::Event* event) override;

    // LiveSite
    Osk_Model::Model& liveModel() override { return *m_model; }
    void liveText(const QString& text) override;
    void liveStatus(const QString& text) override;
    void liveFailed(const QString& reason) override { fail(reason); }
    void liveBegan() override;
    void liveChanged() override;
    void liveGrew() override;
    void liveEnded(Osk_Model::IDatabase* database, bool kept) override;

Q_SIGNALS:
    void loaded(bool ok);    // an open finished (a VCD import after its worker)
    void compared(bool ok);  // a comparison started by compareWith is shown (or failed)

protected:
    void closeEvent(QCloseEvent* event) override;
    // Up and Down in the console's line go through its history.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildDocks();
    void resetModel();
    bool openDatabase(const QString& path, bool remember = true);
    bool openConfiguration(const QString& path);
    void importDeclared();
    void importFinished();
    void compareImported();
    // The comparison with result file `wdb` of the run named `name`, shown.
    bool compareResult(const QString& wdb, const QString& name);
    // Selected rows show both runs' waves, or stop.
    void toggleBoth();
    void dropImport();
    // Shows an open database: its design, the opening rows and its path.
    void showDatabase(Osk_Model::IDatabase* database, const QString& path);
    void fail(const QString& text);
    void setModified(bool modified);
    void setPath(const QString& path);
    bool confirmDiscard();
    void fillScopes();
    void fillObjects();
    void addRecent(const QString& path);
    void fillRecent();
    void addOpeningView();

    // Menu slots: each asks the user, then runs an edit command.
    void open();
    void compareDialog();
    void markDesign();
    void save();
    void saveAs();
    void addSelectedObjects();
    void addTraced();
    void renameObject();
    void colorObject();
    void rowHeight();
    void copyNamesValues();
    void renameMarker();
    void measureMarkers();
    void goToTime();
    void findValue();
    void findAgain(bool next);
    void findSignal();
    void runLiveDialog();
    void showShortcuts();
    void consoleLine();

    std::unique_ptr<Dialogs> m_dialogs;  // never null
    FileFactory m_factory;
    Console m_console;
    Osk_Model::DatabaseList m_databases;
    std::vector<Osk_Model::IDatabase*> m_opened;  // closed when the model goes
    std::unique_ptr<Osk_Model::Model> m_model;    // never null
    std::unique_ptr<Edits> m_edits;               // never null
    std::unique_ptr<LiveController> m_live;       // never null
    std::unique_ptr<ImportJob> m_import;          // during a dump's import
    std::unique_ptr<ImportJob> m_compareImport;   // during the import of a run to compare with
    std::unique_ptr<ImportJob> m_comparedImport;  // the last such import, ended
    std::unique_ptr<Comparison> m_comparison;     // a second run compared with this one
    std::unique_ptr<Commands> m_commands;         // never null
    // The data of an import whose database is shown but not converted (a
    // cancelled or failed one): gone after the database closes.
    std::unique_ptr<Tolvan::ImportRun> m_importData;
    bool m_openingRows = true;  // a design opens with its top scopes' signals
    QString m_lastFailure;
    QString m_findText;  // the value searched for last
    QString m_path;
    bool m_modified = false;
    bool m_refreshPending = false;  // a look at the model after its events is queued

    WaveArea* m_area;  // owned by the window, as are the widgets below
    QTreeWidget* m_scopes;
    QTreeWidget* m_objects;
    QLineEdit* m_filter;
    QPlainTextEdit* m_output;
    QLineEdit* m_input;
    QLineEdit* m_runTime;
    QLabel* m_status;
    QMenu* m_recent;
    QProgressDialog* m_reading = nullptr;  // while the model makes many objects
    bool m_readingConfiguration = false;   // Model::read is running (its progress gives events)
    bool m_readCancelled = false;          // the user stopped that read
    bool m_closeAfterRead = false;         // the window was closed during that read
    std::vector<QAction*> m_liveActions;
    QStringList m_history;  // lines typed in the console, oldest first
    int m_historyAt = 0;    // the line shown by Up and Down; m_history.size() for a new one
};

}  // namespace Oskview
