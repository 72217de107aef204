/*
 * Checks what a credentials prompt leaves in its output variables and how wiping password text
 * affects copies of it. The prompt runs first without a handler, then with a scripted one that
 * gives its queued answers in order. The second test takes a password out of a QString.
 */
#include "core/users/Credentials.h"
#include "core/boxes/ScriptedCredentialsHandler.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(Credentials, NothingCanBeEnteredWithoutAHandlerAndTheScriptedOneRecordsNoPasswords)
{
    QString user = QStringLiteral("stale");
    TPassword password;
    EXPECT_FALSE(ZEPAskCredentials({QStringLiteral("Login"), QString()}, user, password));
    EXPECT_TRUE(user.isEmpty());

    ScopedScriptedCredentials scripted;
    scripted.EnqueueCredentials(QStringLiteral("Guest1"), QStringLiteral("guest1-pw"));
    scripted.EnqueueCancel();
    EXPECT_TRUE(ZEPAskCredentials({QStringLiteral("Login"), QStringLiteral("Operator1")}, user, password));
    EXPECT_EQ(user, QStringLiteral("Guest1"));
    EXPECT_EQ(password.Utf8(), QByteArray("guest1-pw"));
    // Both variables still hold Guest1's entries here, so a cancel has to clear them.
    EXPECT_FALSE(ZEPAskCredentials({QStringLiteral("Login"), QString()}, user, password));
    EXPECT_TRUE(user.isEmpty() && password.IsEmpty());
    ASSERT_EQ(scripted.Requests().size(), 2u);
    EXPECT_EQ(scripted.Requests()[0].PresetUser, QStringLiteral("Operator1"));
}

TEST(Credentials, APasswordTakenFromATextWipesThatCopyOnly)
{
    QString typed = QStringLiteral("s3cr\u00e9t");
    // QString shares its buffer between copies, so a wipe in place without detaching would change
    // this one too.
    const QString shared = typed; // another holder of the same text
    TPassword password;
    password.Take(typed);
    EXPECT_TRUE(typed.isEmpty());
    EXPECT_EQ(shared, QStringLiteral("s3cr\u00e9t"));
    EXPECT_EQ(password.Utf8(), QByteArray("s3cr\xc3\xa9t"));
    QString text = QStringLiteral("abc");
    WipeText(text);
    // WipeText keeps the length: three characters become three NULs, while Take leaves an empty
    // string.
    EXPECT_EQ(text, QString(3, QChar(0)));
    password.Clear();
    EXPECT_TRUE(password.IsEmpty());
}
