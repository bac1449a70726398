/*
 * Shows how far a copy has come and passes on a wish to cancel. A 100 ms timer drives refresh,
 * which reads the job's counters; reject calls the cancel action once and leaves the window open.
 */
#include "platform/shell/CopyProgressDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

QString formatBytes(std::uint64_t bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    // One decimal below 10, none from there on: 1536 bytes give 1.5 KB, 20480 give 20 KB.
    return QStringLiteral("%1 %2").arg(value, 0, 'f', value < 10 ? 1 : 0).arg(QLatin1String(units[unit]));
}

// progress is kept by reference and must outlive the dialog.
CopyProgressDialog::CopyProgressDialog(CopyProgress& progress, std::function<void()> onCancel, QWidget* owner)
    : QDialog(owner), m_progress(progress), m_onCancel(std::move(onCancel))
{
    setWindowTitle(QStringLiteral("Copying..."));
    setWindowModality(Qt::ApplicationModal);
    setObjectName(QStringLiteral("CopyProgressDialog"));
    auto* layout = new QVBoxLayout(this);
    m_item = new QLabel(this);
    // A file name that looks like HTML must appear as it is written.
    m_item->setTextFormat(Qt::PlainText);
    m_item->setMinimumWidth(360);
    m_bytes = new QLabel(this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 1000);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    layout->addWidget(m_item);
    layout->addWidget(m_bar);
    layout->addWidget(m_bytes);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, &CopyProgressDialog::reject);
    connect(&m_timer, &QTimer::timeout, this, &CopyProgressDialog::refresh);
    m_timer.start(100);
    refresh();
}

void CopyProgressDialog::refresh()
{
    const QString item = vcl::toQString(m_progress.current());
    // Checked first, or the next tick would put the file name back over the cancel text.
    if (m_cancelRequested)
        m_item->setText(QStringLiteral("Cancelling..."));
    else
        m_item->setText(item.isEmpty() ? QStringLiteral("Preparing to copy...") : item);
    const std::uint64_t done = m_progress.bytesDone, total = m_progress.bytesTotal;
    // In thousandths: 512 of 2048 bytes give 250. A total of 0 would divide by zero, and a count
    // beyond the total is held at 1000.
    m_bar->setValue(total ? int(std::min<std::uint64_t>(1000, done * 1000 / total)) : 0);
    m_bytes->setText(QStringLiteral("%1 of %2").arg(formatBytes(done), formatBytes(total)));
}

void CopyProgressDialog::reject()
{
    if (m_cancelRequested)
        return;
    m_cancelRequested = true;
    m_cancel->setEnabled(false);
    m_item->setText(QStringLiteral("Cancelling..."));
    if (m_onCancel)
        m_onCancel();
    // The window stays until the job has stopped and cleaned up; its owner closes it.
}

} // namespace shell
