#include "core/widgets/CredentialsDialog.h"
#include "core/Credentials.h"
#include "core/widgets/WidgetServices.h"

#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Runs the step once the next dialog is shown; a dialog still open after 5 s is closed, so no test can hang.
void onNextDialog(std::function<void(TCredentialsDialog*)> step)
{
    TQtCredentialsHandler::BeforeShow = [step](TCredentialsDialog* d) {
        QTimer::singleShot(0, d, [d, step] { step(d); });
        QTimer::singleShot(5000, d, [d] { d->close(); });
    };
}

} // namespace

TEST(CredentialsDialog, AnswersTheEntriesForOkNothingForCancelAndEmptiesItsPasswordField)
{
    TWidgetHandlers handlers;
    ASSERT_NE(dynamic_cast<TQtCredentialsHandler*>(GetCredentialsHandler()), nullptr);
    struct Case {
        const char* name;
        std::function<void(TCredentialsDialog*)> end;
        bool entered;
    };
    const Case cases[] = {
        {"OK", [](TCredentialsDialog* d) { d->ClickButton(1); }, true},
        {"Cancel", [](TCredentialsDialog* d) { d->ClickButton(2); }, false},
        {"window closed", [](TCredentialsDialog* d) { d->close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        onNextDialog([&](TCredentialsDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Sign test run 1"));
            EXPECT_EQ(d->UserEdit()->text(), QStringLiteral("Reviewer1"));
            EXPECT_EQ(d->PasswordField()->echoMode(), QLineEdit::Password);
            d->UserEdit()->setText(QStringLiteral(" Signer2 "));
            d->PasswordField()->setText(QStringLiteral("s3cr\u00e9t"));
            c.end(d);
        });
        QString user = QStringLiteral("stale");
        TPassword password;
        EXPECT_EQ(ZEPAskCredentials({QStringLiteral("Sign test run 1"), QStringLiteral("Reviewer1")}, user, password),
            c.entered);
        EXPECT_EQ(user, c.entered ? QStringLiteral("Signer2") : QString());
        EXPECT_EQ(password.Utf8(), c.entered ? QByteArray("s3cr\xc3\xa9t") : QByteArray());
    }
    TQtCredentialsHandler::BeforeShow = nullptr;

    // The field is emptied as the entries are taken, whichever button ended the dialog.
    for (const int button : {1, 2}) {
        TCredentialsDialog d(nullptr, {QStringLiteral("Login"), QString()});
        d.PasswordField()->setText(QStringLiteral("secret"));
        d.ClickButton(button);
        QString user;
        TPassword password;
        EXPECT_EQ(d.TakeEntries(user, password), button == 1);
        EXPECT_TRUE(d.PasswordField()->text().isEmpty());
    }
}
