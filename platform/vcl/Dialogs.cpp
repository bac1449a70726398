/*
 * Sends message boxes to a replaceable presenter, or to a Qt dialog while none is installed. The
 * presenter is one process-wide slot, and setMessageBoxPresenter hands back the previous one so
 * that a caller can restore it.
 */
#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace vcl {
namespace {
MessageBoxPresenter g_presenter;

int showWithToolkit(const AnsiString& text, const AnsiString& caption, UINT flags)
{
    QMessageBox box((flags & MB_ICONERROR) ? QMessageBox::Critical : QMessageBox::NoIcon,
                    toQString(caption), toQString(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    // OK is the only button, so closing the box in another way counts as OK too.
    return IDOK;
}
} // namespace

MessageBoxPresenter setMessageBoxPresenter(MessageBoxPresenter presenter)
{
    MessageBoxPresenter previous = std::move(g_presenter);
    g_presenter = std::move(presenter);
    return previous;
}

int showMessageBox(const AnsiString& text, const AnsiString& caption, UINT flags)
{
    if (g_presenter)
        return g_presenter(text, caption, flags);
    return showWithToolkit(text, caption, flags);
}
} // namespace vcl
