/*
 * Keeps a backup of a test run's audit trail lines in a file and checks on reading whether it
 * still holds what was written; small helpers for dates, times, well names and path length are
 * here too. Writing ends the content with an HMAC made with the installation key. Reading parses
 * the same layout strictly, recomputes the HMAC and compares. Building and parsing work on bytes
 * alone; the Write and Read functions add the file access.
 */
#include "core/errors/AuditTrail.h"

#include "core/DALInterface.h"
#include "core/GlobalPaths.h"
#include "core/StringUtils.h"
#include "core/SystemUtils.h"
#include "core/errors/HandledException.h"
#include "core/formats/FormatSettings.h"
#include "platform/AtomicFile.h"
#include "platform/PosixIo.h"

#include <QDateTime>
#include <QFileInfo>

#include <sodium.h>

#include <cmath>
#include <numbers>

namespace kivo {

namespace {

const QString kSender = QStringLiteral("AuditTrail");
const QByteArray kTag = QByteArrayLiteral("KIVO-ATB/1");
const QByteArray kNoMac = QByteArrayLiteral("none");
constexpr qint64 kMaxBackupSize = qint64(1) << 30;

void reportBadValue(const QString& what, const QString& text, const QString& method)
{
    ReportHandledError(kSender, QStringLiteral("'%1' is not a valid %2").arg(text, what),
        QStringLiteral("EConvertError"),
        QStringLiteral("The stored %1 '%2' does not exist in the calendar.").arg(what, text), method, false);
}

int intOr(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : fallback;
}

QByteArray macHex(const QByteArray& message, const TInstallationKey& key)
{
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256(
        mac, reinterpret_cast<const unsigned char*>(message.constData()), quint64(message.size()), key.Data());
    char hex[2 * crypto_auth_hmacsha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return QByteArray(hex, 2 * crypto_auth_hmacsha256_BYTES);
}

bool usable(const TInstallationKey* key)
{
    return key && key->IsValid() && sodium_init() >= 0;
}

// Reads the stored content strictly: every number in its one decimal form, so that exactly one content
// belongs to each run and list of lines.
class Reader {
public:
    explicit Reader(const QByteArray& data)
        : m_data(data)
    { }
    qsizetype Pos() const { return m_pos; }
    bool AtEnd() const { return m_pos == m_data.size(); }
    bool Expect(const QByteArray& text)
    {
        if (m_data.mid(m_pos, text.size()) != text)
            return false;
        m_pos += text.size();
        return true;
    }
    // Digits up to the terminator, which is consumed.
    bool Number(char terminator, qint64& value, bool allowNegative)
    {
        bool negative = false;
        if (allowNegative && m_pos < m_data.size() && m_data[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        const qsizetype start = m_pos;
        qint64 v = 0;
        while (m_pos < m_data.size() && m_data[m_pos] >= '0' && m_data[m_pos] <= '9') {
            // At most 12 digits, so v stays below 10^12 and cannot overflow.
            if (m_pos - start >= 12)
                return false;
            v = v * 10 + (m_data[m_pos] - '0');
            ++m_pos;
        }
        const qsizetype digits = m_pos - start;
        // Refuses a missing number and second spellings such as "007" and "-0".
        if (digits == 0 || (digits > 1 && m_data[start] == '0') || (negative && v == 0))
            return false;
        if (m_pos >= m_data.size() || m_data[m_pos] != terminator)
            return false;
        ++m_pos;
        value = negative ? -v : v;
        return true;
    }
    bool Bytes(qint64 count, QByteArray& out)
    {
        // Compared with what is left rather than added to m_pos, so a huge count cannot overflow.
        if (count < 0 || count > m_data.size() - m_pos)
            return false;
        out = m_data.mid(m_pos, qsizetype(count));
        m_pos += qsizetype(count);
        return true;
    }

private:
    // A reference, not a copy: the byte array must outlive the reader.
    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

QString backupFolderFile(qint32 testRunNo, bool create)
{
    IDALInterface* dal = GetDALInterface();
    if (!dal)
        return QString();
    QString folder = dal->GetDirPath(QStringLiteral("FDABackup"));
    if (folder.isEmpty())
        return QString();
    // Writing creates the folder; reading only looks for it and does not create one.
    if (create ? !ForceDirectory(folder) : !QFileInfo(NativePath(folder)).isDir())
        return QString();
    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('\\');
    return NativePath(folder + AuditTrailBackupFileName(testRunNo));
}

} // namespace

void AppendUserComment(QString& text, const QString& userName, const QString& message)
{
    // The clock is read once, so date and time belong together even at midnight. Every comment
    // starts with a line break, also the first in an empty text.
    const QDateTime now = QDateTime::currentDateTime();
    const TFormatSettings f = GetFormatSettings();
    text += QStringLiteral("\r\n") + now.toString(f.LongDateFormat) + QStringLiteral(" - ")
        + now.toString(f.LongTimeFormat);
    if (!userName.isEmpty())
        text += QStringLiteral(", User '") + userName + QLatin1Char('\'');
    text += QStringLiteral(": ") + message;
}

// Takes year, month and day from fixed places and rewrites the text in the short date format of
// the settings. A part that is no number falls back: "2024-xx-05" becomes 5 January 2024.
// "2023-02-30" is reported and yields a null date with the text unchanged; a text under 10
// characters does so without a report.
QDate IsoDateTextToDate(QString& text)
{
    if (text.size() < 10)
        return QDate();
    const int year = intOr(text.mid(0, 4), 1900);
    const int month = intOr(text.mid(5, 2), 1);
    const int day = intOr(text.mid(8, 2), 1);
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day)) {
        reportBadValue(QStringLiteral("date"), text, QStringLiteral("IsoDateTextToDate"));
        return QDate();
    }
    const QDate date(year, month, day);
    text = date.toString(GetFormatSettings().ShortDateFormat);
    return date;
}

QTime TimeTextToTime(QString& text)
{
    if (text.size() <= 7)
        return QTime();
    const int hours = intOr(text.mid(0, 2), 0);
    const int minutes = intOr(text.mid(3, 2), 0);
    const int seconds = intOr(text.mid(6, 2), 0);
    if (!QTime::isValid(hours, minutes, seconds)) {
        reportBadValue(QStringLiteral("time"), text, QStringLiteral("TimeTextToTime"));
        return QTime();
    }
    const QTime time(hours, minutes, seconds);
    // Through a date and time, so that a time-zone mark in the format is written too.
    text = QDateTime(QDate::currentDate(), time).toString(GetFormatSettings().LongTimeFormat);
    return time;
}

QString MakeWellName(int row, int column)
{
    const QString number = QString::number(column);
    // Columns 0 to 9 get a leading zero: 5 gives "05", 12 stays "12".
    return RowIndexToLetter(row) + (column >= 0 && column < 10 ? QStringLiteral("0") + number : number);
}

bool StringListContains(const QString& text, const QStringList& list)
{
    return list.contains(text, Qt::CaseSensitive);
}

// The height is the volume over the well's base area, square or round, and the factor scales it to
// 10: width 5 and volume 125 in a square well give height 5 and factor 2. Unusable input gives
// factor 1 with height 0.
double PathLengthFactor(bool squareWell, double& height, double width, double volume)
{
    height = 0;
    // NaN fails every comparison, so width < 1 alone would let it through.
    if (std::isnan(width) || std::isnan(volume) || width < 1)
        return 1;
    height = squareWell ? volume / (width * width) : volume / (std::numbers::pi * (width / 2) * (width / 2));
    if (height == 0)
        return 1;
    return 10 / height;
}

QString AuditTrailBackupFileName(qint32 testRunNo)
{
    return QStringLiteral("RODI") + QString::number(testRunNo) + QStringLiteral(".asb");
}

// Run 7 with the line "abc" gives the tag, "RUN 7", "N 1", "3:abc" and the MAC line. The size
// counts UTF-8 bytes, not characters, and lets a line hold line breaks of its own.
QByteArray AuditTrailBackupContent(const QStringList& lines, qint32 testRunNo, const TInstallationKey* key)
{
    QByteArray content
        = kTag + "\nRUN " + QByteArray::number(testRunNo) + "\nN " + QByteArray::number(lines.size()) + '\n';
    for (const QString& line : lines) {
        const QByteArray bytes = line.toUtf8();
        content += QByteArray::number(bytes.size()) + ':' + bytes + '\n';
    }
    // macHex runs before the append, so the MAC covers everything before this line; the parser
    // cuts its part at the same place.
    content += "MAC " + (usable(key) ? macHex(content, *key) : kNoMac) + '\n';
    return content;
}

// The lines are handed over as soon as the layout is right, so the caller gets them also with
// abChanged for another run or a wrong MAC. They are appended; what the list held stays.
TAuditTrailBackupState ParseAuditTrailBackup(
    const QByteArray& content, qint32 testRunNo, const TInstallationKey* key, QStringList* lines)
{
    Reader r(content);
    qint64 run = 0;
    qint64 count = 0;
    // A line takes at least three bytes ("0:" and the line break), so a count above the content
    // size is refused before the loop.
    if (!r.Expect(kTag + "\nRUN ") || !r.Number('\n', run, true) || !r.Expect("N ") || !r.Number('\n', count, false)
        || count > content.size())
        return abChanged;
    QStringList read;
    for (qint64 i = 0; i < count; ++i) {
        qint64 size = 0;
        QByteArray bytes;
        if (!r.Number(':', size, false) || !r.Bytes(size, bytes) || !r.Expect("\n"))
            return abChanged;
        read.append(QString::fromUtf8(bytes));
    }
    const QByteArray signedPart = content.left(r.Pos());
    QByteArray mac;
    // All but the last byte is taken as the MAC; if nothing follows "MAC ", the count is -1 and
    // Bytes refuses it.
    if (!r.Expect("MAC ") || !r.Bytes(content.size() - r.Pos() - 1, mac) || !r.Expect("\n") || !r.AtEnd())
        return abChanged;
    // Demands 64 lower-case hex digits, as macHex writes them, which also gives sodium_memcmp
    // below two texts of equal length.
    if (mac != kNoMac && (mac.size() != 2 * crypto_auth_hmacsha256_BYTES || mac.toLower() != mac))
        return abChanged;
    if (lines)
        lines->append(read);
    if (run != testRunNo)
        return abChanged;
    if (mac == kNoMac || !usable(key))
        return abCannotVerify;
    const QByteArray expected = macHex(signedPart, *key);
    return sodium_memcmp(expected.constData(), mac.constData(), size_t(expected.size())) == 0 ? abIntact : abChanged;
}

TAuditTrailBackupWrite WriteAuditTrailBackup(const QStringList& lines, qint32 testRunNo)
{
    const QString native = backupFolderFile(testRunNo, true);
    if (native.isEmpty())
        return abwNotWritten;
    const TInstallationKey key = TInstallationKey::Load();
    // An invalid key does not stop the write: the MAC line then says "none".
    if (!WriteFileAtomically(native, AuditTrailBackupContent(lines, testRunNo, &key)))
        return abwNotWritten;
    return key.IsValid() ? abwProtected : abwUnprotected;
}

TAuditTrailBackupState ReadAuditTrailBackup(qint32 testRunNo, QStringList* lines)
{
    if (!lines)
        return abMissing;
    const QString native = backupFolderFile(testRunNo, false);
    if (native.isEmpty() || !QFileInfo(native).isFile())
        return abMissing;
    QByteArray content;
    // Checked before reading, so that a file over 1 GiB is not loaded; it counts as changed, not
    // as missing.
    if (QFileInfo(native).size() > kMaxBackupSize)
        return abChanged;
    if (!io::readFile(native, &content))
        return abMissing;
    const TInstallationKey key = TInstallationKey::Load();
    return ParseAuditTrailBackup(content, testRunNo, &key, lines);
}

} // namespace kivo
