/*
 * Shows fit results in a window with one tab page per process, and also exports and prints them.
 * AddFitPage empties the page of a process and builds its labels, grids and colour boxes from a
 * layout worked out by the page's base model. An EC value added or removed goes to the model, then
 * through RefreshGrids to the controls, through OnResize to the window's size and through
 * OnFitChanged to the owner. Within a page, the grids, their states, colour boxes and colour
 * labels share one index. The factory keeps one standards window and one for other kinds.
 */
#include "charts/widgets/FitResWindow.h"

#include "charts/DialogEntries.h"
#include "charts/fits/FitResultsExport.h"
#include "charts/fits/FitResultsPrint.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/GlobalGui.h"
#include "core/ProgramServices.h"
#include "core/ProgramState.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/PrinterLayer.h"
#include "core/widgets/ZEPGuiComponents.h"
#include "output/HeaderInfo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// Counts over all grids as long as the program runs, so the names bt1, bt2 and so on are not given
// again after a button is deleted.
int nextButtonNumber()
{
    static int number = 0;
    return ++number;
}

// Labels paint their background with Window and item views with Base, so both roles are set. A
// plain child widget paints its background only with autoFillBackground on.
void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// GetContentColor also hands back a brush style, which is not used here.
QColor contentColour(int number)
{
    TBrushStyle style;
    return ToQColor(GetContentColor(number, style));
}

// The label is not shown here: a child added to a page that is already visible stays hidden until
// the caller shows it.
QLabel* newLabel(QWidget* parent, const QString& text, const QString& name, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    if (bold) {
        // Starts from the label's own font, which already carries the size set on the page, and
        // changes only the weight.
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

} // namespace

// ---- the grid

TAdvStringGrid::TAdvStringGrid(QWidget* owner, TGetGlyph onGetGlyph, TDeleteCell onDeleteCell)
    : QTableWidget(owner)
    , OnGetGlyph(std::move(onGetGlyph))
    , OnDeleteCell(std::move(onDeleteCell))
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // A header otherwise holds its sections at a minimum that depends on the style and font, which
    // could be more than the sizes SetGridSize asks for.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The grid must not scroll by itself: the delete buttons lie over it at fixed places and would
    // not follow its cells.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setWordWrap(false);
}

// The delete buttons are children of the grid's parent, so Qt does not delete them with the grid.
// An entry whose button is already gone holds null.
TAdvStringGrid::~TAdvStringGrid()
{
    for (auto& [cell, object] : m_objects)
        delete object.data();
}

// Keeps the bare column width without the line, because the places of the delete buttons and a
// later resize start from it. A width of 60 gives sections of 61 pixels. A negative row count is
// taken as 0.
void TAdvStringGrid::SetGridSize(int rows, int columns, int columnWidth)
{
    m_columnWidth = columnWidth;
    // Each section holds its cell and the line after it.
    horizontalHeader()->setDefaultSectionSize(columnWidth + 1);
    verticalHeader()->setDefaultSectionSize(FitRowHeight + 1);
    setRowCount(std::max(0, rows));
    setColumnCount(columns);
}

// Takes the column first, whereas QTableWidget takes the row first. A cell that was never written
// reads as empty text.
QString TAdvStringGrid::Cell(int col, int row) const
{
    const QTableWidgetItem* it = item(row, col);
    return it ? it->text() : QString();
}

// Writing outside the grid does nothing. The item is made on the first write and then belongs to
// the table.
void TAdvStringGrid::SetCell(int col, int row, const QString& text)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return;
    if (QTableWidgetItem* it = item(row, col))
        it->setText(text);
    else
        setItem(row, col, new QTableWidgetItem(text));
}

// Lays a button over the cell, as a child of the grid's parent. Its place is reckoned from the
// grid's present position, and its tip and the name to delete from the cell's present text, so the
// grid has to be placed and the cell filled before this call. Moving the grid later does not move
// the button.
void TAdvStringGrid::AddDeleteButton(int col, int row)
{
    QWidget* owner = parentWidget();
    if (!owner)
        return;
    if (QObject* old = CellObject(col, row))
        RemoveCellObject(old);
    auto* button = new QToolButton(owner);
    button->setObjectName(QStringLiteral("bt%1").arg(nextButtonNumber()));
    button->setProperty("tag", 1);
    const QRect place = FitDeleteButtonRect(pos(), m_columnWidth, col, row);
    const int size = place.height();
    QPixmap glyph;
    // The icon and the letter are both 4 pixels smaller than the button: a place 14 pixels high
    // gives 10. The bold X is used when there is no glyph callback, when it fails or when it gives
    // an empty picture.
    if (OnGetGlyph && OnGetGlyph(glyph) && !glyph.isNull()) {
        button->setIcon(QIcon(glyph));
        button->setIconSize(QSize(size - 4, size - 4));
    } else {
        QFont font(QStringLiteral("MS Reference Sans Serif"));
        font.setBold(true);
        font.setPixelSize(size - 4);
        button->setFont(font);
        button->setText(QStringLiteral("X"));
    }
    button->setToolTip(FitDeleteButtonTip(Cell(col, row)));
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(place);
    const QString text = Cell(col, row);
    // The text is kept by value, as the cell may be refilled before the click. The callback can
    // lead to this very button being removed, so the button has to live until the call returns;
    // RemoveCellObject sees to that.
    connect(button, &QToolButton::clicked, this, [this, text] {
        if (OnDeleteCell)
            OnDeleteCell(text);
    });
    button->show();
    button->raise();
    m_objects[{col, row}] = button;
}

QObject* TAdvStringGrid::CellObject(int col, int row) const
{
    const auto it = m_objects.find({col, row});
    return it == m_objects.end() ? nullptr : it->second.data();
}

// The entry leaves the map before the object goes, so CellObject and the destructor no longer find
// it.
void TAdvStringGrid::RemoveCellObject(QObject* object)
{
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it)
        if (it->second == object) {
            m_objects.erase(it);
            break;
        }
    // A button may be the one whose click runs now: it goes once the click is over.
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        // Hidden at once, because the deletion waits for the event loop and a new button may take
        // the same place before that.
        widget->hide();
        widget->deleteLater();
    } else {
        delete object;
    }
}

// Each pass takes one entry out, which is what ends the loop: RemoveCellObject erases the entry of
// a living object, and an entry whose object is gone is erased here.
void TAdvStringGrid::RemoveAllCellObjects()
{
    while (!m_objects.empty()) {
        QObject* object = m_objects.begin()->second.data();
        if (object)
            RemoveCellObject(object);
        else
            m_objects.erase(m_objects.begin());
    }
}

// Stops at the shorter of the two, so extra texts are dropped and extra rows keep what they hold.
void TAdvStringGrid::SetFirstColumnTexts(const QStringList& texts)
{
    for (int r = 0; r < rowCount() && r < texts.size(); ++r)
        SetCell(0, r, texts[r]);
}

// Empties the texts but leaves the delete buttons, which FillGrid removes separately.
void TAdvStringGrid::ClearGridCells()
{
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            SetCell(c, r, QString());
}

// ---- a page

TFitPage::TFitPage(TFitResWindow* form, int32_t processId, const QString& caption)
    : TFitPageModel(processId)
    , m_form(form)
{
    // Made without a parent. addTab below puts it into the tab widget, but the page still deletes
    // it, and its tab goes with it.
    Sheet = new QWidget;
    Sheet->setObjectName(QStringLiteral("P%1").arg(processId));
    // The page's places are fixed in pixels: texts at 8 points fit the 15-pixel rows and labels.
    QFont font = Sheet->font();
    font.setPointSize(8);
    Sheet->setFont(font);
    Sheet->setAccessibleName(caption);
    Sheet->installEventFilter(form);
    const int index = form->PCFitResults->addTab(Sheet, caption);
    form->PCFitResults->setTabToolTip(index, caption);
}

// The controls have to go before the sheet, since they are its children and their pointers would
// be left dangling. The formula, the OD note and the EC box are left for the sheet to delete.
TFitPage::~TFitPage()
{
    ClearControls();
    delete Sheet;
}

// Removes what Build makes on every call. The formula, the OD note and the EC box stay, and Build
// makes them only when they are missing, so a percentage typed in the box outlives a rebuild.
void TFitPage::ClearControls()
{
    // Each grid takes its delete buttons along in its destructor, although they are children of
    // the sheet.
    for (TAdvStringGrid* grid : Grids)
        delete grid;
    auto clear = [](std::vector<QLabel*>& labels) {
        for (QLabel* label : labels)
            delete label;
        labels.clear();
    };
    Grids.clear();
    clear(ColourBoxes);
    clear(CurveColourLabels);
    clear(GroupLabels);
    clear(WavelengthLabels);
    delete GroupCaption;
    GroupCaption = nullptr;
    delete WavelengthCaption;
    WavelengthCaption = nullptr;
    Clear();
}

// The model first works out the texts and places, measuring texts in this page's fonts through the
// callback; the rest only makes widgets at those places. The widget lists are appended to, so
// ClearControls has to run before a second build.
void TFitPage::Build(bool showGroups, const TGuiFitResArray& results)
{
    const QFont plain = Sheet->font();
    QFont bold = plain;
    bold.setBold(true);
    const TFitPageLayout layout = TFitPageModel::Build(showGroups, results, ProgramState().CurrentMeasType,
        [&](const QString& text, bool isBold) { return GetTextWidth(text, isBold ? bold : plain); });
    // Kept on the window, so the page built last decides it.
    m_form->GroupCount = layout.GroupCount;

    if (layout.GroupCaptionVisible) {
        GroupCaption = newLabel(Sheet, TFitPageLayout::GroupCaptionText, QStringLiteral("LGroupCaption"), true);
        GroupCaption->setGeometry(layout.GroupCaption);
        GroupCaption->show();
    }
    // The labels are made even when groups are not shown, and are then just hidden, so GroupLabels
    // matches the layout's list by index.
    for (size_t i = 0; i < layout.GroupLabels.size(); ++i) {
        const auto& g = layout.GroupLabels[i];
        QLabel* label = newLabel(Sheet, g.Text, QStringLiteral("LGroup%1").arg(i), false);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(g.Rect);
        setBackground(label, contentColour(g.Number));
        label->setVisible(showGroups);
        GroupLabels.push_back(label);
    }
    if (layout.WavelengthCaptionVisible) {
        WavelengthCaption
            = newLabel(Sheet, TFitPageLayout::WavelengthCaptionText, QStringLiteral("LWavelengthCaption"), true);
        WavelengthCaption->setGeometry(layout.WavelengthCaption);
        WavelengthCaption->show();
    }
    for (size_t i = 0; i < layout.WavelengthLabels.size(); ++i) {
        const auto& w = layout.WavelengthLabels[i];
        QLabel* label = newLabel(Sheet, w.Text, QStringLiteral("LWavelength%1").arg(i), true);
        label->setGeometry(w.Rect);
        label->show();
        WavelengthLabels.push_back(label);
    }

    // The states are read here by g.Result, but FillGrid and PaintColourBox read them by position
    // in the widget lists. The layout therefore has to list its grids in the order of the results.
    for (const TFitPageLayout::TGrid& g : layout.Grids) {
        TAdvStringGrid::TDeleteCell onDelete;
        TAdvStringGrid::TGetGlyph onGlyph;
        // A grid whose values cannot be deleted gets empty callbacks. The glyph callback reports
        // an empty picture as a failure, which makes the grid fall back to its letter.
        if (GridStates[size_t(g.Result)].Deletable) {
            onDelete = [this](const QString& name) { RemoveECValue(name); };
            onGlyph = [this](QPixmap& glyph) {
                glyph = Sheet->style()->standardIcon(QStyle::SP_DialogCloseButton).pixmap(FitRowHeight - 4);
                return !glyph.isNull();
            };
        }
        auto* grid = new TAdvStringGrid(Sheet, std::move(onGlyph), std::move(onDelete));
        grid->setObjectName(QStringLiteral("Grid%1").arg(g.Result));
        grid->SetGridSize(layout.RowCount, g.Columns, g.ColumnWidth);
        grid->setGeometry(g.Rect);
        setBackground(grid, contentColour(layout.GroupLabels[size_t(g.Group)].Number));
        grid->setVisible(g.Visible);
        Grids.push_back(grid);

        QLabel* caption
            = newLabel(Sheet, TFitPageLayout::CurveColorText, QStringLiteral("LCurveColor%1").arg(g.Result), false);
        caption->setGeometry(g.ColourLabel);
        caption->show();
        CurveColourLabels.push_back(caption);
        auto* box = new QLabel(Sheet);
        box->setObjectName(QStringLiteral("ColourBox%1").arg(g.Result));
        box->setFrameStyle(QFrame::Box | QFrame::Plain);
        box->setGeometry(g.ColourBox);
        box->show();
        ColourBoxes.push_back(box);
        PaintColourBox(ColourBoxes.size() - 1);
    }

    // Made once and kept by ClearControls, so a later build leaves its text and place as they are.
    if (!FormulaLabel) {
        FormulaLabel = newLabel(Sheet, layout.FormulaText, QStringLiteral("LFormula"), true);
        FormulaLabel->setWordWrap(true);
        FormulaLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        SetFormulaPlace(layout);
        FormulaLabel->show();
    }
    if (!ODNoteLabel && layout.HasODNote) {
        ODNoteLabel = newLabel(Sheet, TFitPageLayout::ODNoteText, QStringLiteral("LODNote"), false);
        ODNoteLabel->setGeometry(layout.ODNoteRect);
        ODNoteLabel->show();
    }
    // The box is made once, but whether it is locked is asked again at each build.
    if (layout.HasECBox) {
        if (!ECBox)
            PlaceECBox(layout);
        ECBox->setEnabled(!ECLocked());
    }
    // Comes last because the delete buttons are placed from the final position of their grid.
    for (size_t i = 0; i < Grids.size(); ++i)
        FillGrid(i);
}

// Remembers the width from the layout, because FollowWidth needs it as its base after the label
// itself has been stretched.
void TFitPage::SetFormulaPlace(const TFitPageLayout& layout)
{
    FormulaLabel->setGeometry(layout.FormulaRect);
    FormulaWidth = layout.FormulaRect.width();
}

void TFitPage::PlaceECBox(const TFitPageLayout& layout)
{
    ECBox = new QGroupBox(QStringLiteral(" EC/IC% Value "), Sheet);
    ECBox->setObjectName(QStringLiteral("ECBox"));
    ECBox->setGeometry(layout.ECBoxRect);
    ECEntry = new TZEPNumberEntryField(ECBox);
    ECEntry->setObjectName(QStringLiteral("fpFBECxEntry%1").arg(ProcessId));
    ECEntry->setAccessibleName(QStringLiteral("EC/IC% Value"));
    ECPercentEntry.ApplyTo(*ECEntry);
    ECEntry->SetClearWrongInput(false);
    ECEntry->SetValue(20);
    ECEntry->setAlignment(Qt::AlignRight);
    // 0, 100 and 2.5 are refused, not held at a limit.
    ECEntry->OnValidateEntry = [this](QObject*, QString&, bool& error) {
        int percent = 0;
        error = !ParseECPercent(ECEntry->text(), percent);
    };
    // Wide enough for two digits in this toolkit's frame.
    ECEntry->setGeometry(12, 16, 26, 20);
    // Placed from the entry field: 12 + 26 + 10 puts the button at 48, and with its width of 40 it
    // ends at 88. A wider field moves it to the right.
    ApplyButton = new QPushButton(QStringLiteral("Apply"), ECBox);
    ApplyButton->setObjectName(QStringLiteral("fpFBECxApply%1").arg(ProcessId));
    ApplyButton->setGeometry(ECEntry->x() + ECEntry->width() + 10, 15, 40, 22);
    connect(ApplyButton, &QPushButton::clicked, this, [this] { ApplyECValue(); });
    ECBox->show();
}

// The old buttons go before the texts, and the new texts come before the new buttons, since
// AddDeleteButton reads the cell. Rows beyond the grid's row count are left out, and a grid with
// one column shows the names only.
void TFitPage::FillGrid(size_t index)
{
    TAdvStringGrid* grid = Grids[index];
    const TGridState& state = GridStates[index];
    grid->RemoveAllCellObjects();
    grid->ClearGridCells();
    for (int i = 0; i < int(state.Rows.size()) && i < grid->rowCount(); ++i) {
        grid->SetCell(0, i, state.Rows[size_t(i)].Name);
        if (grid->columnCount() > 1)
            grid->SetCell(1, i, state.Rows[size_t(i)].Value);
    }
    for (int row : state.DeleteRows)
        grid->AddDeleteButton(0, row);
}

// A box without a series takes the colour of the page, so that only its frame is seen.
void TFitPage::PaintColourBox(size_t index)
{
    TChartSeries* series = index < GridStates.size() ? GridStates[index].Series : nullptr;
    const QColor colour = series ? ToQColor(series->SeriesColor()) : Sheet->palette().color(QPalette::Window);
    setBackground(ColourBoxes[index], colour);
    ColourBoxes[index]->setProperty("colour", colour);
}

void TFitPage::UpdateColours()
{
    for (size_t i = 0; i < ColourBoxes.size(); ++i)
        PaintColourBox(i);
}

// The model is given a function that reads a series' colour at the time of the call, so a print
// shows the curves' present colours.
std::vector<QColor> TFitPage::GridColours() const
{
    return TFitPageModel::GridColours([](TChartSeries* series) { return ToQColor(series->SeriesColor()); });
}

// The tests run from left to right, so the model is asked only when there is an entry field with a
// valid value. The grids are refreshed only if the model reports that the value was added.
void TFitPage::ApplyECValue()
{
    if (ECEntry && ECEntry->IsValid() && AddECValue(ECEntry->IntValue()))
        RefreshGrids();
}

// The qualified name reaches the model's method; without it this method would call itself
// endlessly. It runs from the click of a delete button, which RefreshGrids then removes.
void TFitPage::RemoveECValue(const QString& name)
{
    if (TFitPageModel::RemoveECValue(name))
        RefreshGrids();
}

// The order matters: the model is refreshed before its row count and places are read, the grids
// are placed before FillGrid puts buttons over them, and the window is resized before the owner is
// told. The widgets are reused, so the number of grids has to be the same as at the last build.
void TFitPage::RefreshGrids()
{
    for (TAdvStringGrid* grid : Grids)
        grid->RemoveAllCellObjects();
    Refresh();
    for (size_t i = 0; i < Grids.size(); ++i) {
        const TGridState& state = GridStates[i];
        Grids[i]->SetGridSize(RowCount, Grids[i]->columnCount(), Grids[i]->ColumnWidth());
        Grids[i]->setGeometry(state.Rect);
        CurveColourLabels[i]->setGeometry(state.ColourLabel);
        ColourBoxes[i]->setGeometry(state.ColourBox);
    }
    // Only the height on the page changes; the horizontal place stays as Build set it.
    for (size_t i = 0; i < WavelengthLabels.size() && i < WavelengthRects.size(); ++i)
        WavelengthLabels[i]->move(WavelengthLabels[i]->x(), WavelengthRects[i].top());
    for (size_t i = 0; i < Grids.size(); ++i)
        FillGrid(i);
    if (OnResize)
        OnResize();
    if (OnFitChanged)
        OnFitChanged();
}

// ---- the window

TFitResWindow::TFitResWindow(TFitResultsKind kind, std::function<void()> onFitChanged, QObject* mainForm)
    : QWidget(qobject_cast<QWidget*>(mainForm), Qt::Window)
    , OnFitChanged(std::move(onFitChanged))
    , MainForm(mainForm)
    , m_helpContext(FitResultsWindowTexts(kind).HelpContext)
{
    const TFitResultsWindowTexts texts = FitResultsWindowTexts(kind);
    setObjectName(texts.ObjectName);
    setWindowTitle(texts.Title);
    // Closing deletes the window, so whoever keeps a pointer to it needs one that notices this, as
    // the factory's QPointer does.
    setAttribute(Qt::WA_DeleteOnClose);

    BClose = new QPushButton(QStringLiteral("&Close"), this);
    BClose->setObjectName(QStringLiteral("BClose"));
    connect(BClose, &QPushButton::clicked, this, &TFitResWindow::BCloseClick);

    // The pages fill the window as it grows and scroll when it is smaller than what they show.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("FitResultsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    PCFitResults = new QTabWidget(Panel1);
    PCFitResults->setObjectName(QStringLiteral("PCFitResults"));
    PCFitResults->setAccessibleName(windowTitle());
    // Whole captions ("Linear regression fit based on ..."): the window is sized from the tabs' full width and
    // scrolls when the screen is narrower, instead of hiding captions behind scroll arrows.
    PCFitResults->setUsesScrollButtons(false);
    PCFitResults->setElideMode(Qt::ElideNone);
    // Shares the panel with the tabs: AddFitPage hides it and RemoveAllPages shows it again.
    LEmptyText = new QLabel(QStringLiteral("No standard calculation selected"), Panel1);
    LEmptyText->setObjectName(QStringLiteral("LEmptyText"));
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(LEmptyText);
    panelLayout->addWidget(PCFitResults, 1);
    m_scroll->setWidget(Panel1);
    ScrollBarHor = m_scroll->horizontalScrollBar();
    ScrollBarHor->setObjectName(QStringLiteral("ScrollBarHor"));
    ScrollBarVert = m_scroll->verticalScrollBar();
    ScrollBarVert->setObjectName(QStringLiteral("ScrollBarVert"));

    BHelp = new QPushButton(QStringLiteral("&Help"), this);
    BHelp->setObjectName(QStringLiteral("BHelp"));
    connect(BHelp, &QPushButton::clicked, this, &TFitResWindow::BHelpClick);
    BExcelExportButton = new QToolButton(this);
    BExcelExportButton->setObjectName(QStringLiteral("BExcelExportButton"));
    BExcelExportButton->setText(QStringLiteral("Excel"));
    BExcelExportButton->setToolTip(QStringLiteral("Export displayed microplate data to Excel"));
    BExcelExportButton->setAccessibleName(QStringLiteral("Export displayed microplate data to Excel"));
    BExcelExportButton->setFocusPolicy(Qt::StrongFocus);
    connect(BExcelExportButton, &QToolButton::clicked, this, &TFitResWindow::BExcelExportButtonClick);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 6);
    column->addWidget(m_scroll, 1);
    // Kept as a member because AdjustSize needs the height of this row.
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->addWidget(BClose);
    m_buttonRow->addWidget(BHelp);
    m_buttonRow->addWidget(BExcelExportButton);
    m_buttonRow->addStretch(1);
    column->addLayout(m_buttonRow);

    ApplyTabOrder();
    resize(400, 200);
}

// The pages go while the window is still whole, because each deletes its own sheet and that has to
// happen before the tab widget deletes its children.
TFitResWindow::~TFitResWindow()
{
    Pages.clear();
}

// Runs again after each added page. With two pages that have an EC box the order is Close, tabs,
// entry 1, Apply 1, entry 2, Apply 2, Help, Excel. setTabOrder links one pair at a time, so the
// pairs have to be set from first to last.
void TFitResWindow::ApplyTabOrder()
{
    // Close, the pages with their ECx entries, Help, Excel: controls made later would otherwise come last.
    std::vector<QWidget*> order = {BClose, PCFitResults};
    for (const auto& page : Pages)
        if (page->ECEntry)
            order.insert(order.end(), {page->ECEntry, page->ApplyButton});
    order.insert(order.end(), {BHelp, BExcelExportButton});
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// A process that already has a page gets that page emptied and built again, so its tab stays.
// Empty results change nothing, not even a page that exists.
void TFitResWindow::AddFitPage(
    int32_t processId, const QString& caption, bool showGroups, const TGuiFitResArray& results)
{
    if (results.empty())
        return;
    LEmptyText->hide();
    TFitPage* page = &PageFor(processId, [&] { return std::make_unique<TFitPage>(this, processId, caption); });
    ClearPageControls(processId);
    // Through the window: the callback may be given after the page was built.
    page->OnFitChanged = [this] {
        if (OnFitChanged)
            OnFitChanged();
    };
    page->Build(showGroups, results);
    // Set after the build, and followed by one AdjustSize here; later calls come from RefreshGrids
    // when EC values change.
    page->OnResize = [this] { AdjustSize(); };
    ApplyTabOrder();
    AdjustSize();
    if (PCFitResults->currentIndex() < 0 && PCFitResults->count() > 0)
        PCFitResults->setCurrentIndex(0);
    if (QWidget* current = PCFitResults->currentWidget())
        current->show();
}

// A process number of -1 means all pages. The pages and their tabs stay and only lose their
// controls.
void TFitResWindow::ClearPageControls(int32_t processId)
{
    for (const auto& page : Pages)
        if (page && (processId == -1 || page->ProcessId == processId))
            page->ClearControls();
}

// Erasing the page deletes its sheet and with it the tab, which can make another tab current. The
// one that was active is therefore noted first and set again, unless it is the page being removed.
void TFitResWindow::RemovePage(size_t index)
{
    QWidget* active = PCFitResults->currentWidget();
    TFitPage* page = Pages[index].get();
    const bool keepActive = active && active != page->Sheet;
    page->Sheet->hide();
    // Runs the events already queued while the page and its controls still exist.
    QCoreApplication::processEvents();
    Pages.erase(Pages.begin() + std::ptrdiff_t(index));
    if (keepActive)
        PCFitResults->setCurrentWidget(active);
}

// Returns 0 when the page was removed and -1 when the process has none.
int32_t TFitResWindow::RemoveProcessPage(int32_t processId)
{
    const std::optional<size_t> index = PageIndex(processId);
    if (!index)
        return -1;
    RemovePage(*index);
    AdjustSize();
    return 0;
}

// Goes from the last page to the first, so no index shifts. With no pages left, AdjustSize sets
// the tab position but keeps the window's size.
void TFitResWindow::RemoveAllPages()
{
    while (!Pages.empty())
        RemovePage(Pages.size() - 1);
    LEmptyText->show();
    AdjustSize();
}

// A series that is on none of the pages leaves the current tab as it is.
void TFitResWindow::ShowSeriesPage(TChartSeries* series)
{
    if (TFitPage* page = SeriesPage(series))
        PCFitResults->setCurrentWidget(page->Sheet);
}

void TFitResWindow::UpdateCurveColors()
{
    for (const auto& page : Pages)
        page->UpdateColours();
}

void TFitResWindow::Show()
{
    // The first time over the main window, inside its screen; later where the user left it.
    if (!m_placed) {
        PlaceOnMainScreen(this, false);
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
}

// Works from the inside out: the minimum size of each sheet, then the side of the tabs, then the
// tab widget's size hint, which depends on both, and last the window. It has to run after each
// change to the pages or their grids.
void TFitResWindow::AdjustSize()
{
    for (const auto& page : Pages) {
        std::vector<std::pair<QRect, bool>> shown;
        // Asks isHidden and not isVisible, because a control on a page behind another tab is not
        // visible but still needs its room. The flag marks the formula, whose width follows the
        // page.
        for (QObject* child : page->Sheet->children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isHidden())
                shown.emplace_back(widget->geometry(), widget == page->FormulaLabel);
        // Each page keeps room for everything it shows; the window scrolls when it is smaller.
        page->Sheet->setMinimumSize(page->SheetMinimumSize(shown));
    }
    PCFitResults->setTabPosition(FitResultsTabsAtSide(Pages.size()) ? QTabWidget::West : QTabWidget::North);
    if (Pages.empty())
        return;
    FollowWidth();

    // As large as the pages, within the largest size the window takes and within its screen.
    const QMargins margins = layout()->contentsMargins();
    // What surrounds the pages: 4 + 4 = 8 pixels in width, and in height 4 + 6 = 10 plus one
    // spacing and the button row.
    const QSize chrome(margins.left() + margins.right(),
        margins.top() + margins.bottom() + layout()->spacing() + m_buttonRow->sizeHint().height());
    // The tab widget measures its pages anew; the panel's layout answers only after its next activation.
    const QSize content = PCFitResults->minimumSizeHint();
    // Before the window is shown the screen of its parent is used. With neither, the limit is
    // worked out without a screen.
    const QScreen* screen = isVisible() ? this->screen() : nullptr;
    if (!screen && parentWidget())
        screen = parentWidget()->screen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize();
    // The real frame is known only once the window is shown; until then 8 by 32 pixels are
    // assumed.
    const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(8, 32);
    const QSize limit = FitResultsWindowLimit(screen ? &available : nullptr, frame);
    resize(FitResultsWindowSize(content, chrome, limit, style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
    if (isVisible())
        KeepOnScreen(this);
}

// Starts from the stored layout width and not from the label's present width, so repeated calls do
// not add up.
void TFitResWindow::FollowWidth()
{
    // A formula anchored right grows with its page.
    for (const auto& page : Pages)
        if (page->FormulaLabel && page->FormulaAnchoredRight) {
            page->FormulaLabel->resize(
                FollowedFormulaWidth(page->FormulaWidth, page->Sheet->width(), page->FormulaLabel->x()),
                page->FormulaLabel->height());
        }
}

// Each sheet is watched from before it is put into the tab widget, hence the test for a parent.
// Resizing a formula label starts no new round, since only the sheets are watched, and the event
// is passed on in each case.
bool TFitResWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A page's size follows the window through the layouts; its formula follows the page.
    if (event->type() == QEvent::Resize && watched->isWidgetType() && watched->parent())
        FollowWidth();
    return QWidget::eventFilter(watched, event);
}

void TFitResWindow::ScrollBarHorScroll(int position)
{
    ScrollBarHor->setValue(position);
}

void TFitResWindow::ScrollBarVertScroll(int position)
{
    ScrollBarVert->setValue(position);
}

void TFitResWindow::BCloseClick()
{
    close();
}

void TFitResWindow::BHelpClick()
{
    ShowHelpTopic(m_helpContext);
}

// The flag has to be set first, because close runs closeEvent at once and OnClose would be called
// there.
void TFitResWindow::CloseQuietly()
{
    m_quietClose = true;
    close();
}

void TFitResWindow::closeEvent(QCloseEvent* event)
{
    if (!m_quietClose && OnClose)
        OnClose();
    event->accept();
}

// The callback fills in the header. A false result or an empty pointer ends the export without a
// message. The header belongs to this method and lives until the export returns.
void TFitResWindow::BExcelExportButtonClick()
{
    if (!OnGetHeaderInfo)
        return;
    std::unique_ptr<THeaderInfo> header;
    if (!OnGetHeaderInfo(header) || !header)
        return;
    ExportFitResultsWorkbook(*header);
}

// ---- printing

namespace {

// The print job's part bitmaps as the fit results print draws on them.
class TFitPrinterParts : public IFitPrintParts {
public:
    // Keeps only a reference, so the printer has to outlive this object; PrintFitResults makes one
    // for a single call.
    explicit TFitPrinterParts(TZEPPrinter& printer)
        : m_printer(printer)
    { }
    int TargetPixelsPerInch(int target) const override { return m_printer.TargetPixelsPerInch(target); }
    // The returned picture is borrowed: m_part owns it until HandOverPart gives it away, and the
    // next NewPart deletes one that was not handed over.
    QImage* NewPart(int neededHeight, int target) override
    {
        m_part = CreatePrintPartBitmap(&m_printer, neededHeight, target);
        return m_part.get();
    }
    // Moves the part to the printer and leaves m_part empty, so each hand-over needs a NewPart
    // before it. What AddPrintPart writes into position and pageIndex is not used.
    int HandOverPart(const QString& title, double scale, bool closePage, int usedHeight) override
    {
        int position = 0;
        int pageIndex = -1;
        return m_printer.AddPrintPart(std::move(m_part), title, position, pageIndex, scale, closePage, usedHeight);
    }

private:
    TZEPPrinter& m_printer;
    std::unique_ptr<TZEPBitmap> m_part;
};

} // namespace

// Takes each caption from its tab and the colours from the series at the time of printing. A null
// printer or an empty process list returns before anything is drawn.
int TFitResWindow::PrintFitResults(
    TZEPPrinter* printer, const std::vector<int32_t>& processIds, const QString& title, bool closePage, int target)
{
    if (!printer || processIds.empty())
        return prNothingToPrint;
    std::vector<TFitPrintedPage> pages;
    for (TFitPage* page : PagesOf(processIds))
        pages.push_back({page, PCFitResults->tabText(PCFitResults->indexOf(page->Sheet)), page->GridColours()});
    TFitPrinterParts parts(*printer);
    return PrintFitPages(parts, title, target, QApplication::font(), pages, closePage);
}

// ---- the factory

TFitResultsChartsFactory::~TFitResultsChartsFactory()
{
    // Widgets cannot outlive the application object.
    if (QCoreApplication::instance()) {
        // The pointer is null when the window was already deleted, by closing or together with its
        // main form.
        delete m_standards.data();
        delete m_enzyme.data();
    }
}

// Standards has a window of its own and every other kind shares the second. The kind and the main
// form count only when a window is made; an existing window just takes over a callback that is not
// empty. After the user closes a window its pointer is null and the next call makes a new one.
IFitResultsWindow* TFitResultsChartsFactory::GetFitResultsWindow(
    TFitResultsKind kind, std::function<void()> onFitChanged, QObject* mainForm)
{
    QPointer<TFitResWindow>& window = kind == TFitResultsKind::Standards ? m_standards : m_enzyme;
    if (!window)
        window = new TFitResWindow(kind, std::move(onFitChanged), mainForm);
    else if (onFitChanged)
        window->OnFitChanged = std::move(onFitChanged);
    return window.data();
}

// Closes quietly, so the windows' OnClose callbacks are not run.
void TFitResultsChartsFactory::CloseFitResultWindows()
{
    for (QPointer<TFitResWindow>* window : {&m_standards, &m_enzyme}) {
        // Deletion on close may only be queued, so the window can still exist after CloseQuietly.
        // Deleting it here also drops the queued request, and the window is gone when this method
        // returns.
        if (TFitResWindow* form = window->data()) {
            form->CloseQuietly();
            // A window that was never shown is not deleted by its close.
            if (*window)
                delete form;
        }
        *window = nullptr;
    }
}

} // namespace kivo
