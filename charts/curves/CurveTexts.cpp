/*
 * Builds the texts for a hovered curve and its points and writes a chart picture to disk. Values
 * go through FormatValue with the caller's formats; the picture is encoded in memory first and
 * then handed to the atomic file writer.
 */
#include "charts/curves/CurveTexts.h"

#include "charts/AxisScale.h"
#include "core/GlobalPaths.h"
#include "platform/AtomicFile.h"

#include <QBuffer>

namespace kivo {

QString CurveTipText(bool lineWithoutPoints, const QString& title, const TNumberFormatRec& yFormat,
    const QString& prefix, const QString& markText)
{
    if (lineWithoutPoints)
        return title;
    if (yFormat.ValueClass == vNone)
        return QString();
    if (prefix.trimmed().isEmpty())
        return markText;
    return prefix + QLatin1Char('\r') + markText;
}

QString CurvePointMarkText(
    double x, double y, const TNumberFormatRec& xFormat, const TNumberFormatRec& yFormat, bool valueOnly)
{
    const QString yText = FormatValue(y, yFormat, true, ChartProcessType);
    if (valueOnly)
        return QStringLiteral("Y: ") + yText;
    return QStringLiteral("X: ") + FormatValue(x, xFormat, true, ChartProcessType) + QStringLiteral("; Y: ") + yText;
}

bool SaveChartPicture(const QImage& picture, const QString& fileName, QString& error)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // Encoding finishes in memory before the path is resolved, so a picture that cannot be encoded
    // leaves the file at fileName untouched.
    if (!picture.save(&buffer, "BMP")) {
        error = QStringLiteral("The picture could not be encoded.");
        return false;
    }
    const QString path = NativePath(fileName, &error);
    return !path.isEmpty() && WriteFileAtomically(path, data, &error);
}

} // namespace kivo
