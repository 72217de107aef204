/*
 * Turns image indexes and content kinds into letter tiles drawn in a group colour. Both icon
 * functions go through one template that searches a constant table and keeps the tile it made in a
 * static hash, so later calls reuse it. The decoration functions wrap these icons for use in item
 * models.
 */
#include "app/widgets/trees/TreeNodeImages.h"

#include "app/trees/WorkflowNodes.h"
#include "app/widgets/ribbon/CommandIcons.h"
#include "core/Enumerations.h"

#include <QColor>
#include <QHash>

#include <array>

namespace kivo {

namespace {

struct TTreeNodePicture {
    int Index;
    const char* Letters;
    // Written as 0xRRGGBB: 0x1f4e8c is red 31, green 78, blue 140. QColor's constructor ignores
    // the alpha byte, so the zero there still gives an opaque tile.
    QRgb Colour;
};

// Group colours: settings grey-blue, measured data green, calculations by family.
constexpr TTreeNodePicture kWorkflowPictures[] = {
    {ImageTestRun, "TR", 0x1f4e8c},
    {ImageTestSettings, "TS", 0x5a6e82},
    {ImageLayout, "L", 0x5a6e82},
    {ImageConcentrations, "C", 0x7a5a9c},
    {ImageDilutions, "D", 0x5a6e82},
    {ImageSampleIds, "ID", 0x5a6e82},
    {ImageTemperature, "T", 0xb8402a},
    {ImageRawData, "R", 0x2e7d32},
    {8, "St", 0x00838f}, // replicate and well statistics
    {9, "Ch", 0x6d4c9f}, // channel calculations
    {10, "Tb", 0x4e5fa8}, // table calculations
    {11, "GB", 0x8d6e1f}, // good/bad
    {12, "Sm", 0x2f7f6f}, // smoothing
    {13, "K", 0xa3521d}, // kinetic calculations
    {14, "Sd", 0x7a5a9c}, // standards
    {15, "Co", 0x407a2e}, // corrections
    {16, "Q", 0x8a3b62}, // quality
    {17, "F", 0x3b5f8a}, // formulas
    {18, "E", 0x9c3d3d}, // enzyme kinetics
    {19, "Sc", 0x2f6f7f}, // curve scaling
    {ImageInjections, "In", 0x3d6fb0},
    {ImageSpectrum, "Sp", 0x8e44ad},
    {ImageFolder, "", 0xc99a2e},
    {ImageDataNode, "Dt", 0x4f7f3a},
    {24, "KF", 0xa3521d}, // kinetic curve fits
    {25, "FR", 0x9c6b1d}, // kinetic fit results
    {ImageOther, "?", 0x707070},
};

constexpr std::array<TTreeNodePicture, 6> kContentPictures {{
    {CONTID_SAMPLE, "S", 0x2e6fb0},
    {CONTID_BLANK, "B", 0x707070},
    {CONTID_STANDARD, "St", 0x7a5a9c},
    {CONTID_CONTROL, "C", 0x2e7d32},
    {CONTID_NEGCONTROL, "N-", 0xb8402a},
    {CONTID_POSCONTROL, "P+", 0x1f7f4f},
}};

// Looks in the cache first, then walks the table from the top, so the first row with the index
// wins. An index without a row yields a null icon that is not cached; it is searched for again at
// the next call.
template <class Table> QIcon treeNodePictureOf(const Table& table, int index, QHash<int, QIcon>& made)
{
    if (const auto found = made.constFind(index); found != made.constEnd())
        return *found;
    for (const TTreeNodePicture& picture : table)
        if (picture.Index == index)
            return made[index] = TileIcon(QColor(picture.Colour), QString::fromLatin1(picture.Letters));
    return {};
}

} // namespace

QIcon WorkflowNodeImage(int imageIndex)
{
    // Each table needs a cache of its own, because the same number can be an image index here and
    // a content kind in ContentNodeImage.
    static QHash<int, QIcon> made;
    return treeNodePictureOf(kWorkflowPictures, imageIndex, made);
}

QIcon ContentNodeImage(int contentKind)
{
    static QHash<int, QIcon> made;
    return treeNodePictureOf(kContentPictures, contentKind, made);
}

QVariant WorkflowNodeDecoration(int imageIndex)
{
    const QIcon icon = WorkflowNodeImage(imageIndex);
    // A null QIcon put into a QVariant would still make a valid QVariant, so the missing picture
    // is turned into an invalid one explicitly.
    return icon.isNull() ? QVariant() : QVariant(icon);
}

QVariant ContentNodeDecoration(int contentKind)
{
    const QIcon icon = ContentNodeImage(contentKind);
    return icon.isNull() ? QVariant() : QVariant(icon);
}

} // namespace kivo
