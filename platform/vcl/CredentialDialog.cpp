#include "platform/vcl/CredentialDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vcl {

CredentialDialog::CredentialDialog(const std::string& server, const std::string& share, QWidget* parent)
    : QDialog(parent), m_user(new QLineEdit(this)), m_domain(new QLineEdit(this)), m_password(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Connect to %1").arg(QString::fromStdString(server)));
    setModal(true);
    // Server nas with share media gives \\nas\media; with an empty share the prompt names just
    // \\nas.
    const QString target = share.empty() ? QStringLiteral("\\\\%1").arg(QString::fromStdString(server))
                                         : QStringLiteral("\\\\%1\\%2").arg(QString::fromStdString(server),
                                                                             QString::fromStdString(share));
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(QStringLiteral("%1 asks for a user name and password.").arg(target), this);
    // Plain text makes Qt show markup characters in a server or share name literally.
    prompt->setTextFormat(Qt::PlainText);
    layout->addWidget(prompt);
    auto* form = new QFormLayout();
    m_user->setObjectName(QStringLiteral("user"));
    m_domain->setObjectName(QStringLiteral("domain"));
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_domain->setPlaceholderText(QStringLiteral("the server's own"));
    form->addRow(QStringLiteral("User name:"), m_user);
    form->addRow(QStringLiteral("Domain:"), m_domain);
    form->addRow(QStringLiteral("Password:"), m_password);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

smb::Credentials CredentialDialog::takeCredentials()
{
    smb::Credentials c{m_user->text().toStdString(), m_domain->text().toStdString(), std::string()};
    // text() shares the field's own buffer: wiped here, it is wiped there.
    const QString typed = m_password->text();
    QByteArray utf8 = typed.toUtf8();
    c.password = smb::secretText(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    std::fill(utf8.begin(), utf8.end(), '\0');
    std::fill(const_cast<QChar*>(typed.constData()), const_cast<QChar*>(typed.constData()) + typed.size(), QChar());
    m_password->setText(QString());
    return c;
}

std::optional<smb::Credentials> askForCredentials(const std::string& server, const std::string& share)
{
    // While a listing runs the busy cursor is up; the dialog wants the arrow.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    CredentialDialog dialog(server, share, QApplication::activeWindow());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (busy)
        QApplication::restoreOverrideCursor();
    smb::Credentials answer = dialog.takeCredentials(); // empties the field also when cancelled
    if (!accepted) {
        smb::wipeSecret(answer.password);
        return std::nullopt;
    }
    return answer;
}

} // namespace vcl
