#pragma once
// Command images drawn as vectors at the size and pixel ratio asked, so they stay sharp on any screen: a rounded
// tile in the command's colour with the initials of its caption.

#include <QColor>
#include <QIcon>
#include <QString>

namespace kivo {

// The same id gives the same colour; the letters come from the caption without its "&" markers.
QIcon CommandIcon(const QString& id, const QString& caption);
// The initials shown: the first letters of up to two words.
QString CommandInitials(const QString& caption);
// A rounded tile in the colour with the letters (up to two) in white.
QIcon TileIcon(const QColor& colour, const QString& letters);

} // namespace kivo
