#pragma once
// The shell copy's progress window: the item in hand, bytes done of bytes in all,
// and a Cancel button. It polls the job's counters on a timer; closing it is a
// cancel too.

#include "platform/shell/ShellFileOperation.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace shell {

class CopyProgressDialog final : public QDialog {
public:
    CopyProgressDialog(CopyProgress& progress, std::function<void()> onCancel, QWidget* owner = nullptr);

    void refresh();
    bool cancelRequested() const { return m_cancelRequested; }

protected:
    void reject() override; // Esc and the window's close button

private:
    CopyProgress& m_progress;
    std::function<void()> m_onCancel;
    QLabel* m_item;
    QLabel* m_bytes;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    QTimer m_timer;
    bool m_cancelRequested = false;
};

// "12.5 MB" and the like.
QString formatBytes(std::uint64_t bytes);

} // namespace shell
