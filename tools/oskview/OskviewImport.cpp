#include "OskviewImport.h"

#include "OskviewWork.h"

#include <Osk_Model/LiveDatabase.h>
#include <Tolvan/IReader.h>
#include <Tolvan/ImportRun.h>

#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace Oskview {

namespace {

constexpr int kSteps = 1000;  // of the progress bar
// The rows grow this often: often enough to follow, seldom enough that the
// repaints take little from the import.
constexpr int kFrameMs = 100;

}  // namespace

ImportJob::ImportJob(const QString& dump, const QString& wdb, QStatusBar* status, bool growing)
    : m_dump(dump)
    , m_wdb(wdb)
    , m_growing(growing)
    , m_status(status) {
    m_bar = new QProgressBar(status);
    m_bar->setRange(0, kSteps);
    m_bar->setFormat(tr("Importing %1: %p%").arg(QFileInfo(dump).fileName()));
    m_bar->setMaximumWidth(360);
    m_cancel = new QPushButton(tr("Cancel"), status);
    m_cancel->setObjectName(QStringLiteral("importCancel"));
    status->addPermanentWidget(m_bar);
    status->addPermanentWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &ImportJob::cancel);
    m_run = std::make_unique<Tolvan::ImportRun>(dump.toStdString(), wdb.toStdString());
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &ImportJob::poll);
    m_timer->start(kFrameMs);
    Tolvan::ImportRun* run = m_run.get();
    m_work = std::make_unique<Work>([run] { run->wait(); });
    connect(m_work.get(), &Work::finished, this, [this] {
        m_timer->stop();
        poll();  // the last of the values, and the design of a short dump
        // Gone from the status bar, which takes its own height again.
        dropWidgets();
        Q_EMIT finished();
    });
    QTimer::singleShot(0, this, &ImportJob::poll);
}

ImportJob::~ImportJob() {
    if (m_run)
        m_run->cancel();
    m_work.reset();
    dropWidgets();
}

void ImportJob::dropWidgets() {
    for (QWidget* widget : {static_cast<QWidget*>(m_bar), static_cast<QWidget*>(m_cancel)}) {
        if (!widget)
            continue;
        if (m_status)
            m_status->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    m_bar = nullptr;
    m_cancel = nullptr;
}

bool ImportJob::isCancelled() const {
    return m_run && m_run->getOutcome() == Tolvan::ImportRun::Outcome::Cancelled;
}

const std::string& ImportJob::error() const {
    static const std::string none;
    return m_run ? m_run->error() : none;
}

std::unique_ptr<Tolvan::ImportRun> ImportJob::takeRun() {
    m_work.reset();  // the run has ended: its waiting thread too
    return std::move(m_run);
}

void ImportJob::cancel() {
    if (m_run)
        m_run->cancel();
    if (m_cancel)
        m_cancel->setEnabled(false);
}

// Hands the design over once it is read, and follows the values.
void ImportJob::poll() {
    if (!m_run)
        return;
    if (const uint64_t total = m_run->bytesTotal(); total && m_bar)
        m_bar->setValue(static_cast<int>(std::min(m_run->bytesDone(), total) * kSteps / total));
    if (!m_growing)
        return;
    Tolvan::IReader* reader = m_run->getReader();
    if (!reader)
        return;
    if (!m_database) {
        m_database = Osk_Model::LiveDatabase::getGrowingInstance(m_wdb.toStdString(), reader);
        Q_EMIT declared();
    }
    m_database->updateLatestTime();
    if (m_database->getLatestTime() != m_shownTime) {
        m_shownTime = m_database->getLatestTime();
        Q_EMIT grew();
    }
}

}  // namespace Oskview
