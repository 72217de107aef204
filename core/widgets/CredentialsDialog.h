#pragma once
// The credentials dialog behind the program-wide entry point (core/users/Credentials.h): a user name, preset by the
// caller, and a masked password, on the program's base dialog with the password picture.

#include "core/users/Credentials.h"
#include "core/widgets/ZEPCommonDialog.h"

#include <functional>

class QLineEdit;

namespace kivo {

class TCredentialsDialog : public TZEPDialog {
    Q_OBJECT

public:
    TCredentialsDialog(QWidget* parent, const TCredentialsRequest& request);
    ~TCredentialsDialog() override;

    QLineEdit* UserEdit() const { return m_user; }
    QLineEdit* PasswordField() const { return m_password; }
    // After OK: the entries; the password field is emptied. False after Cancel or closing the window.
    bool TakeEntries(QString& user, TPassword& password);

private:
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
};

class TQtCredentialsHandler : public ICredentialsHandler {
public:
    bool AskCredentials(const TCredentialsRequest& request, QString& user, TPassword& password) override;

    // Called with each dialog just before it runs modally (tests drive the dialog from here).
    static std::function<void(TCredentialsDialog* dialog)> BeforeShow;
};

} // namespace kivo
