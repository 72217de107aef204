#include "core/SystemUtils.h"

#include "KivoVersion.h"
#include "core/GlobalPaths.h"
#include "core/errors/HandledException.h"
#include "platform/InstallationRoot.h"
#include "platform/PosixIo.h"
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <fcntl.h>

namespace kivo {

namespace {

QString specialFolderCreated(TSpecialFolderId id)
{
    const QString folder = GetSpecialFolderPath(id);
    if (!folder.isEmpty())
        ForceDirectory(folder);
    return folder;
}

constexpr qint64 kDpiOffset = 38;

} // namespace

QString GetSpecialFolderPath(TSpecialFolderId folder)
{
    switch (folder) {
    case sfLocalAppData:
        return InstallationRoot().specialFolder(TSpecialFolder::LocalAppData);
    case sfCommonAppData:
        return InstallationRoot().specialFolder(TSpecialFolder::CommonAppData);
    case sfMyDocuments:
        return InstallationRoot().specialFolder(TSpecialFolder::Documents);
    }
    return QString();
}

QString GetLocalAppDataPath()
{
    return specialFolderCreated(sfLocalAppData);
}

QString GetCommonAppDataPath()
{
    return specialFolderCreated(sfCommonAppData);
}

QString GetMyDocumentsPath()
{
    return specialFolderCreated(sfMyDocuments);
}

bool ForceDirectory(const QString& folder)
{
    const QString native = NativePath(folder);
    return !native.isEmpty() && QDir().mkpath(native);
}

bool DeleteFileSilently(const QString& path)
{
    QString error;
    const QString native
        = path.trimmed().isEmpty() ? QString() : NativePath(path, &error, false, PathScope::Installation);
    if (native.isEmpty()) {
        ReportHandledError(QString(), error.isEmpty() ? QStringLiteral("Refused to delete: no path given") : error,
            QStringLiteral("EHandledException"), QString(), QStringLiteral("DeleteFileSilently"), false);
        return false;
    }
    if (!RemoveBelow(native, InstallationRoot().path(), DataRootsForDeletion(), &error)) {
        ReportHandledError(QString(), error, QStringLiteral("EHandledException"), QString(),
            QStringLiteral("DeleteFileSilently"), false);
        return false;
    }
    return true;
}

int GetBitmapFileDPI(const QString& fileName, bool* ok)
{
    if (ok)
        *ok = false;
    const QString native = NativePath(fileName);
    io::File f;
    char field[4];
    if (native.isEmpty() || !f.open(native, O_RDONLY) || !f.readAt(kDpiOffset, field, 4)) {
        ReportHandledError(QString(), QStringLiteral("Cannot read the resolution of the bitmap file %1").arg(fileName),
            QStringLiteral("EFOpenError"), QString(), QStringLiteral("GetBitmapFileDPI"), false);
        return 96;
    }
    if (ok)
        *ok = true;
    const qint32 pixelsPerMetre = qFromLittleEndian<qint32>(field);
    if (pixelsPerMetre <= 0)
        return 96;
    return int(std::nearbyint(pixelsPerMetre / 100.0 * 2.54));
}

bool SetBitmapFileDPI(const QString& fileName, int dpi)
{
    const QString native = NativePath(fileName);
    io::File f;
    if (native.isEmpty() || !f.open(native, O_RDWR))
        return false;
    // Writing at offset 38 of anything but a BMP would damage it.
    qint64 size = 0;
    char magic[2];
    if (!f.size(&size) || size < 54 || !f.readAt(0, magic, 2) || magic[0] != 'B' || magic[1] != 'M')
        return false;
    const double value = std::nearbyint(dpi * 100.0 / 2.54);
    if (!(value >= 0 && value <= 2147483647.0))
        return false;
    char field[4];
    qToLittleEndian<qint32>(qint32(value), field);
    return f.writeAt(kDpiOffset, field, 4) && f.close();
}

int GetWindowsVersion()
{
    return 8;
}

bool IsPreliminaryBuild(const QString& describe, const QString& version)
{
    return describe != version && describe != QLatin1Char('v') + version;
}

bool GetVersionText(const QString& fileName, QString& text, bool& preliminary, bool withBuild)
{
    bool own = fileName.isEmpty();
    if (!own) {
        const QString native = NativePath(fileName);
        const QString self = QCoreApplication::applicationFilePath();
        own = (!native.isEmpty() && !self.isEmpty() && QFileInfo(native) == QFileInfo(self))
            || QFileInfo(QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/')))
                    .completeBaseName()
                    .compare(QLatin1String("kivo"), Qt::CaseInsensitive)
                == 0;
    }
    if (!own)
        return false;
    const QString describe = QString::fromLatin1(KIVO_GIT_DESCRIBE);
    QString t = QString::fromLatin1(KIVO_VERSION);
    if (withBuild)
        t += QStringLiteral("\r\t\t         Build: \t") + describe;
    text = t.trimmed();
    preliminary = IsPreliminaryBuild(describe, QString::fromLatin1(KIVO_VERSION));
    return !text.isEmpty();
}

double RoundToNiceValue(bool roundUp, double x)
{
    if (x == 2147483647.0)
        return x;
    if (x == 0 || !std::isfinite(x))
        return x;
    const double ax = std::fabs(x);
    // The program's general format shows such values with an exponent; they stay as they are.
    if (ax >= 1e15 || ax < 1e-5)
        return x;
    // The 15 significant digits and the decimal exponent, both from one text: a logarithm can land just beside
    // a power of ten.
    const QString text = QString::number(ax, 'e', 14);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    const QString mantissa = text.left(e).remove(QLatin1Char('.'));
    const int e10 = text.mid(e + 1).toInt();
    int m = mantissa.left(2).toInt();
    const QString rest = mantissa.mid(2);
    const bool restIsZero = rest.count(QLatin1Char('0')) == rest.size();
    const bool needsRounding = (mantissa.at(1) != QLatin1Char('0') && m != 15 && m != 25) || !restIsZero;
    if (needsRounding) {
        const bool magnitudeUp = (roundUp && x > 0) || (!roundUp && x < 0);
        if (magnitudeUp)
            m = m < 15 ? 15 : m < 20 ? 20 : m < 25 ? 25 : (m / 10) * 10 + 10;
        else
            m = m < 15 ? 10 : m < 20 ? 15 : m < 25 ? 20 : m < 30 ? 25 : (m / 10) * 10;
    }
    // Dividing by an exact power of ten keeps 0.015 from becoming 0.015000000000000001.
    const double result = e10 >= 1 ? m * std::pow(10.0, e10 - 1) : m / std::pow(10.0, 1 - e10);
    return x < 0 ? -result : result;
}

} // namespace kivo
