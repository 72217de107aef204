/*
 * Builds the modal print page dialog, in which the user picks print objects, orders them, and
 * previews, prints or saves the pages. Choices from the add rows become objects in m_entries, and
 * each sizeable object also gets a frame in m_frames that points at it. Most changes end in
 * RefreshPreview, which lays the entries out through a print job, renders them into m_pages and
 * shows one page; the margin lines and frames are then placed over that picture. Printing and file
 * output lay the same entries out again for the chosen destination. The m_filling flag holds back
 * handlers and refreshes while code sets the controls, and m_busy keeps a refresh from starting
 * inside another. Print options such as ManyPagesPDF and ChartCacheStale are shared state outside
 * the dialog, so the order in which they are set matters.
 */
#include "output/widgets/KivoPrintDialog.h"

#include "core/GlobalPaths.h"
#include "core/ProgramServices.h"
#include "core/SystemUtils.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/widgets/HintWindows.h"
#include "data/ExpImpManager.h"
#include "data/testruns/ViewNames.h"
#include "output/PrinterDevice.h"
#include "output/widgets/HeaderFooterDialog.h"
#include "output/widgets/PrintWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kivo {

namespace {

// The add rows are placed back from this width: a button sits at x = 230 - 21 = 209, and counters
// and label widths are derived from there in SyncAddRows.
constexpr int PanelWidth = 230;
// The limit is compared with "greater than", so a report of exactly 40 pages still counts as short
// and 41 is the first long one. It decides the PDF resolution and whether the preview button frees
// the dialog's own pages first.
constexpr int ManyPages = 40;
// Room between an add row's counter and its button.
constexpr int AddCounterGap = 4;

// The header and footer dialog outlives the print dialogs; one for the program's run.
QPointer<THeaderFooterDialog>& KeptHeaderFooterDlg()
{
    // The QPointer turns null by itself when the dialog is deleted, so callers test it before use.
    // It is returned by reference because HeaderFooterClick stores a newly created dialog in it.
    static QPointer<THeaderFooterDialog> dialog;
    return dialog;
}

QPushButton* pushButton(QWidget* parent, const char* name, const QString& caption, const QString& hint = {})
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default, so Enter would press whichever of them has the
    // focus. Switching that off leaves Enter to the main button, which BuildButtonRow makes the
    // default.
    button->setAutoDefault(false);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

QPixmap addGlyph()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(0, 128, 0), 2));
    p.drawLine(8, 3, 8, 13);
    p.drawLine(3, 8, 13, 8);
    return pixmap;
}

QPixmap orientationPicture(bool landscape)
{
    const QSize size = landscape ? QSize(44, 32) : QSize(32, 44);
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    p.setPen(Qt::gray);
    // The text lines stand 5 pixels apart from y = 6 and stop before the lower edge: the portrait
    // sheet, 44 high, gets seven (6 to 36), the landscape sheet, 32 high, gets five (6 to 26).
    for (int y = 6; y < size.height() - 4; y += 5)
        p.drawLine(5, y, size.width() - 6, y);
    return pixmap;
}

// The page picture, centred, proportional, stretched to fit; mouse moves go to the dialog.
class TPrintPageImage : public QWidget {
public:
    TPrintPageImage(TKivoPrintDialog* dialog, QWidget* parent)
        : QWidget(parent)
        , m_dialog(dialog)
    {
        // Without tracking, Qt sends moves only while a button is held, and the frames could not
        // appear when the mouse merely passes over them.
        setMouseTracking(true);
        setObjectName(QStringLiteral("PageImage"));
    }
    // Not owned: it points into the dialog's m_pages. Whoever empties that array must set this to
    // null first, or the next paint reads freed memory.
    const TZEPBitmap* Page = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!Page || Page->isNull())
            return;
        QPainter p(this);
        // Scales by the tighter side and centres the rest. A page of 1000 x 1400 in a widget of
        // 280 x 360 becomes 257 x 360, drawn from x = (280 - 257) / 2 = 11.
        const QSize fitted = Page->size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, *Page);
    }
    void mouseMoveEvent(QMouseEvent* e) override { m_dialog->PreviewMouseMove(ToDialog(e)); }
    void mousePressEvent(QMouseEvent* e) override { m_dialog->PreviewMouseDown(ToDialog(e)); }
    void mouseReleaseEvent(QMouseEvent* e) override { m_dialog->PreviewMouseUp(ToDialog(e)); }

private:
    // The dialog keeps its frames and lines in its own coordinates, so positions are mapped from
    // this widget before they are handed on.
    QPoint ToDialog(QMouseEvent* e) const { return mapTo(m_dialog, e->position().toPoint()); }
    TKivoPrintDialog* m_dialog;
};

// A page layout line over the preview.
class TLayoutLineWidget : public QWidget {
public:
    TLayoutLineWidget(TKivoPrintDialog* dialog, int tag)
        : QWidget(dialog)
        , m_dialog(dialog)
        , m_tag(tag)
    {
        // The tag is the line's index in the dialog's m_lineWidgets, m_hints and m_lines, and is
        // passed back with each mouse call so that the dialog knows which line is meant.
        setObjectName(QStringLiteral("MarginLine%1").arg(tag));
        setProperty("Tag", tag);
        setMouseTracking(true);
        const bool vertical = tag == mlLeft || tag == mlRight;
        setCursor(vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        hide();
    }
    bool Solid = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor colour = m_tag >= mlBegin ? QColor(0, 128, 128) : QColor(128, 128, 128);
        QPen pen(colour, 2, Solid ? Qt::SolidLine : (m_tag == mlEnd ? Qt::DotLine : Qt::DashLine));
        p.setPen(pen);
        // The orientation is read from the widget's shape. The line runs at offset 1 so that the
        // 2-pixel pen covers offsets 0 and 1 and is not clipped at the widget's edge.
        if (width() > height())
            p.drawLine(0, 1, width(), 1);
        else
            p.drawLine(1, 0, 1, height());
    }
    void enterEvent(QEnterEvent*) override { m_dialog->LineEnter(m_tag); }
    void leaveEvent(QEvent*) override { m_dialog->LineLeave(m_tag); }
    void mousePressEvent(QMouseEvent*) override { m_dialog->LinePress(m_tag); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // Tracking is on, so moves also arrive without a button; those must not reach LineMove.
        // While the button is held Qt keeps sending the moves here, even when the mouse has left
        // the thin line.
        if (e->buttons() & Qt::LeftButton)
            m_dialog->LineMove(m_tag, mapTo(m_dialog, e->position().toPoint()));
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_dialog->LineRelease(m_tag); }

private:
    TKivoPrintDialog* m_dialog;
    int m_tag;
};

// A dotted blue edge of a frame; the mouse goes through it to the page image.
class TFrameLine : public QWidget {
public:
    explicit TFrameLine(QWidget* parent)
        : QWidget(parent)
    {
        // The edges lie above the page image. If they took the mouse, the image would miss moves
        // and presses exactly on the border, where resizing starts.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    bool Solid = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Solid ? QColor(Qt::blue) : QColor(Qt::white));
        if (!Solid) {
            p.setPen(QPen(Qt::blue, 1, Qt::DotLine));
            if (width() >= height())
                p.drawLine(0, 0, width(), 0);
            else
                p.drawLine(0, 0, 0, height());
        }
    }
};

// The selected list: bold entries, dragging marked by a black line, double clicks edit comments.
class TSelectedList : public QListWidget {
public:
    TSelectedList(TKivoPrintDialog* dialog, TListDrag& drag)
        : QListWidget(dialog)
        , m_dialog(dialog)
        , m_drag(drag)
    {
        setObjectName(QStringLiteral("LBSelected"));
        QFont f = font();
        f.setBold(true);
        setFont(f);
        setSelectionMode(QAbstractItemView::SingleSelection);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        QListWidget::mousePressEvent(e);
        // Row -1 means that the press hit no entry; mouseMoveEvent then leaves the move to the
        // base class and no drag can start.
        m_pressed = indexAt(e->position().toPoint()).row();
        m_dragging = false;
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // A move with the left button held on an entry is handled here alone, so the base class
        // cannot change the selection while an entry is being dragged.
        if (!(e->buttons() & Qt::LeftButton) || m_pressed < 0)
            return QListWidget::mouseMoveEvent(e);
        const int over = indexAt(e->position().toPoint()).row();
        // The drag starts only when the mouse reaches another row, so a click with a slight shake
        // stays a click. Start must come before Mark, which judges the target against the dragged
        // row.
        if (!m_dragging && over != m_pressed && over >= 0) {
            m_dragging = true;
            m_drag.Start(m_pressed);
        }
        // Over the empty part of the list the row is -1 and the mark stays at the last row it was
        // on.
        if (m_dragging && over >= 0) {
            m_markBelow = m_drag.Mark(over);
            m_markRow = over;
            viewport()->update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (m_dragging) {
            m_dragging = false;
            // The mark is cleared before DropEntry, because a successful drop refills the list and
            // the old row number would then mark another entry. A release below the last entry
            // passes -1 as the target.
            m_markRow = -1;
            viewport()->update();
            m_dialog->DropEntry(m_drag.Dragged(), indexAt(e->position().toPoint()).row());
        } else
            QListWidget::mouseReleaseEvent(e);
        m_pressed = -1;
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        const int row = indexAt(e->position().toPoint()).row();
        if (row >= 0)
            m_dialog->EditComment(row);
    }
    void paintEvent(QPaintEvent* e) override
    {
        QListWidget::paintEvent(e);
        // The list can be refilled while a mark is set, so the row is checked for an item before
        // its rectangle is asked for.
        if (m_markRow < 0 || !item(m_markRow))
            return;
        const QRect r = visualItemRect(item(m_markRow));
        QPainter p(viewport());
        p.setPen(QPen(Qt::black, 2));
        const int y = m_markBelow ? r.bottom() : r.top() + 1;
        p.drawLine(0, y, width() - 4, y);
    }

private:
    TKivoPrintDialog* m_dialog;
    TListDrag& m_drag;
    int m_pressed = -1;
    bool m_dragging = false;
    int m_markRow = -1;
    bool m_markBelow = false;
};

Qt::CursorShape cursorShape(TFrameCursor cursor)
{
    switch (cursor) {
    case TFrameCursor::Horizontal:
        return Qt::SizeHorCursor;
    case TFrameCursor::Vertical:
        return Qt::SizeVerCursor;
    case TFrameCursor::DiagonalNWSE:
        return Qt::SizeFDiagCursor;
    case TFrameCursor::DiagonalNESW:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// The chosen objects gave no page (a table without shown data, charts without curves): said as it is.
void InformNothingToPrint(QObject* owner)
{
    Inform(QStringLiteral("The chosen print objects hold no data: there is nothing to print.\rShow data in the "
                          "workflow tree first, or choose other print objects."),
        QStringLiteral("Print"), owner);
}

} // namespace

// --- frames ---

TFrame::TFrame(QWidget* dialog)
{
    // The index gives the edge: 0 is the top, 1 the left, 2 the right and 3 the bottom. SetBounds
    // and Bounds rely on this order.
    for (auto& line : m_lines)
        line = new TFrameLine(dialog);
}

TFrame::~TFrame()
{
    // The edges are also children of the dialog, so Qt may have deleted them first; deleting a
    // null pointer does nothing.
    for (auto& line : m_lines)
        delete line.data();
}

// Places four strips one pixel thick. The right and bottom ones lie at left + width and top +
// height, one pixel beyond the last pixel of the equivalent QRect: with left 10 and width 50 the
// rectangle ends at x = 59 and the right edge is at x = 60.
void TFrame::SetBounds(int left, int top, int width, int height)
{
    if (m_lines[0])
        m_lines[0]->setGeometry(left, top, width, 1);
    if (m_lines[1])
        m_lines[1]->setGeometry(left, top, 1, height);
    if (m_lines[2])
        m_lines[2]->setGeometry(left + width, top, 1, height);
    if (m_lines[3])
        m_lines[3]->setGeometry(left, top + height, width, 1);
}

// Reads the rectangle back from the widgets: position and height from the left edge, width from
// the top edge. If either is gone the answer is an empty rectangle.
QRect TFrame::Bounds() const
{
    if (!m_lines[0] || !m_lines[1])
        return {};
    return QRect(m_lines[1]->x(), m_lines[1]->y(), m_lines[0]->width(), m_lines[1]->height());
}

void TFrame::SetVisible(bool visible)
{
    // The wish is kept apart from the widgets' own state, since a child widget reports itself as
    // not visible while its dialog is hidden.
    m_visible = visible;
    for (auto& line : m_lines)
        if (line)
            line->setVisible(visible);
}

void TFrame::BringToFront()
{
    for (auto& line : m_lines)
        if (line)
            line->raise();
}

void TFrame::SetSolid(bool solid)
{
    for (auto& line : m_lines)
        if (line) {
            // The cast holds because the constructor fills m_lines with TFrameLine objects and
            // nothing else.
            static_cast<TFrameLine*>(line.data())->Solid = solid;
            line->update();
        }
}

TSizeableObjectFrame::TSizeableObjectFrame(QWidget* dialog, TSizeablePrintObj* entry)
    : Rules(entry)
    , Frame(dialog)
{ }

void TSizeableObjectFrame::SetGeometry(const QRect& area, double xScale, double yScale, int topBound, int bottomBound)
{
    Rules.SetGeometry(area, xScale, yScale, topBound, bottomBound);
    PlaceFrame();
}

void TSizeableObjectFrame::PlaceFrame()
{
    // When the rules decline to place the entry, the edges keep their last position.
    if (!Rules.PlaceFrame())
        return;
    const QRect r = Rules.Rect();
    Frame.SetBounds(r.left(), r.top(), r.width(), r.height());
    // Raising is limited to a shown frame; a hidden one is raised by PreviewMouseMove at the
    // moment it appears.
    if (Frame.Visible())
        Frame.BringToFront();
}

// --- the dialog ---

TKivoPrintDialog::TKivoPrintDialog(const TPrintDialogArgs& args, QWidget* owner)
    : TZEPPrintDialog(owner)
    , m_settings(args.Kinds)
    , m_onGetText(args.OnGetText)
    , m_defaultTables(args.DefaultTables)
    , m_header(args.Header)
    , m_footer(args.Footer)
{
    setObjectName(QStringLiteral("KivoPrintDialog"));
    setWindowTitle(QStringLiteral("Define Print Pages"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setProperty("HelpContext", PrintDialogHelpContext);
    // Set before the widgets are built and connected, so that adding the initially selected
    // objects does not refill the list or refresh the preview for each one. The lists are
    // synchronised once at the end, after the flag is cleared.
    m_filling = true;
    BuildWidgets();
    for (int i = 0; i < MarginLineCount; ++i) {
        // The lines are made after the other widgets and are children of the dialog itself, so
        // they stack above the preview picture.
        m_lineWidgets[size_t(i)] = new TLayoutLineWidget(this, i);
        m_hints[size_t(i)] = new TMyHintWindow(this);
        m_hints[size_t(i)]->setObjectName(QStringLiteral("MarginHint%1").arg(i));
    }
    m_lines.Show(false, false, false);

    // Each call gets the y at which the next free row starts and returns the one after its own
    // rows, so the kinds are stacked in the order of the settings. An unavailable kind takes no
    // room, yet it is still added if it is marked as selected.
    int y = 5;
    if (m_settings)
        for (const auto& kind : *m_settings) {
            if (kind->Available)
                y = CreateAddControls(kind.get(), y, 9);
            if (kind->Selected)
                AddPrintObject(kind.get(), QString(), -1, -1, -1, -1, -1, nullptr);
        }
    m_panel->setMinimumHeight(y + 5);
    const int height = std::max(395, m_panel->y() + y + 120);
    resize(std::max(width(), 980), std::max(height, 560));
    setMinimumHeight(std::min(height, 395) == height ? 395 : height);
    RestoreBounds(this, QStringLiteral("KivoPrintDialog"));

    IPrinterDevice* printer = GetPrinterDevice();
    printer->SetLandscape(false);
    m_destination->clear();
    const QStringList printers = printer->Printers();
    m_destination->addItems(printers);
    // The list holds the printers first, then PDF, then HTML. With three printers these are 0 to
    // 2, PDF is 3 and HTML is 4, so an index below m_pdfIndex is also the printer's index in the
    // device.
    m_pdfIndex = int(printers.size());
    m_destination->addItem(QStringLiteral("PDF File"));
    m_destination->addItem(QStringLiteral("HTML File(s)"));
    // Without a printer a printer entry would print nothing: the PDF file is the destination then.
    const int current = printer->PrinterIndex();
    m_destination->setCurrentIndex(current >= 0 && current < m_pdfIndex ? current : m_pdfIndex);
    // Called directly because setCurrentIndex sends no signal when the index is already current,
    // as with the first printer, which the combo box selected while it was being filled. By now
    // m_pdfIndex has its final value.
    DestinationChanged();

    m_rowsVisible = args.OfferRowTables;
    m_rowTables->setVisible(m_rowsVisible);
    m_fitVisible = args.HasCharts && AdvancedChartScaling;
    m_fitCharts->setVisible(m_fitVisible);
    SyncOrientationRadios();
    m_landscapeState = Landscape();
    PrintGeneratorFlags().NextToFitResult = false;
    m_filling = false;
    SyncAddRows();
    SyncList();
}

TKivoPrintDialog::~TKivoPrintDialog()
{
    if (THeaderFooterDialog* dlg = KeptHeaderFooterDlg()) {
        // The kept dialog outlives this one and its two callbacks capture this. They are cleared
        // here, or a later click on its buttons would call into a destroyed object.
        dlg->hide();
        dlg->OnApply = nullptr;
        dlg->OnCancel = nullptr;
    }
    // The frames hold bare pointers to entries, so they go before the entries they point to.
    m_frames.clear();
    m_entries.Clear();
}

void TKivoPrintDialog::BuildWidgets()
{
    auto* root = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    root->addLayout(columns, 1);
    columns->addLayout(BuildObjectsColumn());
    columns->addLayout(BuildSelectedColumn());
    columns->addLayout(BuildPreviewColumn(), 1);
    // The signals are connected last, when every widget that a handler may touch exists.
    root->addLayout(BuildButtonRow());
    ConnectWidgets();
}

// Left: printer settings and the available objects.
QVBoxLayout* TKivoPrintDialog::BuildObjectsColumn()
{
    auto* left = new QVBoxLayout;
    auto* group = new QGroupBox(QStringLiteral(" Printer Settings "), this);
    group->setObjectName(QStringLiteral("GBPrinter"));
    auto* g = new QGridLayout(group);
    m_orientationPicture = new QLabel(group);
    m_orientationPicture->setObjectName(QStringLiteral("IOrientation"));
    g->addWidget(m_orientationPicture, 0, 0, 3, 1);
    auto* orientationCaption = new QLabel(QStringLiteral("Print orientation:"), group);
    QFont bold = orientationCaption->font();
    bold.setBold(true);
    orientationCaption->setFont(bold);
    g->addWidget(orientationCaption, 0, 1);
    m_landscape = new QRadioButton(QStringLiteral("Landscape"), group);
    m_landscape->setObjectName(QStringLiteral("RBLandscape"));
    m_portrait = new QRadioButton(QStringLiteral("Portrait"), group);
    m_portrait->setObjectName(QStringLiteral("RBPortrait"));
    g->addWidget(m_landscape, 1, 1);
    g->addWidget(m_portrait, 2, 1);
    m_printerSetup = pushButton(
        group, "BPrinterSetup", QStringLiteral("Printer &Setup..."), QStringLiteral("Open the Printer Setup Window"));
    g->addWidget(m_printerSetup, 3, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Print destination: "), group), 4, 0, 1, 2);
    m_destination = new QComboBox(group);
    m_destination->setObjectName(QStringLiteral("CBDestination"));
    g->addWidget(m_destination, 5, 0, 1, 2);
    left->addWidget(group);
    left->addWidget(new QLabel(QStringLiteral("Available Print Objects: "), this));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("PAvailable"));
    m_panel->setAutoFillBackground(true);
    QPalette white = m_panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_panel->setPalette(white);
    m_panel->setFixedWidth(PanelWidth);
    scroll->setWidget(m_panel);
    // The panel may grow in height with the scroll area while its fixed width stays. With the
    // horizontal bar off, the area is made 4 pixels wider so that the rows need no sideways
    // scrolling.
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(PanelWidth + 4);
    left->addWidget(scroll, 1);
    return left;
}

// Middle: the selected list.
QVBoxLayout* TKivoPrintDialog::BuildSelectedColumn()
{
    auto* middle = new QVBoxLayout;
    auto* selectedCaption = new QLabel(QStringLiteral("Selected Print Objects:"), this);
    middle->addWidget(selectedCaption);
    m_list = new TSelectedList(this, m_drag);
    m_list->setMinimumWidth(220);
    middle->addWidget(m_list, 1);
    auto* listButtons = new QHBoxLayout;
    m_up = pushButton(this, "BUp", QStringLiteral("Up"), QStringLiteral("Move object up"));
    m_down = pushButton(this, "BDown", QStringLiteral("Down"), QStringLiteral("Move object down"));
    m_delete = pushButton(
        this, "BDelete", QStringLiteral("Delete"), QStringLiteral("Remove selected object from print list"));
    m_break = pushButton(this, "BPageBreak", QStringLiteral("Page Break"),
        QStringLiteral("Insert a page break after the selected Object or at the end of the list"));
    for (QPushButton* b : {m_up, m_down, m_delete, m_break})
        listButtons->addWidget(b);
    middle->addLayout(listButtons);
    m_rowTables = new QCheckBox(QStringLiteral("Print each data row in a separate microplate table"), this);
    m_rowTables->setObjectName(QStringLiteral("CBRowTables"));
    m_fitCharts = new QCheckBox(QStringLiteral("Fit Charts to Print Page Width"), this);
    m_fitCharts->setObjectName(QStringLiteral("CBFitCharts"));
    // Checked before ConnectWidgets runs, so this start value triggers no handler.
    m_fitCharts->setChecked(true);
    middle->addWidget(m_rowTables);
    middle->addWidget(m_fitCharts);
    return middle;
}

// Right: the preview.
QVBoxLayout* TKivoPrintDialog::BuildPreviewColumn()
{
    auto* right = new QVBoxLayout;
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("PreviewBevel"));
    bevel->setFrameShape(QFrame::Panel);
    bevel->setFrameShadow(QFrame::Sunken);
    m_bevel = bevel;
    auto* bevelLayout = new QVBoxLayout(bevel);
    bevelLayout->setContentsMargins(4, 4, 4, 4);
    m_image = new TPrintPageImage(this, bevel);
    // The minimum keeps a readable preview; the picture takes any further room and scales the page
    // to it.
    m_image->setMinimumSize(280, 360);
    bevelLayout->addWidget(m_image);
    right->addWidget(bevel, 1);
    auto* nav = new QHBoxLayout;
    nav->addWidget(new QLabel(QStringLiteral("Page No.:"), this));
    m_pageNo = new QLabel(QStringLiteral("-"), this);
    m_pageNo->setObjectName(QStringLiteral("LPageNo"));
    nav->addWidget(m_pageNo);
    nav->addWidget(new QLabel(QStringLiteral("of"), this));
    m_pageCountLabel = new QLabel(QStringLiteral("-"), this);
    m_pageCountLabel->setObjectName(QStringLiteral("LPageCount"));
    nav->addWidget(m_pageCountLabel);
    nav->addStretch(1);
    m_prev = pushButton(this, "BPrevPage", QStringLiteral("<"), QStringLiteral("Previous page"));
    m_next = pushButton(this, "BNextPage", QStringLiteral(">"), QStringLiteral("Next page"));
    m_prev->setEnabled(false);
    m_next->setEnabled(false);
    nav->addWidget(m_prev);
    nav->addWidget(m_next);
    right->addLayout(nav);
    return right;
}

// Bottom: the buttons.
QHBoxLayout* TKivoPrintDialog::BuildButtonRow()
{
    auto* buttons = new QHBoxLayout;
    m_pageSetup
        = pushButton(this, "BPageSetup", QStringLiteral("Page Setup..."), QStringLiteral("Define Page Margins"));
    m_showMargins = pushButton(this, "BShowMargins", QStringLiteral("Margins"), QStringLiteral("Show Page Margins"));
    m_showMargins->setCheckable(true);
    m_headerFooter = pushButton(
        this, "BHeaderFooter", QStringLiteral("Header / &Footer"), QStringLiteral("Define Header and Footer"));
    m_printSettings = pushButton(this, "BPrintSettings", QStringLiteral("Print Settings..."));
    m_preview = pushButton(this, "BPreview", QStringLiteral("Pre&view"), QStringLiteral("Open the Preview Window"));
    m_mainButton = pushButton(this, "BPrint", QStringLiteral("&Print"));
    m_mainButton->setDefault(true);
    m_close = pushButton(this, "BClose", QStringLiteral("&Close"));
    m_help = pushButton(this, "BHelp", QStringLiteral("&Help"));
    for (QPushButton* b : {m_pageSetup, m_showMargins, m_headerFooter, m_printSettings, m_preview})
        buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton* b : {m_mainButton, m_close, m_help})
        buttons->addWidget(b);
    return buttons;
}

void TKivoPrintDialog::ConnectWidgets()
{
    connect(m_destination, &QComboBox::currentIndexChanged, this, [this] { DestinationChanged(); });
    // The two radio buttons share a parent and exclude each other, so this one toggles on a change
    // in either direction and the portrait button needs no connection. The guard lets SetLandscape
    // set the radios without running the click logic.
    connect(m_landscape, &QRadioButton::toggled, this, [this](bool) {
        if (!m_filling)
            OrientationClick();
    });
    connect(m_printerSetup, &QPushButton::clicked, this, [this] { PrinterSetupClick(); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_filling)
            SelectEntry(row);
    });
    connect(m_up, &QPushButton::clicked, this, [this] { MoveUpClick(); });
    connect(m_down, &QPushButton::clicked, this, [this] { MoveDownClick(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(m_break, &QPushButton::clicked, this, [this] { PageBreakClick(); });
    // The option is stored even while filling, but the pages are rebuilt only when a microplate
    // view is among the entries, since the others do not depend on it.
    connect(m_rowTables, &QCheckBox::toggled, this, [this](bool on) {
        PrintGeneratorFlags().RowTablesOption = on;
        if (!m_filling && m_entries.HoldsKind(pkMicroplateView))
            RefreshPreview(true);
    });
    connect(m_fitCharts, &QCheckBox::toggled, this, [this](bool) {
        TPrintGeneratorFlags& flags = PrintGeneratorFlags();
        const bool fit = FitCharts();
        // Compared with the stored option and not with the old check state, so that SetFitCharts
        // or a toggle that brings no new value does not throw away the chart cache.
        if (fit != flags.FitChartsOption) {
            flags.FitChartsOption = fit;
            flags.ChartCacheStale = true;
            if (!m_filling)
                RefreshPreview(true);
        }
    });
    connect(m_prev, &QPushButton::clicked, this, [this] { PrevClick(); });
    connect(m_next, &QPushButton::clicked, this, [this] { NextClick(); });
    connect(m_pageSetup, &QPushButton::clicked, this, [this] { PageSetupClick(); });
    connect(m_showMargins, &QPushButton::toggled, this, [this](bool on) { ToggleMarginLines(on); });
    connect(m_headerFooter, &QPushButton::clicked, this, [this] { HeaderFooterClick(); });
    connect(m_printSettings, &QPushButton::clicked, this, [this] { PrintSettingsClick(); });
    connect(m_preview, &QPushButton::clicked, this, [this] { BPreviewClick(); });
    connect(m_mainButton, &QPushButton::clicked, this, [this] { Print(); });
    connect(m_close, &QPushButton::clicked, this, [this] {
        ClosePreviewWindow();
        reject();
    });
    connect(m_help, &QPushButton::clicked, this, [this] {
        // Changing a window flag hides the window in Qt, so show() must follow. Without the
        // stay-on-top flag the help window can come in front of the dialog.
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        show();
        ShowHelpTopic(PrintDialogHelpContext);
    });
}

int TKivoPrintDialog::CreateAddControls(TPrintObjSetting* kind, int y, int indent)
{
    // The callback adds a sub-kind, with its position in the parent as sub-index and the parent's
    // name as prefix. A kind without a parent gets index -1 and no prefix.
    return m_addRows.Create(kind, y, indent, [this](TPrintObjSetting* sub) {
        TPrintObjSetting* parent = sub->Parent;
        int index = -1;
        for (int i = 0; parent && i < parent->SubCount(); ++i)
            if (parent->GetSub(i) == sub)
                index = i;
        AddPrintObject(sub, parent ? parent->Name + QLatin1Char(' ') : QString(), index, -1, -1, -1, -1, nullptr);
    });
}

void TKivoPrintDialog::SyncAddRows()
{
    const auto& rows = m_addRows.Rows();
    static const QPixmap glyph = addGlyph();
    // Widgets are created only for rows that have none yet; existing ones stay. The three vectors
    // therefore run parallel to m_addRows.Rows(), and row i must always belong to the widgets at
    // i.
    while (m_addLabels.size() < rows.size()) {
        const TAddRow& row = rows[m_addLabels.size()];
        auto* label = new QLabel(row.Kind->Name, m_panel);
        label->setObjectName(row.LabelName());
        label->move(row.Indent, row.Y - 2);
        label->setCursor(Qt::PointingHandCursor);
        // The label acts as a second add button: eventFilter turns a mouse release on it into
        // AddButtonClick and makes it bold under the mouse.
        label->installEventFilter(this);
        auto* button = new QToolButton(m_panel);
        button->setObjectName(row.ButtonName());
        button->setIcon(QIcon(glyph));
        button->setGeometry(PanelWidth - 21, row.Y, 16, 16);
        button->setAccessibleName(QStringLiteral("Add ") + row.Kind->Name);
        // The handler keeps the name by value, because the reference to the row could dangle once
        // more rows are created.
        const QString name = row.ButtonName();
        connect(button, &QToolButton::clicked, this, [this, name] { AddButtonClick(name); });
        auto* counter = new QLabel(m_panel);
        counter->setObjectName(row.CounterName());
        counter->move(PanelWidth - 53, row.Y);
        label->show();
        button->show();
        counter->show();
        // Tab reaches the add buttons between the destination and the selected list, as they stand.
        QWidget::setTabOrder(m_addButtons.empty() ? static_cast<QWidget*>(m_destination) : m_addButtons.back(), button);
        // Placing the list after each new button keeps the chain closed: destination, first
        // button, further buttons, list.
        QWidget::setTabOrder(button, m_list);
        m_addLabels.push_back(label);
        m_addButtons.push_back(button);
        m_counters.push_back(counter);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const TAddRow& row = rows[i];
        m_addLabels[i]->setEnabled(row.Enabled);
        m_addButtons[i]->setEnabled(row.Enabled);
        QPalette pal = m_addLabels[i]->palette();
        pal.setColor(QPalette::WindowText, row.Kind->Count > 0 ? QColor(Qt::blue) : QColor(Qt::black));
        m_addLabels[i]->setPalette(pal);
        m_counters[i]->setText(TAddRows::CounterText(*row.Kind));
        // The text must be sized first, since the next step uses the counter's width. With the
        // button at 209 and a counter 30 wide, the counter starts at 209 - 4 - 30 = 175.
        m_counters[i]->adjustSize();
        // Right-aligned a few pixels before its button: "(0/30)" is wider than "(1/3)".
        m_counters[i]->move(m_addButtons[i]->x() - AddCounterGap - m_counters[i]->width(), row.Y);
        m_counters[i]->setVisible(row.CounterVisible);
    }
    // Every label stops before the widest counter, so the names line up.
    int countersLeft = PanelWidth - 53;
    // Hidden counters do not narrow the names. If the leftmost visible counter starts at 175, a
    // label with indent 9 gets 175 - 3 - 9 = 163 pixels; max(0, ...) guards a deep indent.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].CounterVisible)
            countersLeft = std::min(countersLeft, m_counters[i]->x());
    for (size_t i = 0; i < rows.size(); ++i)
        m_addLabels[i]->setFixedWidth(std::max(0, countersLeft - 3 - rows[i].Indent));
}

void TKivoPrintDialog::SyncList()
{
    const bool filling = m_filling;
    // Clearing the list and setting the row both send currentRowChanged. Without the flag the
    // handler would pass -1 to SelectEntry and lose the selection in m_entries before it is
    // restored. The old value is put back, so a call from within another fill stays quiet.
    m_filling = true;
    m_list->clear();
    for (int i = 0; i < m_entries.Count(); ++i)
        m_list->addItem(m_entries.At(i).Text);
    m_list->setCurrentRow(m_entries.Selected());
    m_filling = filling;
    UpdateListButtons();
}

void TKivoPrintDialog::UpdateListButtons()
{
    const bool selected = m_entries.Selected() >= 0;
    m_up->setEnabled(selected);
    m_down->setEnabled(selected);
    m_delete->setEnabled(selected);
}

void TKivoPrintDialog::AddPrintObject(TPrintObjSetting* kind, const QString& prefix, int32_t subIndex, int32_t left,
    int32_t top, int32_t width, int32_t height, const TCommentSettings* comment)
{
    if (!kind)
        return;
    // A kind with sub-kinds is only a group: each available, enabled sub-kind that can still be
    // added is added by recursion, its name prefixed with the group's. A group "A" with a sub-kind
    // "B" gives the entry "A B". The group's own counter goes up once, after its sub-kinds.
    if (kind->SubCount() > 0) {
        for (int i = 0; i < kind->SubCount(); ++i) {
            TPrintObjSetting* sub = kind->GetSub(i);
            if (sub->Available && sub->Enabled && m_addRows.AddEnabled(sub))
                AddPrintObject(sub, prefix + kind->Name + QLatin1Char(' '), i, -1, -1, -1, -1, comment);
        }
        m_addRows.UpdateCounter(kind, true);
        SyncAddRows();
        return;
    }
    std::unique_ptr<TPrintObj> object = CreatePrintObject(kind, prefix, subIndex, left, top, width, height, comment);
    // A new comment without text is asked for before anything is stored. If the answer is blank
    // the object is dropped here, and neither the list nor the counter has changed.
    if (auto* note = dynamic_cast<TPrintCommentObj*>(object.get()); note && note->Text.isEmpty()) {
        QString answer;
        int alignment = note->Alignment;
        TFontRec font = note->Font;
        ZEPTextAlignmentBox(this, QStringLiteral("Enter a comment:"), QStringLiteral("Print Comment"), answer, -1,
            QString(), 1000, alignment, font);
        setResult(0);
        Front();
        if (answer.trimmed().isEmpty())
            return;
        note->Text = answer;
        note->Alignment = uint8_t(alignment);
        note->Font = font;
    }
    if (auto* sizeable = dynamic_cast<TSizeablePrintObj*>(object.get())) {
        // The frame takes a bare pointer to the object, which stays valid when ownership moves to
        // m_entries below, because only the unique_ptr moves. DeleteClick must therefore remove
        // the frame before the entry.
        auto frame = std::make_unique<TSizeableObjectFrame>(this, sizeable);
        frame->OnChange = [this] { RefreshPreview(true); };
        m_frames.push_back(std::move(frame));
    }
    object->SubIndex = subIndex;
    // DeleteClick uses this link to count the kind down again when the entry is removed.
    object->Setting = kind;
    object->Prefix = prefix;
    const QString text = prefix + kind->Name;
    m_entries.Insert(text, std::move(object));
    m_addRows.UpdateCounter(kind, true);
    if (!m_filling) {
        SyncAddRows();
        SyncList();
    }
}

void TKivoPrintDialog::AddPageBreak()
{
    m_entries.AddPageBreak();
    if (!m_filling)
        SyncList();
}

void TKivoPrintDialog::AddButtonClick(const QString& controlName)
{
    // The name may be that of an add button or of its label, as both lead here. An unknown name or
    // a kind that can take no more entries ends the call.
    TPrintObjSetting* kind = m_addRows.KindOfControl(controlName);
    if (!kind || !m_addRows.AddEnabled(kind))
        return;
    if (TPrintObjSetting* parent = kind->Parent) {
        int index = 0;
        for (int i = 0; i < parent->SubCount(); ++i)
            if (parent->GetSub(i) == kind)
                index = i;
        AddPrintObject(kind, parent->Name + QLatin1Char(' '), index, -1, -1, -1, -1, nullptr);
        // AddPrintObject counts the sub-kind itself; adding it singly must also raise the group's
        // counter, which the group branch there would otherwise do.
        m_addRows.UpdateCounter(parent, true);
    } else
        AddPrintObject(kind, QString(), -1, -1, -1, -1, -1, nullptr);
    SyncAddRows();
    SyncList();
    RefreshPreview(true);
}

void TKivoPrintDialog::SelectEntry(int index)
{
    m_entries.SetSelected(index);
    UpdateListButtons();
}

void TKivoPrintDialog::DeleteClick()
{
    const int selected = m_entries.Selected();
    if (selected < 0)
        return;
    // An entry without an object, or an object without a setting, has no counter to lower. The
    // frames that point at the object are erased before RemoveSelected takes the entry away.
    if (TPrintObj* object = m_entries.Object(selected)) {
        if (object->Setting)
            m_addRows.UpdateCounter(object->Setting, false);
        std::erase_if(m_frames, [object](const auto& f) { return f->Rules.Entry() == object; });
    }
    m_entries.RemoveSelected();
    SyncAddRows();
    SyncList();
    RefreshPreview(true);
}

void TKivoPrintDialog::MoveUpClick()
{
    // A move that changes nothing, as at the top of the list, saves the costly rebuild of the
    // pages.
    if (m_entries.MoveUp()) {
        SyncList();
        RefreshPreview(true);
    }
}

void TKivoPrintDialog::MoveDownClick()
{
    if (m_entries.MoveDown()) {
        SyncList();
        RefreshPreview(true);
    }
}

void TKivoPrintDialog::PageBreakClick()
{
    m_entries.AddPageBreak();
    SyncList();
    RefreshPreview(true);
}

void TKivoPrintDialog::DropEntry(int dragged, int over)
{
    // Start is repeated here so that the drop works from the two row numbers alone, without a
    // preceding mouse drag.
    m_drag.Start(dragged);
    if (!m_drag.Drop(m_entries, over))
        return;
    SyncList();
    RefreshPreview(true);
}

void TKivoPrintDialog::EditComment(int index)
{
    // Other entries, and rows without an object, give null here, so a double click on them does
    // nothing.
    auto* note = dynamic_cast<TPrintCommentObj*>(m_entries.Object(index));
    if (!note)
        return;
    QString answer;
    int alignment = note->Alignment;
    TFontRec font = note->Font;
    ZEPTextAlignmentBox(this, QStringLiteral("Enter a comment:"), QStringLiteral("Print Comment"), answer, -1,
        note->Text, 1000, alignment, font);
    setResult(0);
    Front();
    // Compared before the new values are stored, or the difference would be lost. Alignment and
    // font are taken over even if the text is blank; a blank text keeps the old one.
    bool changed = alignment != note->Alignment || !(font == note->Font);
    note->Alignment = uint8_t(alignment);
    note->Font = font;
    if (!answer.trimmed().isEmpty() && answer != note->Text) {
        note->Text = answer;
        changed = true;
    }
    RefreshPreview(changed);
}

// --- orientation and destinations ---

bool TKivoPrintDialog::Landscape() const
{
    return m_landscape->isChecked();
}

void TKivoPrintDialog::SetLandscape(bool landscape, bool notify)
{
    const bool filling = m_filling;
    // Blocks the toggled handler; whether the click logic runs is decided by notify alone, and it
    // then runs once.
    m_filling = true;
    (landscape ? m_landscape : m_portrait)->setChecked(true);
    m_orientationPicture->setPixmap(orientationPicture(landscape));
    m_filling = filling;
    if (notify)
        OrientationClick();
}

void TKivoPrintDialog::SyncOrientationRadios()
{
    SetLandscape(GetPrinterDevice()->Landscape(), false);
}

void TKivoPrintDialog::OrientationClick()
{
    const bool landscape = Landscape();
    GetPrinterDevice()->SetLandscape(landscape);
    m_orientationPicture->setPixmap(orientationPicture(landscape));
    // Compared with the last orientation that was laid out. The pages are rebuilt only on a real
    // change; showEvent inverts m_landscapeState on purpose to force one.
    const bool changed = landscape != m_landscapeState;
    m_landscapeState = landscape;
    PrintGeneratorFlags().ChartCacheStale = changed;
    // The printable area depends on the orientation just given to the printer, so it is read again
    // before the pages are laid out.
    ReadPrinterPhysicalArea();
    RefreshPreview(changed);
}

bool TKivoPrintDialog::FitCharts() const
{
    // While the box is hidden the charts are always fitted, whatever its check state says.
    return m_fitVisible ? m_fitCharts->isChecked() : true;
}

bool TKivoPrintDialog::FitChartsVisible() const
{
    return m_fitVisible;
}

void TKivoPrintDialog::SetFitCharts(bool on)
{
    m_fitCharts->setChecked(on);
    // If the check state does not change no signal is sent, so the option is written here as well.
    // It goes through FitCharts(), so with the box hidden it stays true even for on = false.
    PrintGeneratorFlags().FitChartsOption = FitCharts();
}

bool TKivoPrintDialog::RowTables() const
{
    return m_rowTables->isChecked();
}

bool TKivoPrintDialog::RowTablesVisible() const
{
    return m_rowsVisible;
}

void TKivoPrintDialog::SetRowTables(bool on)
{
    m_rowTables->setChecked(on);
    PrintGeneratorFlags().RowTablesOption = on;
}

int TKivoPrintDialog::DestinationCount() const
{
    return m_destination->count();
}

int TKivoPrintDialog::Destination() const
{
    return m_destination->currentIndex();
}

void TKivoPrintDialog::SetDestination(int index)
{
    if (index < 0 || index >= m_destination->count())
        return;
    // Choosing the current index again sends no signal, yet the caller expects the destination to
    // be applied, so the handler is called directly.
    if (index == m_destination->currentIndex())
        DestinationChanged();
    else
        m_destination->setCurrentIndex(index);
}

void TKivoPrintDialog::DestinationChanged()
{
    const int index = m_destination->currentIndex();
    m_printerSetup->setVisible(index < m_pdfIndex);
    // Only a printer entry touches the device. The printer is selected first, since both the
    // physical area and the orientation are read from it.
    if (index >= 0 && index < m_pdfIndex) {
        IPrinterDevice* printer = GetPrinterDevice();
        printer->SetPrinterIndex(index);
        ReadPrinterPhysicalArea();
        SyncOrientationRadios();
    }
    if (index == m_pdfIndex)
        m_mainButton->setText(QStringLiteral("Save as P&DF"));
    else if (index == m_pdfIndex + 1)
        m_mainButton->setText(QStringLiteral("Save as H&TML"));
    else
        m_mainButton->setText(QStringLiteral("&Print"));
    // The preview follows the output's layout.
    RefreshPreview(true);
}

void TKivoPrintDialog::SetFolders(const QString& htmlFolder, const QString& pdfFolder)
{
    m_htmlFolder = htmlFolder;
    m_pdfFolder = pdfFolder;
}

void TKivoPrintDialog::PrinterSetupClick()
{
    ClosePreviewWindow();
    // Taken before the setup dialog, which may change the orientation in the device; at the end it
    // is compared with the radios, which by then follow the device.
    const bool landscape = Landscape();
    Behind();
    IPrinterDevice* printer = GetPrinterDevice();
    printer->ExecuteSetupDialog();
    // The device may name another printer after the setup. Setting the index runs
    // DestinationChanged, which already refreshes the preview for the new printer.
    const int index = printer->PrinterIndex();
    if (index >= 0 && index < m_pdfIndex)
        m_destination->setCurrentIndex(index);
    ReadPrinterPhysicalArea();
    SyncOrientationRadios();
    m_landscapeState = Landscape();
    Front();
    RefreshPreview(landscape != Landscape());
}

// --- the other windows ---

void TKivoPrintDialog::Behind()
{
    lower();
}

void TKivoPrintDialog::Front()
{
    raise();
    activateWindow();
}

void TKivoPrintDialog::PageSetupClick()
{
    // The flag must go while the page setup is open, or this window would cover it. Qt hides a
    // window whose flags change, hence the show() after both changes.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (!isVisible())
        show();
    const bool ok = ExecutePageSetup(this);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (!isVisible())
        show();
    setResult(0);
    Front();
    RefreshPreview(ok);
}

void TKivoPrintDialog::PrintSettingsClick()
{
    Behind();
    // The callback lets the settings window have the pages rebuilt while it is still open.
    ExecutePrintSettings(this, [this] { RefreshPreview(true); });
    setResult(0);
    Front();
}

THeaderFooterDialog* TKivoPrintDialog::HeaderFooterDialog() const
{
    return KeptHeaderFooterDlg();
}

void TKivoPrintDialog::HeaderFooterClick()
{
    QPointer<THeaderFooterDialog>& kept = KeptHeaderFooterDlg();
    if (!kept) {
        // Created without a parent, so it is not deleted together with this print dialog and can
        // serve the next one. It is deleted when the application quits.
        kept = new THeaderFooterDialog(m_onGetText, nullptr);
        kept->setAttribute(Qt::WA_DeleteOnClose, false);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, kept, &QObject::deleteLater);
    }
    kept->Editor().DefaultTables = m_defaultTables;
    // The dialog works on copies of the tables; edits reach this dialog only through OnApply. The
    // callbacks are set anew on each opening, because the kept dialog may last have served another
    // print dialog.
    kept->SetTables(m_header, m_footer);
    kept->OnApply = [this](std::unique_ptr<THeaderFooterTable> header, std::unique_ptr<THeaderFooterTable> footer) {
        SetHeaderFooter(std::move(header), std::move(footer));
    };
    kept->OnCancel = [this] { Front(); };
    Behind();
    kept->show();
    kept->raise();
    kept->activateWindow();
    setResult(0);
}

void TKivoPrintDialog::SetHeaderFooter(
    std::unique_ptr<THeaderFooterTable> header, std::unique_ptr<THeaderFooterTable> footer)
{
    // Takes ownership, which frees the tables applied before. m_header and m_footer are redirected
    // before the refresh, as they may still point to those. A null table is allowed and means no
    // header or no footer.
    m_ownedHeader = std::move(header);
    m_ownedFooter = std::move(footer);
    m_header = m_ownedHeader.get();
    m_footer = m_ownedFooter.get();
    RefreshPreview(true);
    Front();
}

void TKivoPrintDialog::ClosePreviewWindow()
{
    // Rejecting the window ends the exec() in BPreviewClick. The pointer is cleared at once, so a
    // second call finds nothing to close.
    if (m_previewWindow)
        m_previewWindow->reject();
    m_previewWindow = nullptr;
}

void TKivoPrintDialog::FreeDlg(QObject*)
{
    m_previewWindow = nullptr;
}

void TKivoPrintDialog::Print(QObject*)
{
    Print();
}

// --- building and output ---

int TKivoPrintDialog::BuildPages(TZEPPrintJob& job, int target, TProgressBox* waitWindow)
{
    // The qualified name is needed because this method hides the free function of the same name.
    // For each sizeable entry reported back, its frame is placed again to fit the new layout.
    return kivo::BuildPages(m_entries, &job, target, waitWindow, [this](TSizeablePrintObj* entry) {
        for (const auto& frame : m_frames)
            if (frame->Rules.Entry() == entry)
                frame->PlaceFrame();
    });
}

int TKivoPrintDialog::OutputTarget() const
{
    const int destination = Destination();
    if (destination == m_pdfIndex)
        return ptPDF;
    if (destination == m_pdfIndex + 1)
        return ptHTML;
    return ptPrinter;
}

void TKivoPrintDialog::BuildPreviewPages(TZEPPrintJob& job)
{
    // Part bitmaps do not scale in proportion with their fonts: laid out for the screen, a report takes other
    // pages than on paper or in the file.
    const int target = OutputTarget();
    // Remembered so that WriteReport can tell whether the shown page count, and the choice of PDF
    // resolution with it, was made for a PDF.
    m_previewTarget = target;
    const auto build = [&] {
        kivo::BuildPages(
            m_entries, &job, target, nullptr,
            [this](TSizeablePrintObj* entry) {
                for (const auto& frame : m_frames)
                    if (frame->Rules.Entry() == entry)
                        frame->PlaceFrame();
            },
            true);
    };
    if (target != ptPDF) {
        build();
        return;
    }
    // A long PDF is written at the lower resolution, which lays it out anew.
    const bool saved = PageSetup().ManyPagesPDF;
    PageSetup().ManyPagesPDF = false;
    build();
    // With 41 pages the first layout is thrown away and built again at the lower resolution; with
    // 40 it is kept. The decision is stored, so the file follows the preview even if the second
    // layout has fewer pages.
    m_previewManyPagesPdf = job.PageCount() > ManyPages;
    if (m_previewManyPagesPdf) {
        job.ClearPages();
        PageSetup().ManyPagesPDF = true;
        build();
    }
    PageSetup().ManyPagesPDF = saved;
}

void TKivoPrintDialog::BPreviewClick()
{
    // A long report is not held in memory twice: the dialog's own pages are freed before the same
    // pages are rendered for the window. The image pointer goes first, and the next RefreshPreview
    // finds the array empty and builds it again.
    if (int(m_pages.size()) > ManyPages) {
        static_cast<TPrintPageImage*>(m_image)->Page = nullptr;
        TZepBmpArray().swap(m_pages);
    }
    ClosePreviewWindow();
    TZepBmpArray pages;
    {
        // The inner scope ends the job before the window opens; the rendered bitmaps in pages are
        // all that the window needs.
        TZEPPrintJob job(PrintJobName(ReaderDisplayName), m_header, m_footer);
        BuildPreviewPages(job);
        job.RenderPreviewPages(pages);
    }
    if (!pages.empty()) {
        Behind();
        auto* preview = new TKivoPrintPrevDialog(std::move(pages), this);
        m_previewWindow = preview;
        // The preview frees itself when it closes.
        preview->exec();
        m_previewWindow = nullptr;
        setResult(0);
        Front();
    }
}

void TKivoPrintDialog::Print()
{
    Behind();
    // Charts cached for the preview must not be reused for the output. It is set again at the end,
    // so that a later preview does not take over charts made for the printer.
    PrintGeneratorFlags().ChartCacheStale = true;
    const int destination = Destination();
    if (destination == m_pdfIndex)
        BCreatePDF();
    else if (destination == m_pdfIndex + 1)
        BCreateHTML();
    else {
        IPrinterDevice* printer = GetPrinterDevice();
        // Checked again at the time of printing, because the printers may have changed since the
        // list was filled.
        if (destination < 0 || printer->PrinterIndex() < 0 || printer->Printers().isEmpty()) {
            Warn(QStringLiteral("There is no printer to print on. Please choose a printer or a file."),
                QStringLiteral("Print"), this);
            Front();
            return;
        }
        TProgressBoxPtr wait = ShowWaitMessage(
            QStringLiteral("Creating Pages..."), QStringLiteral("Creating print objects please wait..."));
        QString error;
        bool ok = true;
        bool empty = false;
        bool refused = false;
        {
            TZEPPrintJob job(PrintJobName(ReaderDisplayName), m_header, m_footer);
            refused = BuildPages(job, ptPrinter, wait.get()) == prPageLimit;
            empty = job.PageCount() == 0;
            SetProgressText(wait.get(), QStringLiteral("Printing pages please wait..."));
            QCoreApplication::processEvents();
            // PrintPages is called only for a complete, non-empty report. The other two cases
            // count as ok here and get their own handling below, so no printing error is shown for
            // them.
            ok = empty || refused || job.PrintPages(wait.get(), &error);
        }
        // The wait window is closed before any message, which it could otherwise cover.
        CloseProgressMessage(wait);
        if (refused) {
            // The page limit's message asked to reduce the print objects: a cut report is not printed, the dialog
            // stays open for that.
            Front();
            return;
        }
        if (empty) {
            InformNothingToPrint(this);
            Front();
            return;
        }
        if (!ok) {
            Stop(QStringLiteral("The pages could not be printed:\r") + error, QStringLiteral("Print"), this);
            Front();
            return;
        }
        // Only a successful print closes the dialog; every failure returns earlier and leaves it
        // open.
        ClosePreviewWindow();
        reject();
    }
    PrintGeneratorFlags().ChartCacheStale = true;
    Front();
}

bool TKivoPrintDialog::BCreatePDF()
{
    return WriteReport(TReportFile::PDF);
}

bool TKivoPrintDialog::BCreateHTML()
{
    return WriteReport(TReportFile::HTML);
}

bool TKivoPrintDialog::WriteReport(TReportFile kind)
{
    const bool pdf = kind == TReportFile::PDF;
    // A reference to the member, so the fallback to the documents folder is remembered for the
    // next save. PDF and HTML keep separate folders.
    QString& folder = pdf ? m_pdfFolder : m_htmlFolder;
    if (folder.isEmpty())
        folder = GetMyDocumentsPath();
    QString file = m_defaultFileName.isEmpty() ? QString() : ReportFileName(m_defaultFileName, kind);
    const bool chosen = pdf
        ? ExecuteSaveDialog(file, folder, QStringLiteral("*.PDF"), this,
            QStringLiteral("Save Print Pages to PDF File..."), QStringLiteral("PDF Files"), QStringLiteral("PDF"))
        : ExecuteSaveDialog(file, folder, QStringLiteral("*.HTM"), this,
            QStringLiteral("Save Print Pages to HTML File..."), QStringLiteral("HTML Files"), QStringLiteral("HTM"));
    if (!chosen) {
        Front();
        return false;
    }
    TProgressBoxPtr wait
        = ShowWaitMessage(pdf ? QStringLiteral("Creating PDF File...") : QStringLiteral("Creating HTML Files..."),
            QStringLiteral("Creating print objects please wait..."));
    // Applied again to the name the user chose, so the file written matches the kind of report
    // whatever was typed.
    file = ReportFileName(file, kind);
    QString error;
    bool ok = false;
    bool empty = false;
    bool refused = false;
    {
        TZEPPrintJob job(PrintJobName(ReaderDisplayName), m_header, m_footer);
        // Uses the resolution with which the preview was laid out, so that the file has the pages
        // that were shown.
        if (pdf && m_previewTarget == ptPDF) {
            PageSetup().ManyPagesPDF = m_previewManyPagesPdf;
        } else if (pdf) {
            bool isNumber = false;
            // Without a PDF preview the shown page count decides. A label of "-" is no number and
            // counts as a short report.
            const int shown = m_pageCountLabel->text().toInt(&isNumber);
            PageSetup().ManyPagesPDF = isNumber && shown > ManyPages;
        }
        refused = BuildPages(job, pdf ? ptPDF : ptHTML, wait.get()) == prPageLimit;
        empty = job.PageCount() == 0;
        SetProgressText(wait.get(),
            pdf ? QStringLiteral("Rendering PDF pages please wait...")
                : QStringLiteral("Rendering HTML pages please wait..."));
        QCoreApplication::processEvents();
        if (!empty && !refused)
            ok = pdf ? job.RenderPDF(file, wait.get(), &error) : job.RenderHTML(file, wait.get(), &error);
    }
    CloseProgressMessage(wait);
    if (refused) {
        // A report cut at the page limit would pass for the whole one: the limit's message asked to reduce the
        // print objects, and no file is written or replaced.
        Front();
        return false;
    }
    if (empty) {
        // Nothing failed: the chosen objects hold nothing, and no file is written.
        InformNothingToPrint(this);
        Front();
        return false;
    }
    if (!ok) {
        // A failed file is never opened: the old one, or none, would pass for the new report.
        Beep();
        Stop(QStringLiteral("The file ") + file + QStringLiteral(" could not be written:\r") + error,
            pdf ? QStringLiteral("Save as PDF") : QStringLiteral("Save as HTML"), this);
        Front();
        return false;
    }
    QString openError;
    const QString native = NativePath(file);
    // The report exists at this point, so a failure to open it is only a warning and the method
    // still returns true.
    if (!OpenWithDesktop(native.isEmpty() ? file : native, &openError))
        Warn(QStringLiteral("The file ") + file + QStringLiteral(" was written but could not be opened:\r") + openError,
            pdf ? QStringLiteral("Save as PDF") : QStringLiteral("Save as HTML"), this);
    Front();
    return true;
}

// --- preview ---

const TZEPBitmap* TKivoPrintDialog::ShownPage() const
{
    return static_cast<TPrintPageImage*>(m_image)->Page;
}

void TKivoPrintDialog::RefreshPreview(bool regenerate)
{
    // A hidden dialog builds nothing and does not remember the request; showEvent forces a rebuild
    // instead. m_busy turns away a nested call, which would replace m_pages while it is being
    // filled.
    if (!isVisible() || m_busy || m_filling)
        return;
    m_busy = true;
    auto* image = static_cast<TPrintPageImage*>(m_image);
    if (regenerate) {
        // The pointer is cleared before the array it points into is freed, so a paint in between
        // finds no page. Swapping with an empty array also gives the memory back, which clear()
        // need not do.
        image->Page = nullptr;
        TZepBmpArray().swap(m_pages);
    }
    // An empty array is built even when regenerate is false, so pages freed by BPreviewClick
    // return on the next refresh.
    if (m_pages.empty()) {
        image->Page = nullptr;
        TZEPPrintJob job(PrintJobName(ReaderDisplayName), m_header, m_footer);
        BuildPreviewPages(job);
        job.RenderPreviewPages(m_pages);
    }
    if (!m_pages.empty()) {
        // The page is kept across a rebuild if it still exists. On page 5 (index 4) a rebuild that
        // gives three pages has 4 > 2 and goes back to the first page.
        if (m_currentPage > int(m_pages.size()) - 1)
            m_currentPage = 0;
        m_prev->setEnabled(m_currentPage > 0);
        m_next->setEnabled(m_currentPage < int(m_pages.size()) - 1);
        image->Page = &m_pages[size_t(m_currentPage)];
        image->show();
        image->update();
        m_pageNo->setText(QString::number(m_currentPage + 1));
        m_pageCountLabel->setText(QString::number(m_pages.size()));
    } else {
        image->Page = nullptr;
        image->update();
        m_prev->setEnabled(false);
        m_next->setEnabled(false);
        m_pageNo->setText(QStringLiteral("-"));
        m_pageCountLabel->setText(QStringLiteral("-"));
    }
    // Cleared before the lines are laid out, because these need the page just set and no longer
    // touch m_pages.
    m_busy = false;
    ShowMarginLinesState();
}

void TKivoPrintDialog::PrevClick()
{
    if (m_busy || m_currentPage <= 0)
        return;
    // Blocks further clicks until the page is shown; RefreshPreview then sets both buttons from
    // the new position. The pages themselves are reused.
    m_prev->setEnabled(false);
    --m_currentPage;
    RefreshPreview(false);
}

void TKivoPrintDialog::NextClick()
{
    if (m_busy || m_currentPage >= int(m_pages.size()) - 1)
        return;
    m_next->setEnabled(false);
    ++m_currentPage;
    RefreshPreview(false);
}

TPreviewGeometry TKivoPrintDialog::Geometry() const
{
    const TZEPBitmap* page = ShownPage();
    const QPoint topLeft = m_image->mapTo(this, QPoint(0, 0));
    // The job is never laid out; it only carries the header and footer, whose heights enter into
    // the page frame. Mind the order of the arguments below: the top (y) comes before the left
    // (x).
    TZEPPrintJob job(QString(), m_header, m_footer);
    return ComputePreviewGeometry(m_image->width(), m_image->height(), page ? page->size() : QSize(), topLeft.y(),
        topLeft.x(), GetPageFrame(&job));
}

void TKivoPrintDialog::ToggleMarginLines(bool on)
{
    // The option lives outside the dialog, so the next print dialog opens with the same choice.
    ShowMarginLinesOption() = on;
    ShowMarginLinesState();
}

void TKivoPrintDialog::ShowMarginLinesState()
{
    // Without a shown page there is no picture to place lines on, so they are hidden whatever the
    // option says. Place needs the current geometry and must precede Show and PlaceLineWidgets,
    // which take positions and visibility from m_lines.
    const bool on = ShowMarginLinesOption() && ShownPage();
    if (on)
        m_lines.Place(Geometry());
    m_lines.Show(on, m_header != nullptr, m_footer != nullptr);
    PlaceLineWidgets();
    for (int i = 0; i < MarginLineCount; ++i)
        UpdateMarginHint(i);
    LayoutFrames();
}

void TKivoPrintDialog::PlaceLineWidgets()
{
    for (int i = 0; i < MarginLineCount; ++i) {
        QWidget* w = m_lineWidgets[size_t(i)];
        w->setGeometry(m_lines.Rect(i));
        w->setVisible(m_lines.Visible(i));
        if (m_lines.Visible(i))
            w->raise();
    }
}

void TKivoPrintDialog::UpdateMarginHint(int line)
{
    TMyHintWindow* hint = m_hints[size_t(line)];
    if (!hint->isVisible())
        return;
    hint->ShowText(MarginHintText(line, PageSetup()), true);
    const QPoint bevel = m_bevel->mapTo(this, QPoint(0, 0));
    // The hint stands 10 pixels left of the preview with its lower edge level with it. ShowText
    // comes first, because the position depends on the hint's size.
    hint->MoveTo(bevel.x() - hint->width() - 10, bevel.y() + m_bevel->height() - hint->height() + 1);
}

void TKivoPrintDialog::LineEnter(int line)
{
    TMyHintWindow* hint = m_hints[size_t(line)];
    hint->ShowText(MarginHintText(line, PageSetup()), true);
    // The hint must be visible before UpdateMarginHint, which skips hidden ones and would leave
    // this one unplaced.
    hint->ShowHint();
    UpdateMarginHint(line);
}

void TKivoPrintDialog::LineLeave(int line)
{
    // During a drag the mouse may outrun the line; the hint then stays until LineRelease hides it.
    if (!m_marginDrag)
        m_hints[size_t(line)]->HideHint();
}

void TKivoPrintDialog::LinePress(int line)
{
    m_marginDrag = true;
    m_marginMoved = false;
    auto* w = static_cast<TLayoutLineWidget*>(m_lineWidgets[size_t(line)]);
    w->setCursor(Qt::PointingHandCursor);
    w->Solid = true;
    w->update();
}

void TKivoPrintDialog::LineMove(int line, QPoint dialogPos)
{
    // Drag answers false when the line does not move, and then neither the margins nor the hints
    // need an update.
    if (!m_marginDrag || !m_lines.Drag(line, dialogPos))
        return;
    m_marginMoved = true;
    const TZEPBitmap* page = ShownPage();
    TZEPPrintJob job(QString(), m_header, m_footer);
    // The margins are stored on each step so that the hint shows the current value, but the pages
    // are not rebuilt until the button is released.
    ApplyMarginLines(m_lines, page ? page->width() : 0, &job);
    PlaceLineWidgets();
    LineEnter(line);
}

void TKivoPrintDialog::LineRelease(int line)
{
    auto* w = static_cast<TLayoutLineWidget*>(m_lineWidgets[size_t(line)]);
    w->Solid = false;
    w->setCursor(line == mlLeft || line == mlRight ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    w->update();
    m_marginDrag = false;
    m_hints[size_t(line)]->HideHint();
    // A click without movement changes no margin and costs no rebuild. After a real move the
    // charts are rebuilt as well, since the space for them has changed.
    if (m_marginMoved) {
        m_marginMoved = false;
        PrintGeneratorFlags().ChartCacheStale = true;
        RefreshPreview(true);
    }
}

void TKivoPrintDialog::LayoutFrames()
{
    if (!ShownPage()) {
        for (const auto& f : m_frames)
            f->Frame.SetVisible(false);
        return;
    }
    const TPreviewGeometry g = Geometry();
    // The content area in dialog coordinates. With the picture at x = 100, a left margin at 20 and
    // a right one at 180, it starts at 120 and is 160 wide.
    const QRect area(g.Picture.left() + g.Frame.MarginLeft, g.Picture.top() + g.Frame.ContentTop,
        g.Frame.MarginRight - g.Frame.MarginLeft, g.Frame.ContentBottom - g.Frame.ContentTop);
    // How far a frame may be moved up or down: to the content area where there is a header or
    // footer, otherwise to the page margin.
    const int topBound = g.Picture.top() + (m_header ? g.Frame.ContentTop : g.Frame.MarginTop);
    const int bottomBound = g.Picture.top() + (m_footer ? g.Frame.ContentBottom : g.Frame.MarginBottom);
    for (const auto& f : m_frames)
        f->SetGeometry(area, g.Scale, g.Scale, topBound, bottomBound);
    // Repeats the hover test at the mouse's present position, so the frame under a resting mouse
    // appears or goes without waiting for a move.
    PreviewMouseMove(mapFromGlobal(QCursor::pos()));
}

void TKivoPrintDialog::PreviewMouseMove(QPoint pos)
{
    for (const auto& f : m_frames) {
        // A frame being dragged gets every move, even outside its rectangle, and the hover test is
        // skipped. The position is passed relative to the frame's corner.
        if (f->Dragging) {
            if (f->Rules.Drag(pos - f->Rules.Rect().topLeft(), f->DragCursor)) {
                const QRect r = f->Rules.Rect();
                f->Frame.SetBounds(r.left(), r.top(), r.width(), r.height());
            }
            return;
        }
    }
    // The button was pressed on a frame where no drag starts; until it is released the frames are
    // not shown or hidden.
    if (m_frameDrag)
        return;
    m_image->unsetCursor();
    for (const auto& f : m_frames) {
        const QRect r = f->Rules.Rect();
        // The rectangle is widened by one pixel because TFrame draws its right and bottom edges
        // just outside it, and they should still count as part of the frame. A frame on another
        // page, or one without width, is never hit.
        const bool over = f->Rules.Entry()->Size().PageIndex == m_currentPage && ShownPage()
            && r.adjusted(0, 0, 1, 1).contains(pos) && r.width() > 0;
        f->Frame.SetVisible(over);
        if (over) {
            f->Frame.BringToFront();
            m_image->setCursor(cursorShape(f->Rules.CursorAt(pos - r.topLeft())));
        }
    }
}

void TKivoPrintDialog::PreviewMouseDown(QPoint pos)
{
    for (const auto& f : m_frames) {
        if (!f->Frame.Visible())
            continue;
        const TFrameCursor cursor = f->Rules.CursorAt(pos - f->Rules.Rect().topLeft());
        m_frameDrag = true;
        // A press where the cursor is the plain arrow marks the frame as solid but moves nothing.
        f->Dragging = cursor != TFrameCursor::Default;
        f->DragCursor = cursor;
        f->Frame.SetSolid(true);
        f->Frame.BringToFront();
    }
}

void TKivoPrintDialog::PreviewMouseUp(QPoint)
{
    m_frameDrag = false;
    for (const auto& f : m_frames) {
        if (!f->Frame.Visible())
            continue;
        f->Frame.SetSolid(false);
        const bool dragged = f->Dragging;
        f->Dragging = false;
        m_image->unsetCursor();
        // StoreSize is asked only for a frame that was dragged. If it reports no change, the pages
        // stay as they are.
        if (dragged && f->Rules.StoreSize() && f->OnChange) {
            f->OnChange();
            return;
        }
    }
}

// --- events ---

void TKivoPrintDialog::ShowModal()
{
    exec();
}

void TKivoPrintDialog::showEvent(QShowEvent* event)
{
    TZEPPrintDialog::showEvent(event);
    // Done on each showing, so that widgets added since, such as new add rows, are covered too.
    // Installing the same filter again does not double it in Qt.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // The stored orientation is inverted so that OrientationClick sees a change and builds the
    // pages, which could not be built while the dialog was hidden.
    m_landscapeState = !Landscape();
    OrientationClick();
    ReadPrinterPhysicalArea();
    {
        const bool filling = m_filling;
        m_filling = true;
        m_showMargins->setChecked(ShowMarginLinesOption());
        m_filling = filling;
    }
    // Called in any case, since the button sends no signal when it already had the right state.
    ShowMarginLinesState();
}

void TKivoPrintDialog::resizeEvent(QResizeEvent* event)
{
    TZEPPrintDialog::resizeEvent(event);
    if (isVisible())
        ShowMarginLinesState();
}

void TKivoPrintDialog::wheelEvent(QWheelEvent* event)
{
    // The buttons' enabled state is the test for a further page, so the wheel stops at the first
    // and last page.
    if (event->angleDelta().y() < 0 && m_next->isEnabled())
        NextClick();
    else if (event->angleDelta().y() > 0 && m_prev->isEnabled())
        PrevClick();
    event->accept();
}

bool TKivoPrintDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The keys are caught from whichever child has the focus, so paging also works from the list
    // or a combo box. If there is no further page the event goes on to the child.
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_PageUp && m_prev->isEnabled()) {
            PrevClick();
            return true;
        }
        if (key == Qt::Key_PageDown && m_next->isEnabled()) {
            NextClick();
            return true;
        }
    }
    // The name prefix picks out the labels of the add rows; a disabled one ignores the click, like
    // its button.
    if (auto* label = qobject_cast<QLabel*>(watched); label && label->objectName().startsWith(QLatin1String("LAdd"))) {
        if (event->type() == QEvent::MouseButtonRelease && label->isEnabled()) {
            AddButtonClick(label->objectName());
            return true;
        }
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            QFont f = label->font();
            f.setBold(event->type() == QEvent::Enter);
            label->setFont(f);
        }
    }
    return TZEPPrintDialog::eventFilter(watched, event);
}

void TKivoPrintDialog::done(int result)
{
    // QDialog's accept() and reject() both end here, so the other windows are closed on every way
    // out, before the modal loop ends.
    ClosePreviewWindow();
    if (THeaderFooterDialog* dlg = KeptHeaderFooterDlg())
        dlg->hide();
    QCoreApplication::processEvents();
    TZEPPrintDialog::done(result);
}

void InstallKivoPrintDialog()
{
    // Registers a factory, so that callers get the dialog through its interface without depending
    // on this class. The returned pointer owns the dialog, and the active window becomes its
    // parent.
    Gui().PrintDialog = [](const TPrintDialogArgs& args) -> std::unique_ptr<IKivoPrintDialog> {
        return std::make_unique<TKivoPrintDialog>(args, QApplication::activeWindow());
    };
}

} // namespace kivo
