/*
 * Exercises the audit trail helpers: the stamped comment line, date and time texts, well names,
 * list search, the path length correction and the backup format with its MAC. The text tests pin
 * the format settings first, as the expected strings depend on them. The backup tests load keys
 * from files in a temporary directory, build content with AuditTrailBackupContent and hand it to
 * ParseAuditTrailBackup, which needs the same run number and key to call it intact. Damaged
 * content comes back either as changed or as impossible to verify.
 */
#include "core/errors/AuditTrail.h"
#include "tests/support/NumericExpect.h"
#include "tests/support/ScopedFormatSettings.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

using namespace kivo;

namespace {

// Fixed formats, so that the texts do not depend on the machine's locale.
void fixedFormats(TFormatSettings& f)
{
    f.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    f.LongDateFormat = QStringLiteral("d MMMM yyyy");
    // The dots between the time fields are what the stamp pattern and the expected time texts
    // below look for.
    f.LongTimeFormat = QStringLiteral("HH.mm.ss");
}

// Writes a key file of a header line and a line of hex digits, limits it to its owner (0600)
// before loading, and returns the loaded key. The callers pass 64 digits, which is 32 bytes.
TInstallationKey keyFile(const test::TempDir& dir, const char* name, const QByteArray& hex)
{
    const QString path = dir.WriteFile(QLatin1String(name), "kivo-hmac-sha256/1\n" + hex + "\n");
    ::chmod(QFile::encodeName(path).constData(), 0600);
    return TInstallationKey::LoadFile(path);
}

} // namespace

TEST(AuditTrailTest, UserCommentLine)
{
    test::ScopedFormatSettings formats(fixedFormats);
    const QRegularExpression stamp(QStringLiteral("^\\d{1,2} \\w+ \\d{4} - \\d\\d\\.\\d\\d\\.\\d\\d"));
    struct Case {
        const char* user;
        const char* suffix;
    };
    for (const Case& c : {Case {"Operator1", ", User 'Operator1': Result accepted"}, Case {"", ": Result accepted"}}) {
        QString text = QStringLiteral("Created");
        AppendUserComment(text, QLatin1String(c.user), QStringLiteral("Result accepted"));
        // Fatal on failure because mid(9) below relies on it: seven characters of Created plus CR
        // and LF.
        ASSERT_TRUE(text.startsWith(QLatin1String("Created\r\n"))) << text.toStdString();
        const QString line = text.mid(9);
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QLatin1String(c.suffix))) << line.toStdString();
    }
}

TEST(AuditTrailTest, DateAndTimeTexts)
{
    test::ScopedFormatSettings formats(fixedFormats);
    test::ScopedRecordingErrors errors;
    struct DateCase {
        const char* text;
        QDate date; // invalid: the text stays
        const char* after;
        bool reported;
    };
    // Letters in place of a field stand for its default, 1900 for the year and 1 for month or day.
    // A text too short for the pattern, such as 2024-3-5, is left alone without a report; one of
    // the right shape with an impossible date, such as 29 February 2023, is left alone and
    // reported.
    const DateCase dates[] = {
        {"2024-03-05", QDate(2024, 3, 5), "05.03.2024", false},
        {"2024-03-05T14:02", QDate(2024, 3, 5), "05.03.2024", false},
        {"yyyy-03-05", QDate(1900, 3, 5), "05.03.1900", false},
        {"2024-mm-dd", QDate(2024, 1, 1), "01.01.2024", false},
        {"2024-3-5", QDate(), "2024-3-5", false},
        {"", QDate(), "", false},
        {"2024-13-01", QDate(), "2024-13-01", true},
        {"2024-02-32", QDate(), "2024-02-32", true},
        {"2023-02-29", QDate(), "2023-02-29", true},
        {"0000-01-01", QDate(), "0000-01-01", true},
    };
    for (const DateCase& c : dates) {
        SCOPED_TRACE(c.text);
        errors.Clear();
        QString text = QLatin1String(c.text);
        EXPECT_EQ(IsoDateTextToDate(text), c.date);
        EXPECT_EQ(text, QLatin1String(c.after));
        ASSERT_EQ(errors.Count(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_EQ(errors.Last().MethodName, QStringLiteral("IsoDateTextToDate"));
        }
    }

    struct TimeCase {
        const char* text;
        QTime time;
        const char* after;
        bool reported;
    };
    // The same split as for dates: 14:02:3 is too short and stays silent, while 12:00:-1 has the
    // full eight characters and is reported. A fraction of a second is cut off.
    const TimeCase times[] = {
        {"14:02:31", QTime(14, 2, 31), "14.02.31", false},
        {"09:05:00.5", QTime(9, 5, 0), "09.05.00", false},
        {"hh:mm:ss", QTime(0, 0, 0), "00.00.00", false},
        {"14:02:3", QTime(), "14:02:3", false},
        {"24:00:00", QTime(), "24:00:00", true},
        {"12:60:00", QTime(), "12:60:00", true},
        {"12:00:-1", QTime(), "12:00:-1", true},
    };
    for (const TimeCase& c : times) {
        SCOPED_TRACE(c.text);
        errors.Clear();
        QString text = QLatin1String(c.text);
        EXPECT_EQ(TimeTextToTime(text), c.time);
        EXPECT_EQ(text, QLatin1String(c.after));
        EXPECT_EQ(errors.Count(), c.reported ? 1 : 0);
    }
}

TEST(AuditTrailTest, WellNamesListSearchAndPathLength)
{
    struct WellCase {
        int row, column;
        const char* name;
    };
    // The first 26 rows have capital letters and the next ones small letters, so 27 is a and 32 is
    // f (32 - 26 = 6). Columns are padded to two digits, and 100 simply takes three.
    for (const WellCase& c : {WellCase {1, 1, "A01"}, WellCase {8, 12, "H12"}, WellCase {27, 5, "a05"},
             WellCase {1, 100, "A100"}, WellCase {32, 48, "f48"}})
        EXPECT_EQ(MakeWellName(c.row, c.column), QLatin1String(c.name)) << c.row << "," << c.column;

    const QStringList list {QStringLiteral("Blank"), QStringLiteral("Std 1")};
    EXPECT_TRUE(StringListContains(QStringLiteral("Std 1"), list));
    EXPECT_FALSE(StringListContains(QStringLiteral("std 1"), list));
    EXPECT_FALSE(StringListContains(QStringLiteral("Std"), list));

    const double nan = test::NaN;
    struct PathCase {
        bool square;
        double width, volume;
        double height, factor;
    };
    // Height is volume over the well's area, and the factor is 10 over height. For the round well
    // of width 6.5 the area is pi * 3.25^2 = 33.18, so 200 / 33.18 = 6.027 and 10 / 6.027 = 1.659.
    // Input that gives no usable height yields height 0 and the neutral factor 1.
    const PathCase cases[] = {
        {false, 6.5, 200, 6.02717, 1.65915},
        {true, 10, 100, 1, 10},
        {true, nan, 100, 0, 1},
        {false, 6.5, nan, 0, 1},
        {false, 0.5, 200, 0, 1},
        {true, 10, 0, 0, 1},
    };
    for (const PathCase& c : cases) {
        // Starts at a value no row expects, so a call that left height unwritten would fail.
        double height = -1;
        EXPECT_NEAR(PathLengthFactor(c.square, height, c.width, c.volume), c.factor, 1e-4)
            << c.width << "/" << c.volume;
        EXPECT_NEAR(height, c.height, 1e-4);
    }
}

TEST(AuditTrailTest, BackupContentRoundTripsEveryLine)
{
    test::TempDir dir;
    const TInstallationKey key = keyFile(dir, "a.key", QByteArray(64, 'a'));
    ASSERT_TRUE(key.IsValid());
    // Texts that would upset a format split at separators or line ends: CR LF inside a line, an
    // empty line, a line that reads like the MAC trailer, characters of several bytes. The length
    // in front of each text keeps them apart.
    const QStringList lines {QStringLiteral("Created\r\n05.03.2024 - 14.02.31, User 'Operator1': Checked"),
        QStringLiteral(""), QStringLiteral("with #+*#+* the old separator"), QStringLiteral("MAC none"),
        QString::fromUtf8("Gr\u00fc\u00dfe \u2013 3:4\n")};
    for (const QStringList& written : {lines, QStringList()}) {
        const QByteArray content = AuditTrailBackupContent(written, 7, &key);
        // The entry put in beforehand shows that the parser appends to the list instead of
        // replacing it.
        QStringList read {QStringLiteral("kept")};
        EXPECT_EQ(ParseAuditTrailBackup(content, 7, &key, &read), abIntact);
        EXPECT_EQ(read, QStringList {QStringLiteral("kept")} + written);
    }
    EXPECT_TRUE(AuditTrailBackupContent({QStringLiteral("AB"), QStringLiteral("C")}, 7, &key)
                    .startsWith("KIVO-ATB/1\nRUN 7\nN 2\n2:AB\n1:C\nMAC "));
}

TEST(AuditTrailTest, BackupChangesAreDetected)
{
    test::TempDir dir;
    const TInstallationKey key = keyFile(dir, "a.key", QByteArray(64, 'a'));
    const TInstallationKey otherKey = keyFile(dir, "b.key", QByteArray(64, 'b'));
    const QByteArray content = AuditTrailBackupContent({QStringLiteral("first"), QStringLiteral("second")}, 7, &key);
    // Damages a copy of the content. Without the check for from, the row that edits RUN 7 and asks
    // for run 8 would still give abChanged if nothing had been replaced.
    auto replaced = [&](const char* from, const char* to) {
        QByteArray c = content;
        EXPECT_TRUE(c.contains(from));
        return c.replace(from, to);
    };
    QByteArray macFlipped = content;
    // The last byte is the line end, so the one before it is the final character of the MAC. It
    // becomes 1 if it was 0 and 0 otherwise, so it is sure to change.
    macFlipped[macFlipped.size() - 2] = macFlipped[macFlipped.size() - 2] == '0' ? '1' : '0';

    struct Case {
        const char* name;
        QByteArray content;
        qint32 run;
        const TInstallationKey* key;
        TAuditTrailBackupState state;
    };
    // abCannotVerify is the result where there is nothing to compare, either MAC none or no key;
    // the other damaged rows give abChanged. Two rows are consistent in themselves, so that only
    // the MAC gives them away: the removed line also lowers N to 1, and the edited run number is
    // asked for as 8.
    const Case cases[] = {
        {"as written", content, 7, &key, abIntact},
        {"a changed character", replaced("5:first", "5:firsT"), 7, &key, abChanged},
        {"reordered lines", replaced("5:first\n6:second\n", "6:second\n5:first\n"), 7, &key, abChanged},
        {"a line removed", replaced("N 2\n5:first\n", "N 1\n"), 7, &key, abChanged},
        {"another run's file", content, 8, &key, abChanged},
        {"run number edited", replaced("RUN 7", "RUN 8"), 8, &key, abChanged},
        {"another installation's key", content, 7, &otherKey, abChanged},
        {"MAC changed", macFlipped, 7, &key, abChanged},
        {"MAC stripped", content.left(content.indexOf("MAC ")) + "MAC none\n", 7, &key, abCannotVerify},
        {"no key to check with", content, 7, nullptr, abCannotVerify},
        {"length beyond the end", replaced("6:second", "9:second"), 7, &key, abChanged},
        {"leading zero", replaced("5:first", "05:first"), 7, &key, abChanged},
        {"trailing bytes", content + "x", 7, &key, abChanged},
        {"truncated", content.left(content.size() - 1), 7, &key, abChanged},
        {"old-style content", "198#+*#+*131#+*#+*AB#+*#+*67#+*#+*C", 7, &key, abChanged},
        {"empty", "", 7, &key, abChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList read;
        EXPECT_EQ(ParseAuditTrailBackup(c.content, c.run, c.key, &read), c.state);
    }

    // Without a key a backup says it is unprotected, and reads as unverifiable even once a key exists.
    const QByteArray plain = AuditTrailBackupContent({QStringLiteral("first")}, 7, nullptr);
    EXPECT_TRUE(plain.endsWith("\nMAC none\n"));
    QStringList read;
    EXPECT_EQ(ParseAuditTrailBackup(plain, 7, &key, &read), abCannotVerify);
    // The lines are delivered even so, and only the returned state tells them from verified ones.
    EXPECT_EQ(read, QStringList {QStringLiteral("first")});
}
