/*
 * Decides whether a text can serve as a file or folder name, and words the reason when it cannot.
 * FileNameRefusal runs its checks in a fixed order and answers the first failure; an empty answer
 * means that the name passed. The checks for hidden characters and path parts hand the UTF-8 form
 * with its byte count to the reader library. ReportedName makes hidden characters visible for
 * messages.
 */
#include "core/NameRules.h"

#include "platform/AtomicFile.h"
#include "platform/PathMap.h"
#include "readerlibs/kivo_readerlib.h"

namespace kivo {

bool IsHiddenNameCharacter(char32_t c)
{
    return KrlHiddenCodePoint(c) != 0;
}

bool IsShownName(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    return KrlNameTextSafe(utf8.constData(), size_t(utf8.size())) != 0;
}

bool IsDeviceFileName(const QString& name)
{
    // Only the part before the first dot counts: "nul.tar.gz" gives "NUL", and "com1 .txt" gives
    // "COM1" after trimming.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* d : devices)
        if (stem == QLatin1String(d))
            return true;
    // COM0 fails the digit test and COM10 the length test, so neither counts as a device.
    return stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))
        && stem.at(3) >= QLatin1Char('1') && stem.at(3) <= QLatin1Char('9');
}

QString FileNameRefusal(const QString& name, const QString& extension)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("The name is empty.");
    const QByteArray utf8 = name.toUtf8();
    if (!KrlNameTextSafe(utf8.constData(), size_t(utf8.size())))
        return QStringLiteral("The name holds a control character, a text direction control or an invisible "
                              "character: %1")
            .arg(ReportedName(name));
    if (!KrlPathPartSafe(utf8.constData(), size_t(utf8.size())))
        return QStringLiteral("The name must not be \".\" or \"..\" nor hold \"/\" or \"\\\".");
    if (HasForbiddenNameCharacter(name))
        return QStringLiteral("The name must not hold any of < > : \" | ? *.");
    if (IsDeviceFileName(name))
        return QStringLiteral("%1 is a name the system keeps for a device.").arg(name);
    // Counted in UTF-8 bytes, not characters: "ä" with the extension "txt" takes 2 + 1 + 3 = 6.
    const qsizetype bytes = utf8.size() + (extension.isEmpty() ? 0 : 1 + extension.toUtf8().size());
    if (bytes > MaxAtomicFileNameBytes)
        return QStringLiteral("The name is too long for a file name (%1 bytes; at most %2 are possible).")
            .arg(bytes)
            .arg(MaxAtomicFileNameBytes - (extension.isEmpty() ? 0 : 1 + extension.toUtf8().size()));
    return {};
}

QString ReportedName(const QString& name)
{
    QString shown;
    // Going through UCS-4 keeps a character outside the 16-bit range whole instead of testing its
    // two surrogates.
    for (const char32_t c : name.toUcs4())
        shown += IsHiddenNameCharacter(c) ? QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper()
                                          : QString::fromUcs4(&c, 1);
    return shown;
}

} // namespace kivo
