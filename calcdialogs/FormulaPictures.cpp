/*
 * Draws fit and calculation formulas as images from a small text markup. A request is turned into
 * a table index, and the picture is rendered at first use and kept by the provider for later
 * requests. Rendering parses each markup line into a tree, measures the tree at shrinking font
 * sizes until it fits its area, then draws it. Measuring and drawing walk the same tree with the
 * same offsets, so a change to one must be made in the other. Without a GUI application, or for an
 * index outside the tables, the caller's image is left untouched.
 */
#include "calcdialogs/FormulaPictures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace kivo {

namespace {

// Markup: ^{..} superscript, _{..} subscript, \f{numerator}{denominator} a fraction, a line break between lines.
const char* const FitMarkup[FitPictureCount] = {
    "y = m x + b",
    "y = m log x + b",
    "y = e^{k x} · b",
    "log y = m log x + b\ny = e^{(m log x + b) · ln 10}",
    "y = Bottom + \\f{Top − Bottom}{1 + (IP / x)^{Slope}}",
    "y = Bottom · (Top / Bottom)^{\\f{1}{1 + (IP / x)^{Slope}}}",
    "log y = m x + b",
    "log y = m log x + b",
    "y = b + c_{1} x + c_{2} x^{2}",
    "y = b + c_{1} log x + c_{2} (log x)^{2}",
    "log y = b + c_{1} x + c_{2} x^{2}",
    "log y = b + c_{1} log x + c_{2} (log x)^{2}",
    "y = b + c_{1} x + c_{2} x^{2} + c_{3} x^{3}",
    "y = b + c_{1} log x + c_{2} (log x)^{2} + c_{3} (log x)^{3}",
    "log y = b + c_{1} x + c_{2} x^{2} + c_{3} x^{3}",
    "log y = b + c_{1} log x + c_{2} (log x)^{2} + c_{3} (log x)^{3}",
    "y = \\f{m x}{b + x}",
    "y = \\f{m log x}{b + log x}",
    "log y = \\f{m x}{b + x}",
    "log y = \\f{m log x}{b + log x}",
    "y = Bottom + \\f{Top − Bottom}{1 + (IC50 / x)^{Slope}}",
    "y = Bottom · (Top / Bottom)^{\\f{1}{1 + (IC50 / x)^{Slope}}}",
    "y = Bottom + \\f{Top − Bottom}{1 + (EC50 / x)^{Slope}}",
    "y = Bottom · (Top / Bottom)^{\\f{1}{1 + (EC50 / x)^{Slope}}}",
    "y = \\f{Vmax · x}{Km + x}",
};

// Shares its index with FormulaDescMarkup, so a new or moved row must change in both tables.
const char* const FormulaMarkup[FormulaPictureCount] = {
    "Z' = 1 − \\f{3 σ_{1} + 3 σ_{2}}{abs(μ_{1} − μ_{2})}",
    "S/B = \\f{μ_{signal}}{μ_{background}}",
    "S/N = \\f{abs(μ_{signal} − μ_{background})}{sqrt(σ_{signal}^{2} + σ_{background}^{2})}",
    "V% = \\f{Signal − μ_{0%}}{μ_{100%} − μ_{0%}} × 100",
    "DeltaF = \\f{Ratio Signal − Ratio neg}{Ratio neg} × 100",
};

// Row i explains the symbols of FormulaMarkup[i]; a line break starts a new line in the picture.
const char* const FormulaDescMarkup[FormulaPictureCount] = {
    "μ_{1} and σ_{1}: average and standard deviation of data 1\nμ_{2} and σ_{2}: average and standard deviation of "
    "data 2",
    "μ_{signal}: average of signal\nμ_{background}: average of blank",
    "μ_{signal} and σ_{signal}: average and standard deviation of signal\nμ_{background} and σ_{background}: average "
    "and standard deviation of background (blank)",
    "μ_{0%}: average of the 0 % reference\nμ_{100%}: average of the 100% reference",
    "Ratio Signal: (665nm / 620nm) of the signal\nRatio neg: (665nm / 620nm) of the selected negative control",
};

// left, top, right, bottom (right and bottom exclusive): large list, then small list.
constexpr int CutRects[FitPictureCount][2][4] = {
    {{126, 38, 226, 61}, {88, 16, 154, 31}},
    {{113, 39, 234, 60}, {81, 17, 169, 32}},
    {{127, 36, 217, 61}, {90, 14, 152, 32}},
    {{87, 14, 258, 83}, {68, 3, 191, 49}},
    {{56, 15, 289, 80}, {42, 2, 209, 48}},
    {{40, 16, 307, 77}, {29, 2, 221, 46}},
    {{114, 38, 230, 60}, {79, 18, 164, 33}},
    {{99, 38, 246, 60}, {77, 18, 184, 33}},
    {{96, 36, 249, 59}, {78, 15, 187, 30}},
    {{62, 36, 283, 60}, {52, 16, 213, 31}},
    {{83, 38, 260, 61}, {67, 16, 196, 31}},
    {{48, 36, 295, 59}, {44, 16, 225, 31}},
    {{67, 36, 277, 60}, {54, 16, 205, 31}},
    {{13, 38, 332, 61}, {12, 16, 245, 31}},
    {{54, 37, 289, 61}, {44, 16, 216, 31}},
    {{2, 38, 344, 61}, {1, 15, 254, 30}},
    {{132, 28, 215, 67}, {90, 11, 148, 39}},
    {{119, 25, 227, 72}, {93, 10, 171, 43}},
    {{119, 28, 224, 68}, {87, 10, 162, 37}},
    {{108, 26, 234, 73}, {84, 10, 177, 43}},
    {{52, 18, 296, 81}, {39, 2, 213, 49}},
    {{33, 20, 315, 80}, {27, 2, 230, 45}},
    {{52, 18, 296, 81}, {34, 1, 212, 48}},
    {{33, 20, 315, 80}, {19, 3, 225, 46}},
    {{117, 28, 229, 69}, {85, 8, 167, 39}},
};

// ---- the markup as a tree

struct TNode {
    // The kind decides which fields count: Text uses Str alone, Sup and Sub use First, and Frac
    // uses First and Second.
    enum TKind { Text, Sup, Sub, Frac } Kind = Text;
    QString Str;
    std::vector<TNode> First; // script or numerator
    std::vector<TNode> Second; // denominator
};

// Declared ahead because groups and node lists parse each other, which is how scripts and
// fractions nest.
std::vector<TNode> ParseNodes(const QString& s, qsizetype& pos);

// Reads one braced group and leaves pos behind its closing brace. Without an opening brace it
// returns an empty list and does not move pos; a missing closing brace ends the group at the end
// of the text.
std::vector<TNode> ParseGroup(const QString& s, qsizetype& pos)
{
    if (pos < s.size() && s[pos] == QLatin1Char('{')) {
        ++pos;
        std::vector<TNode> nodes = ParseNodes(s, pos);
        if (pos < s.size() && s[pos] == QLatin1Char('}'))
            ++pos;
        return nodes;
    }
    return {};
}

// Up to a closing brace or the end.
std::vector<TNode> ParseNodes(const QString& s, qsizetype& pos)
{
    std::vector<TNode> nodes;
    QString text;
    auto flush = [&] {
        // Two scripts in a row, as in σ_{signal}^{2}, have no text between them, so no empty text
        // node is stored.
        if (!text.isEmpty())
            nodes.push_back(TNode {TNode::Text, text, {}, {}});
        text.clear();
    };
    // The closing brace is left for ParseGroup to consume. At the top level a stray one would end
    // the line there, since RenderPicture calls this once per line.
    while (pos < s.size() && s[pos] != QLatin1Char('}')) {
        const QChar c = s[pos];
        // A ^ or _ counts as markup only with a brace right behind it; otherwise it is kept as
        // plain text.
        if ((c == QLatin1Char('^') || c == QLatin1Char('_')) && pos + 1 < s.size() && s[pos + 1] == QLatin1Char('{')) {
            flush();
            ++pos;
            nodes.push_back(TNode {c == QLatin1Char('^') ? TNode::Sup : TNode::Sub, {}, ParseGroup(s, pos), {}});
        } else if (c == QLatin1Char('\\') && pos + 1 < s.size() && s[pos + 1] == QLatin1Char('f')) {
            flush();
            pos += 2;
            TNode frac {TNode::Frac, {}, ParseGroup(s, pos), {}};
            // Both groups advance the same pos, so the denominator can be read only after the
            // numerator has moved pos past its own brace.
            frac.Second = ParseGroup(s, pos);
            nodes.push_back(std::move(frac));
        } else {
            text += c;
            ++pos;
        }
    }
    flush();
    return nodes;
}

// ---- layout: sizes of a node list at a font size, then drawing at a baseline

struct TBox {
    // Ascent and Descent are distances above and below the baseline, both counted as positive, so
    // a line's height is their sum.
    qreal Width = 0;
    qreal Ascent = 0;
    qreal Descent = 0;
};

// Applied once per nesting level: at size 22 an exponent is laid out at 15.4, and an exponent
// inside it at 10.78.
constexpr qreal ScriptScale = 0.7;

QFont FontOfSize(qreal pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // Pixel sizes are whole numbers, so 15.4 gives a 15 pixel font, while the layout offsets keep
    // the fraction. The lower bound of 1 is there because Qt rejects sizes of zero or less.
    font.setPixelSize(std::max(1, int(pixelSize)));
    return font;
}

// Measure and MeasureNode call each other, one level of the tree at a time.
TBox Measure(const std::vector<TNode>& nodes, qreal size);

// The offsets of a script's baseline and of a fraction's parts.
qreal SupRaise(qreal size)
{
    return size * 0.4;
}
qreal SubDrop(qreal size)
{
    return size * 0.2;
}
// Height of the fraction bar above the baseline, so that it runs through the middle of the
// neighbouring text rather than along its foot.
qreal FracAxis(qreal size)
{
    return size * 0.3;
}
// Space between the bar and each part, also added at both sides of the fraction; at least one
// pixel, so small sizes stay readable.
qreal FracGap(qreal size)
{
    return std::max<qreal>(1, size * 0.12);
}

TBox MeasureNode(const TNode& node, qreal size)
{
    switch (node.Kind) {
    case TNode::Text: {
        const QFontMetricsF fm(FontOfSize(size));
        return {fm.horizontalAdvance(node.Str), fm.ascent(), fm.descent()};
    }
    case TNode::Sup: {
        const TBox s = Measure(node.First, size * ScriptScale);
        // The extra pixel keeps the next node off the script. The raise lifts the script's descent
        // too, so only what still reaches below the baseline counts, never less than zero.
        return {s.Width + 1, SupRaise(size) + s.Ascent, std::max<qreal>(0, s.Descent - SupRaise(size))};
    }
    case TNode::Sub: {
        const TBox s = Measure(node.First, size * ScriptScale);
        return {s.Width + 1, std::max<qreal>(0, s.Ascent - SubDrop(size)), SubDrop(size) + s.Descent};
    }
    case TNode::Frac: {
        const TBox n = Measure(node.First, size);
        const TBox d = Measure(node.Second, size);
        const qreal gap = FracGap(size);
        // The parts keep the full size and the wider one sets the width. At size 20 the axis is 6
        // and the gap 2.4, so the ascent is 8.4 plus the numerator's height and the descent is the
        // denominator's height less 3.6.
        return {std::max(n.Width, d.Width) + 2 * gap, FracAxis(size) + gap + n.Ascent + n.Descent,
            d.Ascent + d.Descent + gap - FracAxis(size)};
    }
    }
    return {};
}

// Nodes stand side by side on one baseline: widths add up, while the tallest ascent and deepest
// descent win. An empty list gives a box of zeros.
TBox Measure(const std::vector<TNode>& nodes, qreal size)
{
    TBox box;
    for (const TNode& node : nodes) {
        const TBox b = MeasureNode(node, size);
        box.Width += b.Width;
        box.Ascent = std::max(box.Ascent, b.Ascent);
        box.Descent = std::max(box.Descent, b.Descent);
    }
    return box;
}

// x is the left edge of the first node. Each node is measured again to advance x, so the drawn
// width equals the one Measure reported.
void Draw(QPainter& painter, const std::vector<TNode>& nodes, qreal size, qreal x, qreal baseline)
{
    for (const TNode& node : nodes) {
        const TBox box = MeasureNode(node, size);
        switch (node.Kind) {
        case TNode::Text:
            painter.setFont(FontOfSize(size));
            painter.drawText(QPointF(x, baseline), node.Str);
            break;
        case TNode::Sup:
            Draw(painter, node.First, size * ScriptScale, x, baseline - SupRaise(size));
            break;
        case TNode::Sub:
            Draw(painter, node.First, size * ScriptScale, x, baseline + SubDrop(size));
            break;
        case TNode::Frac: {
            const TBox n = Measure(node.First, size);
            const TBox d = Measure(node.Second, size);
            const qreal gap = FracGap(size);
            const qreal axis = baseline - FracAxis(size);
            // Each part is centred on the fraction's width. The baselines are set so that the
            // numerator's descent ends one gap above the bar and the denominator's ascent starts
            // one gap below it.
            Draw(painter, node.First, size, x + (box.Width - n.Width) / 2, axis - gap - n.Descent);
            Draw(painter, node.Second, size, x + (box.Width - d.Width) / 2, axis + gap + d.Ascent);
            painter.setPen(QPen(Qt::black, std::max<qreal>(1, size / 14)));
            painter.drawLine(QPointF(x + gap / 2, axis), QPointF(x + box.Width - gap / 2, axis));
            break;
        }
        }
        x += box.Width;
    }
}

// The markup drawn centred into area at the largest size (up to maxSize) that fits; nothing leaves the area.
QImage RenderPicture(QSize size, const char* markup, QRect area, qreal maxSize)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the background must be filled before drawing.
    image.fill(Qt::white);
    std::vector<std::vector<TNode>> lines;
    // The tables hold characters beyond ASCII, such as σ and −, hence the decoding as UTF-8.
    for (const QString& line : QString::fromUtf8(markup).split(QLatin1Char('\n'))) {
        qsizetype pos = 0;
        lines.push_back(ParseNodes(line, pos));
    }
    auto measureAll = [&](qreal fontSize, std::vector<TBox>& boxes) {
        boxes.clear();
        qreal height = 0;
        qreal width = 0;
        for (const auto& line : lines) {
            boxes.push_back(Measure(line, fontSize));
            height += boxes.back().Ascent + boxes.back().Descent;
            width = std::max(width, boxes.back().Width);
        }
        return QSizeF(width, height);
    };
    std::vector<TBox> boxes;
    qreal fontSize = maxSize;
    // Goes down in half steps and stops at 4 even if the text still does not fit; the clip
    // rectangle then cuts off what sticks out.
    while (fontSize > 4) {
        const QSizeF need = measureAll(fontSize, boxes);
        if (need.width() <= area.width() - 1 && need.height() <= area.height())
            break;
        fontSize -= 0.5;
    }
    // Measured again because a loop that ran down to 4 leaves the boxes of size 4.5 behind.
    const QSizeF need = measureAll(fontSize, boxes);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(area);
    painter.setPen(Qt::black);
    // Centres the block of lines vertically; each line is then centred on its own width.
    qreal y = area.top() + (area.height() - need.height()) / 2;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TBox& box = boxes[i];
        painter.setPen(Qt::black);
        Draw(painter, lines[i], fontSize, area.left() + (area.width() - box.Width) / 2, y + box.Ascent);
        y += box.Ascent + box.Descent;
    }
    return image;
}

bool CanDraw()
{
    // Qt needs a QGuiApplication for fonts. With a plain QCoreApplication, or no application at
    // all, the cast gives null and nothing is drawn.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

TFFormulaBmpProvider& FormulaBmpProvider()
{
    // Made at the first call and shared by every caller, so each picture is rendered once for all
    // of them.
    static TFFormulaBmpProvider provider;
    return provider;
}

QRect FitPictureCutRect(int index, bool small)
{
    if (index < 0 || index >= FitPictureCount)
        return {};
    const int* r = CutRects[index][small ? 1 : 0];
    // This QRect constructor includes its second corner, while the table's right and bottom are
    // exclusive. The first large entry, 126 to 226 by 38 to 61, becomes 100 by 23 pixels.
    return QRect(QPoint(r[0], r[1]), QPoint(r[2] - 1, r[3] - 1));
}

int32_t TFFormulaBmpProvider::GetFitPictureIndex(
    TFitType fitType, bool logX, bool logY, bool logForm, int32_t ecIc, bool alternative) const
{
    // Index by log flags: neither, log X, log Y, both.
    const int logs = (logX ? 1 : 0) + (logY ? 2 : 0);
    // The remainder lets fit type values that lie 128 apart share their pictures.
    switch (int(fitType) % 128) {
    case ftLinReg: {
        // The lists differ only when y is logarithmic: with log Y alone, the plain form shows
        // picture 2, solved for y, and the log form shows picture 6, which starts with log y.
        constexpr int plain[] = {0, 1, 2, 3};
        constexpr int logFormed[] = {0, 1, 6, 7};
        return logForm ? logFormed[logs] : plain[logs];
    }
    case ftSegmReg:
        return std::array {0, 1, 6, 7}[size_t(logs)];
    case ftPolynom2:
        // Four consecutive pictures follow the order of the log flags, so log Y alone gives 8 + 2
        // = 10.
        return 8 + logs;
    case ftPolynom3:
        return 12 + logs;
    case ftHyperbel:
        // The alternative is a single picture, so the log flags have no effect on it.
        return alternative ? 24 : 16 + logs;
    case ftExponential:
        return 2;
    case ftDoseResp:
        // Log X plays no part here. Log Y selects the product form, and ecIc the name of the
        // midpoint: 1 for EC50, 2 for IC50, anything else for IP.
        if (logY)
            return ecIc == 1 ? 23 : ecIc == 2 ? 21 : 5;
        return ecIc == 1 ? 22 : ecIc == 2 ? 20 : 4;
    default:
        return -1;
    }
}

const QImage& TFFormulaBmpProvider::FitPicture(int index, bool small)
{
    // The index is not checked here, so it must already lie within the table. The two sizes are
    // cached apart, and a null image marks one not yet drawn.
    QImage& picture = small ? m_fitSmall[size_t(index)] : m_fit[size_t(index)];
    if (picture.isNull())
        picture = RenderPicture(small ? SmallFitPictureSize : FitPictureSize, FitMarkup[index],
            FitPictureCutRect(index, small), small ? 14 : 22);
    return picture;
}

void TFFormulaBmpProvider::GetFitFormulaBitmap(TFitType fitType, bool logX, bool logY, QImage& image, bool logForm,
    bool cut, int32_t ecIc, bool small, bool alternative)
{
    const int32_t index = GetFitPictureIndex(fitType, logX, logY, logForm, ecIc, alternative);
    if (index < 0 || !CanDraw())
        return;
    const QImage& picture = FitPicture(index, small);
    // The formula was rendered inside this same rectangle, so cutting removes only the white
    // border.
    image = cut ? picture.copy(FitPictureCutRect(index, small)) : picture;
}

void TFFormulaBmpProvider::GetFormulaBitmap(int32_t index, QImage& image)
{
    if (index < 0 || index >= FormulaPictureCount || !CanDraw())
        return;
    QImage& picture = m_formula[size_t(index)];
    if (picture.isNull())
        picture = RenderPicture(
            FormulaPictureSize, FormulaMarkup[index], QRect(QPoint(4, 4), FormulaPictureSize - QSize(8, 8)), 18);
    // The margin of 4 pixels on each side is part of the picture, as there is no cut variant here.
    image = picture;
}

void TFFormulaBmpProvider::GetFormulaDescBitmap(int32_t index, QImage& image)
{
    if (index < 0 || index >= FormulaPictureCount || !CanDraw())
        return;
    QImage& picture = m_desc[size_t(index)];
    // Drawn at first use like the formula itself, but with a narrower margin and a largest size of
    // 14 instead of 18.
    if (picture.isNull())
        picture = RenderPicture(FormulaDescPictureSize, FormulaDescMarkup[index],
            QRect(QPoint(2, 1), FormulaDescPictureSize - QSize(4, 2)), 14);
    image = picture;
}

} // namespace kivo
