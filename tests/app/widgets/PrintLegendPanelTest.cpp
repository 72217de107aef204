// The legend boxes the main window prints: one colour square and one caption per entry in display order, the
// table's box without the entries marked for the plate only, refilled without leftovers, and read by the print's
// legend picture with each entry's colour.
#include "app/mainwindow/LegendLabels.h"
#include "app/widgets/PrintMainFormAdapter.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/PanelPrint.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kivo;

namespace {

TLegendEntries entries(const std::vector<std::pair<const char*, bool>>& captions)
{
    TLegendEntries legend;
    quint32 color = 0x0000FF; // red, then green, then blue in the program's colour order
    for (const auto& [caption, layout] : captions) {
        TLegendTexts texts;
        texts.Caption = QString::fromLatin1(caption);
        texts.Title = texts.Caption;
        texts.HiddenInTable = layout;
        legend.Texts.push_back(texts);
        legend.Colors.push_back(color);
        color <<= 8;
    }
    return legend;
}

// The texts of the box's captions, top to bottom, and its colour squares.
QStringList captions(const QWidget& box)
{
    std::vector<const QLabel*> labels;
    for (const QLabel* label : box.findChildren<QLabel*>())
        if (label->pixmap().isNull())
            labels.push_back(label);
    std::sort(labels.begin(), labels.end(), [](const QLabel* a, const QLabel* b) { return a->y() < b->y(); });
    QStringList texts;
    for (const QLabel* label : labels)
        texts << label->text();
    return texts;
}

int squares(const QWidget& box)
{
    int count = 0;
    for (const QLabel* label : box.findChildren<QLabel*>())
        count += label->pixmap().isNull() ? 0 : 1;
    return count;
}

} // namespace

TEST(PrintLegendPanel, EntriesInDisplayOrderTheTableWithoutLayoutAndNoLeftoversAfterARefill)
{
    QWidget host;
    QWidget plate(&host);
    QWidget table(&host);
    const TLegendEntries legend = entries({{"1. Raw Data", false}, {"2. Layout", true}, {"3. Blank", false}});
    FillLegendPanel(plate, legend, false);
    FillLegendPanel(table, legend, true);
    EXPECT_EQ(captions(plate), (QStringList {"1. Raw Data", "2. Layout", "3. Blank"}));
    EXPECT_EQ(squares(plate), 3);
    EXPECT_EQ(captions(table), (QStringList {"1. Raw Data", "3. Blank"}));
    EXPECT_EQ(squares(table), 2);

    // The print's legend picture finds every entry of the never shown box, each with its colour.
    plate.show();
    std::unique_ptr<TZEPBitmap> picture = CreateLegendBitmap(&plate, 400, false, {}, -1, 1.0);
    ASSERT_NE(picture, nullptr);
    const QImage image = picture->convertToFormat(QImage::Format_RGB32);
    for (const quint32 color : legend.Colors) {
        const QRgb wanted = ToQColor(color).rgb();
        bool found = false;
        for (int y = 0; y < image.height() && !found; ++y)
            for (int x = 0; x < 40 && !found; ++x)
                found = image.pixel(x, y) == wanted;
        EXPECT_TRUE(found) << std::hex << color;
    }

    FillLegendPanel(plate, entries({{"1. Standard Concentrations", false}}), false);
    EXPECT_EQ(captions(plate), (QStringList {"1. Standard Concentrations"}));
    EXPECT_EQ(squares(plate), 1);
}
