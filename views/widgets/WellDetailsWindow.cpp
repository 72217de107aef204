/*
 * Shows the layout, injections and data of one well in a top-level window and keeps at most one
 * controller for it alive at module level. ShowWellDetailsWindow drops the current controller; the
 * new one builds the texts, creates the window, fills it and shows it. The constructor creates its
 * labels under fixed object names and Fill finds them again by those names, so both places must
 * use the same strings. The window deletes itself when it closes, which is why the controller
 * holds it through a QPointer.
 */
#include "views/widgets/WellDetailsWindow.h"

#include "core/GlobalGui.h"
#include "core/widgets/GuiHelpers.h"
#include "model/PlateLayout.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kivo {

namespace {

// Can outlive its window: after the user closes that, the controller stays here with a null form
// until the next show or close call.
std::unique_ptr<TWellDlgController> g_wellDetails;

// Red sits in the lowest byte, then green, then blue: 0x0000FF gives pure red and 0xFF0000 pure
// blue. QColor's own integer form has red and blue the other way round, so the number can't be
// passed to it directly.
QColor detailsColor(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// An empty text hides title and value together, so a title never stands in the grid without its
// value.
void showDetailsPair(QLabel* title, QLabel* value, const QString& text)
{
    value->setText(text);
    title->setVisible(!text.isEmpty());
    value->setVisible(!text.isEmpty());
}

} // namespace

TFWellDetailsWindow::TFWellDetailsWindow(QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("FWellDetails"));
    // Closing destroys the window, so it has to be created with new and a plain pointer kept
    // elsewhere would dangle afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(440);

    m_layoutGroup = new QGroupBox(QStringLiteral(" Layout "), this);
    m_layoutGroup->setObjectName(QStringLiteral("GBWellLayout"));
    auto* layoutGrid = new QGridLayout(m_layoutGroup);
    layoutGrid->setColumnStretch(1, 1);
    layoutGrid->setColumnStretch(3, 1);
    // The value label goes one column to the right of its title, so pairs start at column 0 or 2
    // and the stretch set above falls on the value columns 1 and 3.
    const auto pair = [&](int row, int col, const char* titleName, const char* title, const char* valueName) {
        layoutGrid->addWidget(
            AddLabel(m_layoutGroup, QString::fromLatin1(titleName), QString::fromLatin1(title)), row, col);
        layoutGrid->addWidget(AddLabel(m_layoutGroup, QString::fromLatin1(valueName)), row, col + 1);
    };
    pair(0, 0, "LWellNameTitle", "Well: ", "LWellName");
    pair(0, 2, "LGroupTitle", "Group: ", "LGroup");
    pair(1, 0, "LSampleIDTitle", "Sample ID: ", "LSampleID");
    pair(2, 0, "LContentTitle", "Content: ", "LContent");
    pair(2, 2, "LConcTitle", "Concentration: ", "LConc");
    // Below the concentration when both show.
    pair(3, 2, "LDilutionTitle", "Dilution: ", "LDilution");

    m_injectionGroup = new QGroupBox(QStringLiteral(" Injections "), this);
    m_injectionGroup->setObjectName(QStringLiteral("GBInjections"));
    m_injections = new QTableWidget(m_injectionGroup);
    m_injections->setObjectName(QStringLiteral("GInjections"));
    m_injections->verticalHeader()->hide();
    m_injections->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Taken from the width array, so that indexing this array by column stays in range here and in
    // Fill.
    m_injections->setColumnCount(int(std::size(WellDetailsInjectionWidths)));
    for (int i = 0; i < m_injections->columnCount(); ++i)
        m_injections->setColumnWidth(i, WellDetailsInjectionWidths[i]);
    m_injections->horizontalHeader()->setStretchLastSection(true);
    // Without scroll bars the table has to show its whole content, so Fill computes its height and
    // minimum width from the rows and columns.
    m_injections->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_injections->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* injectionLayout = new QVBoxLayout(m_injectionGroup);
    injectionLayout->addWidget(m_injections);

    m_dataGroup = new QGroupBox(QStringLiteral(" Data "), this);
    m_dataGroup->setObjectName(QStringLiteral("GBWellData"));
    auto* dataGrid = new QGridLayout(m_dataGroup);
    dataGrid->setColumnStretch(1, 1);
    dataGrid->addWidget(AddLabel(m_dataGroup, QStringLiteral("LCycleTitle")), 0, 0);
    dataGrid->addWidget(AddLabel(m_dataGroup, QStringLiteral("LCycle")), 0, 1);
    // Grid row 0 holds the cycle, the numbered lines follow from row 1. Fill creates no labels, it
    // only shows as many of these as there are data lines.
    for (int i = 1; i <= DataLineCount; ++i) {
        QLabel* title = AddLabel(m_dataGroup, QStringLiteral("LRowTitle%1").arg(i));
        QLabel* value = AddLabel(m_dataGroup, QStringLiteral("LRow%1").arg(i));
        title->setWordWrap(true);
        value->setWordWrap(true);
        title->setMaximumWidth(220);
        // Needed for the line colours: Fill sets them as the palette's Window colour, which a
        // label paints only with this switched on.
        value->setAutoFillBackground(true);
        dataGrid->addWidget(title, i, 0, Qt::AlignTop);
        dataGrid->addWidget(value, i, 1, Qt::AlignTop);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    layout->addWidget(m_layoutGroup);
    layout->addWidget(m_injectionGroup);
    layout->addWidget(m_dataGroup);
    layout->addStretch();
    // Holds the window at the layout's size hint: it follows when Fill shows or hides labels, and
    // the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    RestoreBounds(this, QStringLiteral("WellDetailsForm"));
}

TFWellDetailsWindow::~TFWellDetailsWindow() = default;

QLabel* TFWellDetailsWindow::AddLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Searches nested children too and answers null for an unknown name, so a name used in Fill must
// be one the constructor has given.
QLabel* TFWellDetailsWindow::Label(const QString& name) const
{
    return findChild<QLabel*>(name);
}

void TFWellDetailsWindow::Fill(const TWellDetailsText& text)
{
    setWindowTitle(text.Caption);
    const TWellDetailsLayout& l = text.Layout;
    Label(QStringLiteral("LWellName"))->setText(l.WellName);
    // ShowGroup decides here, not the group text: the blank only keeps the pair visible, and the
    // real text, which may be empty, replaces it in the next statement.
    showDetailsPair(Label(QStringLiteral("LGroupTitle")), Label(QStringLiteral("LGroup")),
        l.ShowGroup ? QStringLiteral(" ") : QString());
    Label(QStringLiteral("LGroup"))->setText(l.Group);
    showDetailsPair(Label(QStringLiteral("LSampleIDTitle")), Label(QStringLiteral("LSampleID")), l.SampleId);
    Label(QStringLiteral("LContent"))->setText(l.Content);
    showDetailsPair(Label(QStringLiteral("LConcTitle")), Label(QStringLiteral("LConc")), l.Concentration);
    showDetailsPair(Label(QStringLiteral("LDilutionTitle")), Label(QStringLiteral("LDilution")), l.Dilution);

    // Must come before the widths, because the loop below reads the titles back from the header
    // items.
    m_injections->setHorizontalHeaderLabels(WellDetailsInjectionHeader());
    // The given widths, widened where a title of this font needs more.
    const QFontMetrics header(m_injections->horizontalHeader()->font());
    for (int c = 0; c < m_injections->columnCount(); ++c)
        m_injections->setColumnWidth(c,
            std::max(WellDetailsInjectionWidths[c],
                header.horizontalAdvance(m_injections->horizontalHeaderItem(c)->text()) + 16));
    m_injections->setRowCount(int(text.Injections.size()));
    // Cells beyond the column count are dropped. The table owns the items and deletes one that is
    // replaced.
    for (int r = 0; r < int(text.Injections.size()); ++r)
        for (int c = 0; c < text.Injections[size_t(r)].size() && c < m_injections->columnCount(); ++c)
            m_injections->setItem(r, c, new QTableWidgetItem(text.Injections[size_t(r)][c]));
    // Header, frame at top and bottom, then the rows: a header of 24, a frame of 1 and three rows
    // of 30 give 24 + 2 + 90 = 116 pixels.
    int height = m_injections->horizontalHeader()->height() + 2 * m_injections->frameWidth();
    for (int r = 0; r < m_injections->rowCount(); ++r)
        height += m_injections->rowHeight(r);
    m_injections->setFixedHeight(height);
    int width = 2 * m_injections->frameWidth();
    for (int c = 0; c < m_injections->columnCount(); ++c)
        width += m_injections->columnWidth(c);
    m_injections->setMinimumWidth(width);
    m_injectionGroup->setVisible(!text.Injections.empty());

    showDetailsPair(Label(QStringLiteral("LCycleTitle")), Label(QStringLiteral("LCycle")), text.CycleValue);
    Label(QStringLiteral("LCycleTitle"))->setText(text.CycleTitle);
    // Labels count from 1 and data from 0, so Data[0] goes to LRow1. Lines beyond DataLineCount
    // are not shown.
    for (int i = 0; i < DataLineCount; ++i) {
        QLabel* title = Label(QStringLiteral("LRowTitle%1").arg(i + 1));
        QLabel* value = Label(QStringLiteral("LRow%1").arg(i + 1));
        const bool shown = i < int(text.Data.size());
        title->setVisible(shown);
        value->setVisible(shown);
        if (!shown)
            continue;
        const TWellDetailsDataLine& line = text.Data[size_t(i)];
        title->setText(line.Title);
        value->setText(line.Value);
        QPalette palette = value->palette();
        palette.setColor(QPalette::WindowText, detailsColor(line.TextColor));
        // White counts as no colour: the label lets the window's background through instead of
        // standing out as a white box.
        palette.setColor(QPalette::Window, line.Color == clWhite ? QColor(Qt::transparent) : detailsColor(line.Color));
        value->setPalette(palette);
    }
    m_dataGroup->setVisible(true);
}

void TFWellDetailsWindow::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget, unlike QDialog, does not close on Escape by itself.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

TWellDlgController::TWellDlgController(const TWell& well, IPlateDataSource* dataSource, int32_t cycleCount,
    int32_t cycleIndex, const TPlate* plate, const TRows* rows, QWidget* owner)
{
    // Without a hook the texts are built from a default run.
    const TWellDetailsRun run = WellDetailsRunHook().Get ? WellDetailsRunHook().Get() : TWellDetailsRun {};
    const TWellDetailsText text = TWellDetailsText::Build(well, plate, rows, dataSource, cycleCount, cycleIndex, run);
    m_form = new TFWellDetailsWindow(owner);
    m_form->Fill(text);
    m_form->show();
}

TWellDlgController::~TWellDlgController()
{
    // The module-level controller is destroyed at program exit, when the application object may be
    // gone and widgets can no longer be used.
    if (m_form && QCoreApplication::instance())
        m_form->close(); // frees itself
}

void ShowWellDetailsWindow(const TWell* well, TRows* rows, const TPlate* plate, IPlateDataSource* dataSource,
    int32_t cycleCount, int32_t cycle, QWidget* owner)
{
    // Runs before the null test, so a null well simply closes the current window.
    CloseWellDetailsWindow();
    if (well)
        g_wellDetails = std::make_unique<TWellDlgController>(
            *well, dataSource, cycleCount, cycle, plate, rows, owner ? owner : QApplication::activeWindow());
}

void CloseWellDetailsWindow()
{
    g_wellDetails.reset();
}

TFWellDetailsWindow* WellDetailsWindow()
{
    return g_wellDetails ? g_wellDetails->Form() : nullptr;
}

} // namespace kivo
