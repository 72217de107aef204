#include "core/widgets/CredentialsDialog.h"

#include "core/widgets/WidgetServices.h"

#include <QLineEdit>

namespace kivo {

std::function<void(TCredentialsDialog*)> TQtCredentialsHandler::BeforeShow;

namespace {

constexpr int kEditWidth = 220;
constexpr int kMaxEntryLength = 255; // what the libraries' buffers take

} // namespace

TCredentialsDialog::TCredentialsDialog(QWidget* parent, const TCredentialsRequest& request)
    : TZEPDialog(parent, diPassword, -1)
{
    setWindowTitle(request.Title);
    AddTextLine(QStringLiteral("User name:"), false);
    m_user = AddEdit(request.PresetUser, false);
    m_user->setObjectName(QStringLiteral("User"));
    m_user->setMaxLength(kMaxEntryLength);
    AddTextLine(QStringLiteral("Password:"), false);
    m_password = AddEdit(QString(), false);
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(kMaxEntryLength);
    for (QLineEdit* edit : {m_user, m_password}) {
        edit->resize(kEditWidth, edit->height());
        FitWidth(edit);
    }
    UpdateLayout(true);
    AddButton(QStringLiteral("OK"), true, false, false);
    AddButton(QStringLiteral("Cancel"), false, true, false);
    (request.PresetUser.isEmpty() ? m_user : m_password)->setFocus();
}

TCredentialsDialog::~TCredentialsDialog()
{
    // Whatever way the dialog ends, the password does not stay in a widget.
    m_password->clear();
}

bool TCredentialsDialog::TakeEntries(QString& user, TPassword& password)
{
    QString secret = m_password->text();
    m_password->clear();
    if (PressedButton() != 1) {
        WipeText(secret);
        return false;
    }
    user = m_user->text().trimmed();
    password.Take(secret);
    return true;
}

bool TQtCredentialsHandler::AskCredentials(const TCredentialsRequest& request, QString& user, TPassword& password)
{
    TCredentialsDialog dialog(DialogOwner(), request);
    if (BeforeShow)
        BeforeShow(&dialog);
    dialog.exec();
    return dialog.TakeEntries(user, password);
}

} // namespace kivo
