#include "core/widgets/CredentialsDialog.h"
#include "core/users/Credentials.h"
#include "core/widgets/WidgetServices.h"

#include <QApplication>
#include <QLabel>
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

// The login library puts the reason of a refusal behind a colon in the title: the frame would cut it, so the
// window says it in full on a line of its own; other titles stay as they are.
TEST(CredentialsDialog, ARefusedEntryIsSaidInTheWindowNotOnlyInItsTitle)
{
    const struct {
        const char* title;
        const char* windowTitle;
        const char* reason; // nullptr: no line
    } cases[] = {
        {"Login: wrong user name or password", "Login", "Wrong user name or password. Please try again."},
        {"Login", "Login", nullptr},
        {"Sign test run 1", "Sign test run 1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TCredentialsDialog d(nullptr, {QString::fromLatin1(c.title), QStringLiteral("Operator1")});
        d.show();
        QApplication::processEvents();
        EXPECT_EQ(d.windowTitle(), QString::fromLatin1(c.windowTitle));
        auto* reason = d.findChild<QLabel*>(QStringLiteral("Reason"));
        ASSERT_EQ(reason != nullptr, c.reason != nullptr);
        if (!reason)
            continue;
        EXPECT_EQ(reason->text(), QString::fromLatin1(c.reason));
        EXPECT_TRUE(reason->isVisible());
        // Whole: as wide as its text needs and inside the window.
        EXPECT_GE(reason->width(), reason->sizeHint().width());
        const QRect inWindow(reason->mapTo(&d, QPoint(0, 0)), reason->size());
        EXPECT_TRUE(d.rect().contains(inWindow)) << inWindow.right() << " > " << d.width();
        // Above the entries.
        EXPECT_LT(inWindow.bottom(), d.UserEdit()->mapTo(&d, QPoint(0, 0)).y());
        d.ClickButton(2);
    }
}
