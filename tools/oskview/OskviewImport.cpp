#include "OskviewImport.h"

#include "OskviewWork.h"

#include <Tolvan/Import.h>

#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>

namespace Oskview {

namespace {

constexpr int kSteps = 1000;      // of the progress bar
constexpr int kProgressMs = 100;  // the bar follows the worker this often

}  // namespace

ImportJob::ImportJob(const QString& dump, const QString& wdb, QWidget* parent)
    : m_dump(dump)
    , m_wdb(wdb) {
    m_dialog = new QProgressDialog(tr("Importing %1").arg(QFileInfo(dump).fileName()), tr("Cancel"),
                                   0, kSteps, parent);
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(300);
    connect(m_dialog, &QProgressDialog::canceled, this, [this] { m_cancel = true; });
    m_progress = new QTimer(this);
    connect(m_progress, &QTimer::timeout, this, [this] {
        if (m_total > 0)
            m_dialog->setValue(static_cast<int>(m_done * kSteps / std::max<uint64_t>(1, m_total)));
    });
    m_progress->start(kProgressMs);
    m_work = std::make_unique<Work>([this] { run(); });
    connect(m_work.get(), &Work::finished, this, [this] {
        m_progress->stop();
        m_dialog->reset();
        Q_EMIT finished();
    });
}

ImportJob::~ImportJob() {
    m_cancel = true;
    m_work.reset();
    m_dialog->deleteLater();
}

// The import, stopped from its progress when cancelled; the outcome is left in m_error.
void ImportJob::run() {
    struct Cancelled {};
    try {
        Tolvan::importDump(m_dump.toStdString(), m_wdb.toStdString(),
                           [this](uint64_t done, uint64_t total) {
                               m_done = done;
                               m_total = total;
                               if (m_cancel)
                                   throw Cancelled();
                           });
    } catch (const Cancelled&) {
        m_error.clear();
    } catch (const Tolvan::ImportError& e) {
        m_error = e.what();
    } catch (const std::exception& e) {
        m_error = "cannot import " + m_dump.toStdString() + ": " + e.what();
    }
}

}  // namespace Oskview
