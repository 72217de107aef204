#include "core/widgets/CredentialsDialog.h"

#include "core/widgets/WidgetServices.h"

#include <QLineEdit>
#include <QPalette>

namespace kivo {

std::function<void(TCredentialsDialog*)> TQtCredentialsHandler::BeforeShow;

namespace {

constexpr int kEditWidth = 220;
constexpr int kMaxEntryLength = 255; // what the libraries' buffers take

} // namespace

TCredentialsDialog::TCredentialsDialog(QWidget* parent, const TCredentialsRequest& request)
    : TZEPDialog(parent, diPassword, -1)
{
    // The login library tells of a refused entry behind a colon in the title ("Login: wrong user name or
    // password"); a title is cut to the frame, so the reason stands in the window, above the entries.
    const qsizetype colon = request.Title.indexOf(QStringLiteral(": "));
    QString reason = colon > 0 ? request.Title.mid(colon + 2).trimmed() : QString();
    setWindowTitle(reason.isEmpty() ? request.Title : request.Title.left(colon));
    if (!reason.isEmpty()) {
        reason[0] = reason[0].toUpper();
        if (!reason.endsWith(QLatin1Char('.')))
            reason += QLatin1Char('.');
        const int line = AddTextLine(reason + QStringLiteral(" Please try again."), false);
        QWidget* label = Objects().at(size_t(line)).Control;
        label->setObjectName(QStringLiteral("Reason"));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::darkRed);
        label->setPalette(palette);
    }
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
