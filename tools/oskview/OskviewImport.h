#pragma once
// The import of a dump (VCD, FST, GHW) into its result file while the window
// shows it: the design as soon as the dump's declarations are read, the rows
// growing as the values are read, the progress and a Cancel button on the
// status bar. At the end the database reads the result file.

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>

class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;

namespace Osk_Model {
class LiveDatabase;
}
namespace Tolvan {
class ImportRun;
}

namespace Oskview {

class Work;

class ImportJob : public QObject {
    Q_OBJECT
public:
    // Starts at once; the progress shows on `status`. Without `growing` no
    // database is made while the import runs: the caller reads the result
    // file once `finished` says it is there.
    ImportJob(const QString& dump, const QString& wdb, QStatusBar* status, bool growing = true);
    ~ImportJob() override;  // a running import is cancelled and waited for

    const QString& dump() const { return m_dump; }
    const QString& wdb() const { return m_wdb; }
    bool isCancelled() const;
    // Empty when the import succeeded (or was cancelled).
    const std::string& error() const;
    // The growing database, once `declared` was emitted; owned by whoever
    // the window hands it to.
    Osk_Model::LiveDatabase* database() const { return m_database; }
    // The import and the data it read, which the database reads until it is
    // converted: for a window that keeps showing a cancelled import.
    std::unique_ptr<Tolvan::ImportRun> takeRun();
    void cancel();

Q_SIGNALS:
    // The design is known: database() can be shown.
    void declared();
    // More values were read.
    void grew();
    // On the window's thread, once the import is over.
    void finished();

private:
    void poll();
    // Takes the progress bar and Cancel off the status bar.
    void dropWidgets();

    QString m_dump;
    QString m_wdb;
    std::unique_ptr<Tolvan::ImportRun> m_run;
    Osk_Model::LiveDatabase* m_database = nullptr;
    bool m_growing;
    QPointer<QStatusBar> m_status;  // the window's: it may go first
    int64_t m_shownTime = -1;       // the latest time last announced
    QProgressBar* m_bar;            // on the status bar until the import ends
    QPushButton* m_cancel;          // likewise
    QTimer* m_timer;                // owned by this job
    std::unique_ptr<Work> m_work;
};

}  // namespace Oskview
