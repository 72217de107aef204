#pragma once
// Texts and files of a curve chart below the widget line: the tip over a hovered curve and the mark text of its
// points, and writing a rendered chart picture as a BMP file.

#include "core/formats/NumberFormats.h"

#include <QImage>
#include <QString>

namespace kivo {

// The tip over the hovered curve: its title for a line without points, nothing while the tip format is vNone,
// else the mark text under the tip prefix (a carriage return between them).
QString CurveTipText(bool lineWithoutPoints, const QString& title, const TNumberFormatRec& yFormat,
    const QString& prefix, const QString& markText);
// The mark text of a point: "Y: <y>" for value tips, else "X: <x>; Y: <y>", in the controller's formats.
QString CurvePointMarkText(
    double x, double y, const TNumberFormatRec& xFormat, const TNumberFormatRec& yFormat, bool valueOnly);
// The picture as a BMP file at the program path fileName, replaced atomically. False with the reason in error.
bool SaveChartPicture(const QImage& picture, const QString& fileName, QString& error);

} // namespace kivo
