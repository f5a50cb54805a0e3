#pragma once
// The import of a dump (VCD, FST, GHW) into its result file, on a worker,
// with a progress dialog whose Cancel stops it.

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class QProgressDialog;
class QTimer;
class QWidget;

namespace Oskview {

class Work;

class ImportJob : public QObject {
    Q_OBJECT
public:
    // Starts at once; the dialog shows over `parent` when the import lasts.
    ImportJob(const QString& dump, const QString& wdb, QWidget* parent);
    ~ImportJob() override;  // a running import is cancelled and waited for

    const QString& dump() const { return m_dump; }
    const QString& wdb() const { return m_wdb; }
    bool isCancelled() const { return m_cancel; }
    // Empty when the import succeeded (or was cancelled).
    const std::string& error() const { return m_error; }

Q_SIGNALS:
    // On the window's thread, once the worker is done.
    void finished();

private:
    void run();  // on the worker

    QString m_dump;
    QString m_wdb;
    std::atomic<uint64_t> m_done{0};
    std::atomic<uint64_t> m_total{0};
    std::atomic<bool> m_cancel{false};
    std::string m_error;        // written by the worker before it ends
    QProgressDialog* m_dialog;  // owned by the parent until this job goes
    QTimer* m_progress;         // owned by this job
    std::unique_ptr<Work> m_work;
};

}  // namespace Oskview
