#pragma once
// The pictures of the start and about windows: SVG drawn at the screen's pixel ratio, with the windows' texts
// drawn into them at the places of their (never shown) labels.

#include <QPixmap>
#include <QString>

#include <vector>

class QLabel;
class QWidget;

namespace kivo {

// The SVG resource at its own size, for the widget's pixel ratio.
QPixmap RenderStartPicture(const QString& resource, const QWidget* widget);
// Draws each label's text, in its font and colour, at the label's place.
void DrawLabelTexts(QPixmap& picture, const std::vector<const QLabel*>& labels);

} // namespace kivo
