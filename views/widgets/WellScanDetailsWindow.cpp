/*
 * Shows the scan points of one well as a clickable picture or a 3-D chart, with statistics, point
 * exclusion, diameter change, printing, saving and Excel export. SetWellMatrix takes a copy of the
 * well's value into m_cell and has to run before ShowWellScan, which does nothing without a cell.
 * Mouse and button actions change this copy first and then tell the owning controller or the
 * border rule. RenderAll draws into m_bitmap with the pixel positions of m_geometry, and the paint
 * box only copies that image to the screen. The threshold and diameter dialogs are shared, so they
 * are borrowed on demand and handed back when the window hides.
 */
#include "views/widgets/WellScanDetailsWindow.h"

#include "core/GlobalGui.h"
#include "core/ProgramServices.h"
#include "core/boxes/FileDialogs.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/NumberFormats.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/GuiRegistry.h"
#include "core/widgets/PrinterLayer.h"
#include "output/PrinterDevice.h"
#include "output/widgets/PrintJob.h"
#include "platform/AtomicFile.h"
#include "views/ViewsFactory.h"
#include "views/plate/PlateViewDefs.h"
#include "views/widgets/WellBorderResizerDialog.h"
#include "views/widgets/WellScanThresholdDialog.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace kivo {

namespace {

// Fixed values, so the picture and its hint do not follow the desktop's palette.
const QColor kScanButtonFace(0xF0, 0xF0, 0xF0);
const QColor kScanHintBackground(0xFF, 0xFF, 0xE1);
const QColor kScanDarkShadow(0x69, 0x69, 0x69);

// The lowest byte is red: 0xC08040 gives red 0x40, green 0x80 and blue 0xC0.
QColor scanColor(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Qt's FDiag cursor runs from top left to bottom right, so it stands for NWSE, and BDiag for NESW.
Qt::CursorShape scanCursorShape(TScanCursor cursor)
{
    switch (cursor) {
    case scSizeWE:
        return Qt::SizeHorCursor;
    case scSizeNS:
        return Qt::SizeVerCursor;
    case scSizeNWSE:
        return Qt::SizeFDiagCursor;
    case scSizeNESW:
        return Qt::SizeBDiagCursor;
    case scDefault:
        break;
    }
    return Qt::ArrowCursor;
}

// The save box's buttons, 1-based.
enum : int { kSaveFile = 1, kSaveClipboard = 2, kSaveBoth = 3 };

} // namespace

// One set of dialog pointers for the whole program, created on the first call. Entries can be
// null, and this window tests them before use: without a border dialog the diameter group stays
// hidden.
TWellScanDialogs& WellScanDialogs()
{
    static TWellScanDialogs dialogs;
    return dialogs;
}

// The paint box: shows the window's offscreen image and hands the mouse to the window.
class TWellScanPicture : public QWidget {
public:
    explicit TWellScanPicture(TWellScanDetailsWindow& form, QWidget* parent)
        : QWidget(parent)
        , m_form(form)
    {
        setObjectName(QStringLiteral("WellPB"));
        // Without tracking Qt sends moves only while a button is held, but hint, highlight and
        // cursor shape have to follow the free mouse as well.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_form.PaintPicture(painter);
    }
    void mouseMoveEvent(QMouseEvent* event) override { m_form.PictureMouseMove(event->position().toPoint()); }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Press and release are both limited to the left button, so releasing another one can't
        // end a drag.
        if (event->button() == Qt::LeftButton)
            m_form.PictureMousePress(event->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_form.PictureMouseRelease(event->position().toPoint());
    }
    void leaveEvent(QEvent*) override { m_form.PictureLeave(); }

private:
    TWellScanDetailsWindow& m_form;
};

// The 3-D view of the used points.
class TWellScanChart : public QWidget {
public:
    TWellScanChart(TSurfaceProjection& surface, QWidget* parent)
        : QWidget(parent)
        , m_surface(surface)
    {
        setObjectName(QStringLiteral("TC3DView"));
    }

    // The foot title, shown while set (the saved chart carries the window caption).
    QString Foot;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QRectF area = QRectF(rect()).adjusted(10, 10, -10, -10);
        if (!Foot.isEmpty()) {
            const QFontMetrics metrics(font());
            // Makes room for the foot text. With a text height of 16 the area ends 10 + 20 = 30
            // pixels above the bottom, and the foot's box starts 22 above it, so the two stay 8
            // pixels apart.
            area.setBottom(area.bottom() - metrics.height() - 4);
            painter.setPen(Qt::black);
            painter.drawText(QRect(0, height() - metrics.height() - 6, width(), metrics.height() + 4),
                Qt::AlignHCenter | Qt::AlignVCenter, Foot);
        }
        m_surface.Paint(painter, area);
    }

private:
    TSurfaceProjection& m_surface;
};

TWellScanDetailsWindow::TWellScanDetailsWindow(TWellViewController& owner, int32_t helpContext, const QString& name)
    : TZEPGripWindow(nullptr, Qt::Window)
    , m_owner(owner)
    , m_helpContext(helpContext)
{
    setObjectName(QStringLiteral("WellScanDetailsForm"));
    setProperty("PrintJobName", name);
    setWindowModality(Qt::ApplicationModal);
    resize(900, 620);

    // Has no layout: picture and chart lie over each other in it, FitPicture places them by hand
    // and ViewClicked shows one of the two.
    m_pictureArea = new QWidget(this);
    m_pictureArea->setObjectName(QStringLiteral("UnvisibleBevel"));
    m_pictureArea->setMinimumSize(300, 300);
    m_picture = new TWellScanPicture(*this, m_pictureArea);
    m_chart = new TWellScanChart(m_surface, m_pictureArea);
    m_chart->hide();

    // Right column.
    BuildChartSettings();
    BuildInfoGroup();
    const std::vector<QWidget*> excludeControls = BuildExcludeGroup();
    QWidget* border = BuildDiameterGroup();
    QWidget* options = BuildViewSettings();
    std::vector<QWidget*> buttonControls;
    QHBoxLayout* buttons = BuildButtonRow(buttonControls);

    auto* right = new QVBoxLayout;
    right->addWidget(m_info);
    right->addWidget(m_exclude);
    right->addWidget(m_diameter);
    right->addWidget(m_viewSettings);
    right->addWidget(m_chartSettings);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_pictureArea, 1);
    top->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // Picture first, then the controls as they read.
    std::vector<QWidget*> order {m_method};
    order.insert(order.end(), excludeControls.begin(), excludeControls.end());
    order.insert(order.end(), {border, m_values, m_colors, m_chartView, options, m_zoom, m_rotation, m_elevation});
    order.insert(order.end(), buttonControls.begin(), buttonControls.end());
    // setTabOrder links two widgets at a time, so the list is chained pair by pair. A new control
    // has to be entered in this list to take its place in the order.
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    RestoreBounds(this, QStringLiteral("WellScanDetailsForm"));
}

// The 3-D chart's zoom, rotation and elevation, shown with the chart only.
void TWellScanDetailsWindow::BuildChartSettings()
{
    m_chartSettings = new QGroupBox(QStringLiteral(" Chart Settings "), this);
    m_chartSettings->setObjectName(QStringLiteral("ChartSettings"));
    // Creates one slider with its value label. The label is returned through the reference
    // parameter, so the member is set before the layout code below uses it.
    const auto slider = [this](const char* name, int lo, int hi, int value, QLabel*& shown, const char* suffix) {
        auto* s = new QSlider(Qt::Horizontal, m_chartSettings);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(lo, hi);
        s->setValue(value);
        shown = new QLabel(m_chartSettings);
        const QString tail = QString::fromLatin1(suffix);
        shown->setText(QString::number(value) + tail);
        // Connected after setValue, since the handler reads all three sliders and the later ones
        // don't exist yet while the first is built. The capture copies the label pointer, not the
        // reference, so it stays valid after this helper has returned.
        connect(s, &QSlider::valueChanged, this, [this, shown, tail](int v) {
            shown->setText(QString::number(v) + tail);
            m_surface.Zoom = m_zoom->value();
            m_surface.Rotation = m_rotation->value();
            m_surface.Elevation = m_elevation->value();
            m_chart->update();
        });
        return s;
    };
    m_zoom = slider("TBZoom", 10, 200, 65, m_zoomValue, " %");
    m_rotation = slider("TBRot", 0, 360, 320, m_rotationValue, "");
    m_elevation = slider("TBElevation", 270, 360, 310, m_elevationValue, "");
    // The sliders sent no signal for their start values, so these are repeated here. Change both
    // places together.
    m_surface.Zoom = 65;
    m_surface.Rotation = 320;
    m_surface.Elevation = 310;
    auto* chartGrid = new QGridLayout(m_chartSettings);
    const auto labelled = [&](int row, const char* text, QSlider* s, QLabel* value) {
        auto* l = new QLabel(QString::fromLatin1(text), m_chartSettings);
        // Makes the letter after & in the label a keyboard shortcut to the slider, which has no
        // text of its own.
        l->setBuddy(s);
        chartGrid->addWidget(l, row, 0);
        chartGrid->addWidget(s, row, 1);
        chartGrid->addWidget(value, row, 2);
    };
    labelled(0, "&Zoom:", m_zoom, m_zoomValue);
    labelled(1, "R&otation:", m_rotation, m_rotationValue);
    labelled(2, "&Elevation:", m_elevation, m_elevationValue);
    m_chartSettings->hide();
}

// The result of the well with its calculation method, standard deviation and %CV.
void TWellScanDetailsWindow::BuildInfoGroup()
{
    m_info = new QGroupBox(this);
    m_info->setObjectName(QStringLiteral("InfoGroup"));
    m_result = new QLabel(QStringLiteral("Result: "), m_info);
    m_result->setObjectName(QStringLiteral("LResult"));
    m_resultValue = new QLabel(m_info);
    m_resultValue->setObjectName(QStringLiteral("LResultValue"));
    m_stdDevValue = new QLabel(m_info);
    m_stdDevValue->setObjectName(QStringLiteral("LStdDevValue"));
    m_cvValue = new QLabel(m_info);
    m_cvValue->setObjectName(QStringLiteral("LCVValue"));
    m_method = new QComboBox(m_info);
    m_method->setObjectName(QStringLiteral("CBCalcMethod"));
    // This signal also comes when code changes the index, so ShowWellScan blocks it while it fills
    // the list.
    connect(m_method, &QComboBox::currentIndexChanged, this, [this] { MethodChanged(); });
    auto* infoGrid = new QGridLayout(m_info);
    infoGrid->addWidget(m_result, 0, 0);
    infoGrid->addWidget(m_resultValue, 0, 1);
    infoGrid->addWidget(m_method, 0, 2);
    auto* sdLabel = new QLabel(QStringLiteral("Std. Dev:"), m_info);
    sdLabel->setObjectName(QStringLiteral("LStdDev"));
    infoGrid->addWidget(sdLabel, 1, 0);
    infoGrid->addWidget(m_stdDevValue, 1, 1);
    auto* cvLabel = new QLabel(QStringLiteral("%CV:"), m_info);
    cvLabel->setObjectName(QStringLiteral("LCV"));
    infoGrid->addWidget(cvLabel, 2, 0);
    infoGrid->addWidget(m_cvValue, 2, 1);
    auto* usedLabel = new QLabel(QStringLiteral("of all valid scan points used"), m_info);
    usedLabel->setObjectName(QStringLiteral("LCalcUsed"));
    infoGrid->addWidget(usedLabel, 1, 2, 2, 1);
    infoGrid->setColumnStretch(1, 1);
}

// Answers the group's buttons in their tab order.
std::vector<QWidget*> TWellScanDetailsWindow::BuildExcludeGroup()
{
    m_exclude = new QGroupBox(QStringLiteral(" Exclude Single Points "), this);
    m_exclude->setObjectName(QStringLiteral("ExcludeGroup"));
    auto* selectText = new QLabel(
        QStringLiteral("To select or deselect a scan point within this well click on the point in the image."),
        m_exclude);
    selectText->setObjectName(QStringLiteral("LWellScanSelect"));
    selectText->setWordWrap(true);
    auto* reset = new QPushButton(QStringLiteral("&Reset"), m_exclude);
    reset->setObjectName(QStringLiteral("WellScanReset"));
    reset->setToolTip(QStringLiteral("Resets all manually unused scan points"));
    connect(reset, &QPushButton::clicked, this, [this] { WellScanResetClick(); });
    auto* thresholds = new QPushButton(QStringLiteral("Define Thresholds"), m_exclude);
    thresholds->setObjectName(QStringLiteral("BThresholds"));
    thresholds->setToolTip(QStringLiteral("Define Thresholds to exclude sets of scan points"));
    connect(thresholds, &QPushButton::clicked, this, [this] { DefineThresholdsClick(); });
    auto* excludeLayout = new QGridLayout(m_exclude);
    excludeLayout->addWidget(selectText, 0, 0, 1, 2);
    excludeLayout->addWidget(reset, 1, 0);
    excludeLayout->addWidget(thresholds, 1, 1);
    return {reset, thresholds};
}

// Answers the button that opens the scan diameter dialog.
QWidget* TWellScanDetailsWindow::BuildDiameterGroup()
{
    m_diameter = new QGroupBox(QStringLiteral(" Change Scan Diameter "), this);
    m_diameter->setObjectName(QStringLiteral("DiameterGroup"));
    auto* diameterText = new QLabel(QStringLiteral("To change the scan diameter used for all wells move the border in "
                                                   "the image with the mouse or press :"),
        m_diameter);
    diameterText->setObjectName(QStringLiteral("LScanDiameter"));
    diameterText->setWordWrap(true);
    auto* border = new QPushButton(QStringLiteral("&Scan Diameter Used..."), m_diameter);
    border->setObjectName(QStringLiteral("WellBorderButton"));
    border->setToolTip(QStringLiteral("Change the used scan diameter..."));
    connect(border, &QPushButton::clicked, this, [this] { WellBorderButtonClick(); });
    auto* diameterLayout = new QVBoxLayout(m_diameter);
    diameterLayout->addWidget(diameterText);
    diameterLayout->addWidget(border, 0, Qt::AlignLeft);
    return border;
}

// The colour legend and the choice of values, colours or the 3-D chart; answers the colour settings button.
QWidget* TWellScanDetailsWindow::BuildViewSettings()
{
    m_viewSettings = new QGroupBox(QStringLiteral(" View Settings "), this);
    m_viewSettings->setObjectName(QStringLiteral("ViewSettings"));
    m_colorLine = new QLabel(m_viewSettings);
    m_colorLine->setObjectName(QStringLiteral("ColorLine"));
    m_colorLine->setFixedSize(16, 80);
    m_maxColor = new QLabel(m_viewSettings);
    m_maxColor->setObjectName(QStringLiteral("MaxColor"));
    m_maxColor->setFixedSize(14, 14);
    m_minColor = new QLabel(m_viewSettings);
    m_minColor->setObjectName(QStringLiteral("MinColor"));
    m_minColor->setFixedSize(14, 14);
    m_maxValue = new QLabel(m_viewSettings);
    m_maxValue->setObjectName(QStringLiteral("LMaxValue"));
    m_minValue = new QLabel(m_viewSettings);
    m_minValue->setObjectName(QStringLiteral("LMinValue"));
    auto* options = new QPushButton(QStringLiteral("Color Settings..."), m_viewSettings);
    options->setObjectName(QStringLiteral("WellScanOptions"));
    options->setToolTip(QStringLiteral("Define the Color Display Mode and Settings..."));
    connect(options, &QPushButton::clicked, this, [this] { WellScanOptionsClick(); });
    m_values = new QRadioButton(QStringLiteral("Show values"), m_viewSettings);
    m_values->setObjectName(QStringLiteral("RBValues"));
    m_values->setToolTip(QStringLiteral("Show the measured well scan values"));
    m_colors = new QRadioButton(QStringLiteral("Show colors"), m_viewSettings);
    m_colors->setObjectName(QStringLiteral("RBColors"));
    m_colors->setToolTip(QStringLiteral("Show colored scan points..."));
    m_chartView = new QRadioButton(QStringLiteral("Show 3D chart"), m_viewSettings);
    m_chartView->setObjectName(QStringLiteral("RBChart"));
    m_chartView->setToolTip(QStringLiteral("Show the Well Scan Result in a 3D Chart..."));
    // Checked before the signals are connected, so ViewClicked does not run in the unfinished
    // window.
    m_colors->setChecked(true);
    for (QRadioButton* b : {m_values, m_colors, m_chartView})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // A switch toggles two buttons, the old one off and the new one on, and only the
            // second counts. m_settingView keeps quiet the changes made by SetViewFromSettings.
            if (on && !m_settingView)
                ViewClicked();
        });
    auto* viewGrid = new QGridLayout(m_viewSettings);
    viewGrid->addWidget(m_colorLine, 0, 0, 4, 1);
    auto* maxTitle = new QLabel(QStringLiteral("Max: "), m_viewSettings);
    auto* minTitle = new QLabel(QStringLiteral("Min: "), m_viewSettings);
    viewGrid->addWidget(m_maxColor, 0, 1);
    viewGrid->addWidget(maxTitle, 0, 2);
    viewGrid->addWidget(m_maxValue, 0, 3);
    viewGrid->addWidget(m_minColor, 3, 1);
    viewGrid->addWidget(minTitle, 3, 2);
    viewGrid->addWidget(m_minValue, 3, 3);
    viewGrid->addWidget(m_values, 0, 4);
    viewGrid->addWidget(m_colors, 1, 4);
    viewGrid->addWidget(m_chartView, 2, 4);
    viewGrid->addWidget(options, 3, 4);
    viewGrid->setColumnStretch(3, 1);
    return options;
}

// Print, Save, Excel, Close and Help, added to tabOrder as they read.
QHBoxLayout* TWellScanDetailsWindow::BuildButtonRow(std::vector<QWidget*>& tabOrder)
{
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("WellScanOK"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, [this] { WellScanOKClick(); });
    auto* print = new QPushButton(QStringLiteral("Print"), this);
    print->setObjectName(QStringLiteral("BPrint"));
    print->setToolTip(QStringLiteral("Print Well Scan View"));
    connect(print, &QPushButton::clicked, this, [this] { PrintClick(); });
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("BSave"));
    save->setToolTip(QStringLiteral("Copy Bitmap to File or Clipboard"));
    connect(save, &QPushButton::clicked, this, [this] { SaveClick(); });
    auto* excel = new QPushButton(QStringLiteral("Excel"), this);
    excel->setObjectName(QStringLiteral("MExcelExportButton"));
    excel->setToolTip(QStringLiteral("Export the Well Scan Values to Excel..."));
    connect(excel, &QPushButton::clicked, this, [this] { ExcelClick(); });
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("BHelp"));
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic(m_helpContext); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(print);
    buttons->addWidget(save);
    buttons->addWidget(excel);
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(help);
    buttons->addSpacing(16); // the grip
    tabOrder = {print, save, excel, close, help};
    return buttons;
}

TWellScanDetailsWindow::~TWellScanDetailsWindow()
{
    // Has to happen before the base class deletes its children, or the borrowed dialogs would be
    // destroyed with this window. The colour dialog's slot is released next, while the dialog it
    // was made for still exists.
    GiveBack();
    m_colorInstall.reset();
}

// Makes a shared dialog a child of this window and remembers its former parent. A dialog already
// borrowed is left alone; a second entry would record this window as its owner.
void TWellScanDetailsWindow::Borrow(QWidget* dialog)
{
    // A child of this modal window is usable beside it; its owner gets it back when the window hides.
    if (!dialog || dialog->parentWidget() == this)
        return;
    m_borrowed.push_back({dialog, dialog->parentWidget()});
    // setParent hides the widget, so callers call show() after borrowing, not before. The flags
    // are passed along because the short form of setParent would turn the dialog into an embedded
    // child.
    dialog->setParent(this, dialog->windowFlags() | Qt::Dialog);
}

// The list is emptied at the end, so the call from the destructor after one from hideEvent finds
// nothing left to do.
void TWellScanDetailsWindow::GiveBack()
{
    for (auto& [dialog, owner] : m_borrowed)
        if (dialog) {
            dialog->hide();
            dialog->setParent(owner, dialog->windowFlags());
        }
    m_borrowed.clear();
}

// Hiding is the common end of Close, the Close button and the frame's close, so the dialogs go
// back on each of these ways.
void TWellScanDetailsWindow::hideEvent(QHideEvent* event)
{
    GiveBack();
    TZEPGripWindow::hideEvent(event);
}

QWidget* TWellScanDetailsWindow::Picture() const
{
    return m_picture;
}

void TWellScanDetailsWindow::SetDiameterGroupVisible()
{
    // Only a matrix scan has a border that can be moved, and the button in this group needs the
    // dialog.
    m_diameter->setVisible(m_cell && m_cell->ScanMode == gtMatrix && WellScanDialogs().Border);
}

// Replaces the shown well by a copy, so changes made here don't touch the caller's object. Null
// leaves the window without a cell, and the methods that draw or compute then return early.
void TWellScanDetailsWindow::SetWellMatrix(const TWellScanningValue* cell)
{
    m_cell.reset();
    m_geometry.SetCell(nullptr);
    if (!cell)
        return;
    m_cell = TWellScanningValue::CreateCopy(*cell);
    // The geometry gets a plain pointer into m_cell, so it must be set anew whenever m_cell is
    // replaced.
    m_geometry.SetCell(m_cell.get());
    SetDiameterGroupVisible();
    CalcMaxFont();
    UpdateResults();
    m_maxValue->setText(m_geometry.PointText(m_cell->ScanMax));
    m_minValue->setText(m_geometry.PointText(m_cell->ScanMin));
}

TStatCalc TWellScanDetailsWindow::GetCalcMethod() const
{
    // The index is -1 while the list is empty, as in a SetWellMatrix before the first
    // ShowWellScan; max turns that into method 0.
    return TStatCalc(std::max(m_method->currentIndex(), 0));
}

void TWellScanDetailsWindow::ShowWellScan(
    int32_t col, int32_t row, TBrushStyle brushStyle, quint32 color, bool readOnly)
{
    if (!m_cell)
        return;
    m_wellRow = row;
    m_wellCol = col;
    m_mouse = {-1, -1};
    m_background = color;
    m_brushStyle = brushStyle;
    m_closing = false;
    // NaN means that no diameter has been dragged yet. The release of the mouse reports a diameter
    // only when a number has taken its place.
    m_dragDiameter = std::nan("");
    m_readOnly = readOnly;
    m_info->setVisible(!readOnly);
    m_exclude->setVisible(!readOnly);
    m_unchanged = true;
    setWindowTitle(WellScanWindowCaption(row, col, m_detailsCaption));
    m_info->setTitle(WellScanInfoCaption(*m_cell));
    // Blocked to the end of the method: adding the first entry and setting the index would
    // otherwise start MethodChanged with a method that isn't the cell's. The result caption is
    // therefore set by hand below.
    const QSignalBlocker quiet(m_method);
    if (m_method->count() == 0)
        for (const char* name : StatCalcNames)
            m_method->addItem(QString::fromLatin1(name));
    // Index 0 is the fallback for a stored method beyond the list: with five entries a stored 7
    // leaves the first one selected.
    m_method->setCurrentIndex(0);
    if (int32_t(m_cell->Statistic) < m_method->count())
        m_method->setCurrentIndex(int32_t(m_cell->Statistic));
    m_result->setText(WellScanResultCaption(GetCalcMethod()));
    FillSurface();
    SetViewFromSettings();
    // Shown before fitting, because the size of the picture area is settled by the layout only
    // then. ViewClicked comes last and chooses between picture and chart and the groups that go
    // with them.
    show();
    raise();
    activateWindow();
    FitPicture();
    ViewClicked();
}

// Hides without calling m_onConfirm, unlike the Close button and the frame's close.
void TWellScanDetailsWindow::Close()
{
    m_closing = true;
    hide();
    m_closing = false;
}

// Passes false, whereas the two closing ways pass true, so the handler can tell confirming from
// closing.
void TWellScanDetailsWindow::ConfirmChanges()
{
    if (m_onConfirm)
        m_onConfirm(false);
    m_unchanged = true;
}

void TWellScanDetailsWindow::WellScanOKClick()
{
    // Set while the handler runs: if that closes the window, closeEvent must not confirm a second
    // time.
    m_closing = true;
    if (m_onConfirm)
        m_onConfirm(true);
    m_unchanged = true;
    // Without a handler the window closes itself.
    if (isVisible())
        hide();
    m_closing = false;
}

void TWellScanDetailsWindow::closeEvent(QCloseEvent* event)
{
    // The frame's close confirms the method like Close.
    if (!m_closing && isVisible()) {
        // Keeps a close from within the handler from confirming again.
        m_closing = true;
        if (m_onConfirm)
            m_onConfirm(true);
        m_closing = false;
    }
    m_unchanged = true;
    event->accept();
}

void TWellScanDetailsWindow::keyPressEvent(QKeyEvent* event)
{
    // Takes the same way as the frame's close and so confirms; Escape is not a cancel here.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TZEPGripWindow::keyPressEvent(event);
}

bool TWellScanDetailsWindow::ValueView() const
{
    return m_values->isChecked();
}

bool TWellScanDetailsWindow::ChartView() const
{
    return m_chartView->isChecked();
}

QColor TWellScanDetailsWindow::ValueColor(double value) const
{
    return scanColor(m_owner.GetValueColor(value));
}

void TWellScanDetailsWindow::SetViewFromSettings()
{
    // Suppresses ViewClicked while the buttons are switched, so it runs at most once, below. In a
    // hidden window it is left out, and ShowWellScan calls it after showing.
    m_settingView = true;
    switch (m_owner.ColorSettings().ShowValues) {
    case wsvValues:
        m_values->setChecked(true);
        break;
    case wsvChart:
        m_chartView->setChecked(true);
        break;
    default:
        m_colors->setChecked(true);
        break;
    }
    m_settingView = false;
    if (isVisible())
        ViewClicked();
}

// Brings the stored settings and the visible controls in line with the checked button. The
// settings are written back only when the mode differs, so a call without a change does not bother
// the owner.
void TWellScanDetailsWindow::ViewClicked()
{
    TPlateColorSettings settings = m_owner.ColorSettings();
    const uint8_t mode = ChartView() ? wsvChart : ValueView() ? wsvValues : wsvColors;
    if (settings.ShowValues != mode) {
        settings.ShowValues = mode;
        // Keeps a button that is switched in response to the new settings from leading back into
        // this method.
        m_settingView = true;
        m_owner.SetColorSettings(settings);
        m_settingView = false;
    }
    const bool chart = ChartView();
    m_chart->setVisible(chart);
    m_chartSettings->setVisible(chart);
    m_picture->setVisible(!chart);
    // Single points are excluded by clicking in the picture, so the group goes away with it, and
    // it stays hidden for read-only wells.
    m_exclude->setVisible(!chart && !m_readOnly);
    if (isVisible())
        RenderAll();
}

void TWellScanDetailsWindow::MethodChanged()
{
    UpdateResults();
    m_result->setText(WellScanResultCaption(GetCalcMethod()));
}

// Computes the texts for the chosen method. The chart's grid is refilled only if Update reports a
// recalculation; otherwise the three labels are enough.
void TWellScanDetailsWindow::UpdateResults()
{
    if (!m_cell)
        return;
    const TWellScanResults results = TWellScanResults::Update(*m_cell, GetCalcMethod());
    m_resultValue->setText(results.Result);
    m_stdDevValue->setText(results.StdDev);
    m_cvValue->setText(results.CV);
    if (results.Recalculated)
        FillSurface();
}

void TWellScanDetailsWindow::FillSurface()
{
    if (!m_cell)
        return;
    const int32_t n = m_cell->MatrixDim;
    // Set up before the values are entered. Only points that are present and used are passed on,
    // so an excluded point gets no value in the chart.
    m_surface.SetGrid(n, n);
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) {
            // Mind the order: GetScanPoint takes the row first, SetValue below the column first.
            const TScanPoint p = m_cell->GetScanPoint(r, c);
            if (p.Present && p.UsedFlag)
                m_surface.SetValue(c, r, p.Value);
        }
    FillChartPalette();
    m_chart->update();
}

void TWellScanDetailsWindow::FillChartPalette()
{
    if (!m_cell)
        return;
    // The chart colours in fifty steps of the scan values' range, each the plate's colour of its lower end.
    const double lo = m_cell->ScanMin;
    const double hi = m_cell->ScanMax;
    std::vector<QColor> steps;
    steps.reserve(size_t(WellScanPaletteSteps));
    for (int32_t i = 0; i < WellScanPaletteSteps; ++i)
        steps.push_back(ValueColor(WellScanPaletteValue(i, lo, hi)));
    // The function carries its own copy of colours and limits, so it does not notice a later
    // change of the range or of the plate's colours and has to be built again then.
    m_surface.Palette = [steps = std::move(steps), lo, hi](
                            double value) { return steps[size_t(WellScanPaletteStep(value, lo, hi))]; };
}

void TWellScanDetailsWindow::resizeEvent(QResizeEvent* event)
{
    TZEPGripWindow::resizeEvent(event);
    // Before the window is shown its sizes are not final; ShowWellScan fits the picture itself.
    if (isVisible())
        FitPicture();
}

void TWellScanDetailsWindow::CalcMaxFont()
{
    if (!m_cell)
        return;
    // The geometry searches for the size and this callback measures a text at a given pixel
    // height. A height of 0 or less measures with the window's font unchanged, since setPixelSize
    // needs a positive number. DrawPoint uses the result as pixel size.
    m_valueFont = m_geometry.CalcMaxFont([this](const QString& text, int32_t height) {
        QFont f = font();
        if (height > 0)
            f.setPixelSize(height);
        return int32_t(QFontMetrics(f).horizontalAdvance(text));
    });
}

void TWellScanDetailsWindow::FitPicture()
{
    const QSize area = m_pictureArea->size();
    // The picture is the largest square that leaves a pixel free on each side: an area of 500 by
    // 400 gives 400 - 2 = 398. The lower limit of 10 keeps the size positive in a tiny window.
    const int side = std::max(std::min(area.width(), area.height()) - 2, 10);
    m_picture->setGeometry(1, 1, side, side);
    m_chart->setGeometry(0, 0, area.width(), area.height());
    // The scale comes first, since the font is chosen for the new cells and the drawing uses both.
    m_geometry.CalcScale(side);
    CalcMaxFont();
    RenderAll();
}

// Paints one point in layers: fill, mark of an unused point, value, highlight frame. Needs m_cell,
// which its callers check. A point that is not present leaves the background as it is.
void TWellScanDetailsWindow::DrawPoint(QPainter& painter, int32_t row, int32_t col) const
{
    const TScanPoint p = m_cell->GetScanPoint(row, col);
    if (!p.Present)
        return;
    const QRect cell = m_geometry.PointCell(p.X, p.Y);
    if (cell.isEmpty())
        return;
    const bool value = ValueView();
    // A point without a number keeps the well's background colour. In the value view a used point
    // is grey and an unused one black; in the colour view both take the colour of their value.
    QColor fill = scanColor(m_background);
    if (!std::isnan(p.Value))
        fill = value ? (p.UsedFlag ? kScanButtonFace : QColor(Qt::black)) : ValueColor(p.Value);
    painter.fillRect(cell, fill);
    if (!p.UsedFlag) {
        if (const QImage* mark = GetUnusedMarkBitmap(value)) {
            painter.save();
            // Combines the mark with the fill bit by bit: black parts of the mark leave the cell's
            // colour, white parts turn white. save and restore limit the mode to the mark, or the
            // value text would be mixed the same way.
            painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            painter.drawImage(cell, *mark);
            painter.restore();
        }
    }
    if (value && !std::isnan(p.Value)) {
        QFont f = font();
        f.setPixelSize(std::max(m_valueFont, 1));
        painter.setFont(f);
        const QString text = m_geometry.PointText(p.Value);
        const QFontMetrics metrics(f);
        // A plain strip behind the text keeps the black digits readable on a black or marked cell.
        // It never exceeds the cell: a text of 30 pixels asks for 32, but a cell 28 wide gets 28.
        QRect band(0, 0, std::min(metrics.horizontalAdvance(text) + 2, cell.width()), metrics.height());
        band.moveCenter(cell.center());
        painter.fillRect(band.intersected(cell), p.UsedFlag ? kScanButtonFace : QColor(Qt::white));
        painter.setPen(Qt::black);
        painter.drawText(cell, Qt::AlignCenter, text);
    }
    // Points are written as column, row throughout, so x is the column. During a drag no point is
    // framed.
    if (!m_dragging && QPoint(col, row) == m_highlight && !std::isnan(p.Value)) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        // An outline covers one pixel more than the rectangle's width and height, so it is drawn
        // one smaller. It thus stays inside the cell, and repainting that cell alone removes it.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
}

void TWellScanDetailsWindow::DrawBorderLine(
    QPainter& painter, double diameter, int32_t width, const QColor& color) const
{
    const double r = m_geometry.RadiusPixels(diameter);
    // Whole-number half of the picture's width. For 398 the centre is 199, and a radius of 150
    // gives a box from 49 to 349.
    const double c = m_geometry.Width() / 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    const QRectF box(c - r, c - r, 2 * r, 2 * r);
    if (m_cell->SquareWell)
        painter.drawRoundedRect(box, 2, 2);
    else
        painter.drawEllipse(box);
}

void TWellScanDetailsWindow::DrawBorderLines(QPainter& painter) const
{
    // The thin line is the edge of the well and is drawn for each scan mode. The grey line for the
    // largest diameter appears only where it would not coincide with the used border or the edge.
    // The used border comes last, so it lies on top, blue during a drag.
    DrawBorderLine(painter, m_cell->WellWidth, 1, Qt::black);
    if (m_cell->ScanMode != gtMatrix)
        return;
    if (m_cell->MaxBorder != m_cell->Border && m_cell->MaxBorder != m_cell->WellWidth)
        DrawBorderLine(painter, m_cell->MaxBorder, 2, QColor(0xC0, 0xC0, 0xC0));
    DrawBorderLine(painter, m_cell->Border, 2, m_dragging ? QColor(Qt::blue) : QColor(Qt::black));
}

void TWellScanDetailsWindow::RenderAll()
{
    if (!m_cell)
        return;
    const int32_t w = std::max(m_geometry.Width(), 1);
    m_bitmap = QImage(w, w, QImage::Format_RGB32);
    QPainter painter(&m_bitmap);
    // The new image has no defined content, and a patterned brush leaves gaps, so white goes
    // underneath first.
    painter.fillRect(m_bitmap.rect(), Qt::white);
    painter.fillRect(m_bitmap.rect(), QBrush(scanColor(m_background), ToQtBrushStyle(m_brushStyle)));
    for (int32_t r = 0; r < m_cell->MatrixDim; ++r)
        for (int32_t c = 0; c < m_cell->MatrixDim; ++c)
            DrawPoint(painter, r, c);
    // After the points, since their filled cells would cover the lines.
    DrawBorderLines(painter);
    painter.end();
    DrawColorScale();
    m_picture->update();
    m_chart->update();
}

// Repaints a few points in the existing image, which is much less work than RenderAll on each
// mouse move. Points outside the matrix are skipped, so {-1, -1} can be passed for none.
void TWellScanDetailsWindow::RedrawPoints(std::initializer_list<QPoint> points)
{
    if (!m_cell)
        return;
    // The image was made for another picture size or not at all yet, so cell positions would not
    // match it.
    if (m_bitmap.size() != QSize(m_geometry.Width(), m_geometry.Width())) {
        RenderAll();
        return;
    }
    QPainter painter(&m_bitmap);
    for (const QPoint& point : points)
        if (point.x() >= 0 && point.y() >= 0 && point.x() < m_cell->MatrixDim && point.y() < m_cell->MatrixDim)
            DrawPoint(painter, point.y(), point.x());
    // The repainted cells may have covered part of the lines.
    DrawBorderLines(painter);
    painter.end();
    m_picture->update();
}

// The picture gets a strip with the window title added below; the chart draws the title itself as
// its foot.
QImage TWellScanDetailsWindow::CaptionedImage() const
{
    if (!ChartView())
        return WithCaptionStrip(m_bitmap);
    // Set only for the grab, which paints the chart at once through paintEvent. Cleared
    // afterwards, so the chart on the screen stays without a foot.
    m_chart->Foot = windowTitle();
    const QImage image = m_chart->grab().toImage();
    m_chart->Foot.clear();
    m_chart->update();
    return image;
}

// Adds the text height plus 4 below the image: a height of 398 and a text of 16 give 418. drawText
// at a point expects the baseline, hence the ascent in the position.
QImage TWellScanDetailsWindow::WithCaptionStrip(const QImage& image) const
{
    const QFontMetrics metrics(font());
    const int strip = metrics.height() + 4;
    QImage out(image.width(), image.height() + strip, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    painter.setPen(Qt::black);
    painter.setFont(font());
    painter.drawText(QPoint(5, image.height() + 2 + metrics.ascent()), windowTitle());
    return out;
}

void TWellScanDetailsWindow::PaintPicture(QPainter& painter)
{
    // The hint is drawn over the image and not into it, so a plain repaint is enough to move or
    // remove it.
    painter.drawImage(0, 0, m_bitmap);
    if (m_hintText.isEmpty() || m_hintBox.isEmpty())
        return;
    painter.fillRect(m_hintBox.adjusted(1, 0, -1, 0), kScanHintBackground);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(m_hintBox.left() + 2, m_hintBox.top() + painter.fontMetrics().ascent()), m_hintText);
    // Light lines at the top and left, dark ones at the bottom and right make the box look raised.
    painter.setPen(kScanButtonFace);
    painter.drawLine(m_hintBox.topLeft(), m_hintBox.topRight());
    painter.drawLine(m_hintBox.topLeft(), m_hintBox.bottomLeft());
    painter.setPen(kScanDarkShadow);
    painter.drawLine(m_hintBox.bottomLeft(), m_hintBox.bottomRight());
    painter.drawLine(m_hintBox.topRight(), m_hintBox.bottomRight());
}

void TWellScanDetailsWindow::DrawColorScale()
{
    if (!m_cell)
        return;
    const int h = m_colorLine->height();
    QImage scale(m_colorLine->width(), h, QImage::Format_RGB32);
    QPainter painter(&scale);
    const double lo = m_cell->ScanMin;
    const double hi = m_cell->ScanMax;
    for (int i = 0; i < h; ++i) {
        // Starts with the minimum at the bottom row. For a height of 80 and values from 0 to 160
        // each row adds 2, so the top row stands for 158; the separate swatch shows the colour of
        // the maximum itself.
        painter.setPen(ValueColor(lo + (hi - lo) / h * i));
        painter.drawLine(0, h - 1 - i, scale.width() - 1, h - 1 - i);
    }
    painter.end();
    m_colorLine->setPixmap(QPixmap::fromImage(scale));
    const auto swatch = [](QLabel* label, const QColor& color) {
        QPixmap pm(label->size());
        pm.fill(color);
        label->setPixmap(pm);
    };
    swatch(m_maxColor, ValueColor(hi));
    swatch(m_minColor, ValueColor(lo));
    // The plate's colours may have changed since the chart's palette was made, and each RenderAll
    // passes here.
    FillChartPalette();
}

void TWellScanDetailsWindow::UpdateHint(const QPoint& at)
{
    // Gives no hint while another window is active.
    const QString text = isActiveWindow() ? m_geometry.HintText(at.x(), at.y(), m_picture->height()) : QString();
    const QPoint point = m_geometry.PointAtPixel(at.x(), at.y());
    // Without a hint or over the border line the last highlighted point stays; otherwise the point
    // under the mouse takes over.
    const QPoint highlight = text.isEmpty() || m_geometry.BorderLineAt(at.x(), at.y()) != sblNone ? m_highlight : point;
    m_hintText = text;
    if (text.isEmpty()) {
        m_hintBox = {};
    } else {
        const QFontMetrics metrics(font());
        m_hintBox = TWellScanGeometry::HintBox(
            at.x(), at.y(), m_picture->width(), m_picture->height(), metrics.horizontalAdvance(text), metrics.height());
    }
    if (highlight != m_highlight) {
        const QPoint before = m_highlight;
        // Assigned before the repaint, because DrawPoint compares with it to frame the new point
        // and leave the old one plain. RedrawPoints also updates the picture, so the hint needs no
        // further call.
        m_highlight = highlight;
        RedrawPoints({before, highlight});
        return;
    }
    m_picture->update();
}

void TWellScanDetailsWindow::FormDeactivate()
{
    // No real position, so the next mouse move counts as a new one even at the same place.
    m_mouse = {-1, -1};
    const QPoint before = m_highlight;
    m_highlight = {-1, -1};
    m_hintText.clear();
    m_hintBox = {};
    RedrawPoints({before});
}

void TWellScanDetailsWindow::changeEvent(QEvent* event)
{
    TZEPGripWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        FormDeactivate();
}

void TWellScanDetailsWindow::PictureMouseMove(const QPoint& at)
{
    // A repeated position is ignored. Setting m_mouse to {-1, -1} elsewhere makes the next move
    // count again.
    if (!m_cell || !isVisible() || at == m_mouse)
        return;
    m_mouse = at;
    // Worked out before the diameter, since DragDiameter takes the cursor kind as input.
    m_cursor = m_geometry.CursorAt(at.x(), at.y(), m_dragging, m_cursor);
    m_picture->setCursor(scanCursorShape(m_cursor));
    if (m_dragging) {
        m_dragDiameter = m_geometry.DragDiameter(at.x(), at.y(), m_cursor);
        // The window's copy takes the border at once, limited to 0 at the lower end, so the
        // picture follows the mouse. The border rule hears of it only on release.
        m_cell->SetWellBorder(std::max(m_dragDiameter, 0.0));
        RenderAll();
        return;
    }
    UpdateHint(at);
}

void TWellScanDetailsWindow::PictureMousePress(const QPoint& at)
{
    // Stored before the early returns, because the release compares it to recognise a click on a
    // point.
    m_pressPoint = at;
    if (!m_cell || !m_geometry.IsMatrixScan() || m_readOnly)
        return;
    if (!TWellScanGeometry::IsOnBorderLine(
            m_geometry.Dx(at.x()), m_geometry.Dy(at.y()), m_geometry.RadiusPixels(m_cell->Border), m_cell->SquareWell))
        return;
    // Stays NaN if the mouse isn't moved, so a mere click on the border line reports no new
    // diameter.
    m_dragDiameter = std::nan("");
    m_cursor = m_geometry.CursorAt(at.x(), at.y(), false, m_cursor);
    m_dragging = true;
    m_hintText.clear();
    m_hintBox = {};
    RenderAll();
}

void TWellScanDetailsWindow::PictureMouseRelease(const QPoint& at)
{
    if (!m_dragging) {
        // A click counts only if press and release hit the same pixel.
        if (m_pressPoint == at)
            PointClicked(at);
        return;
    }
    // Takes in the last position while m_dragging is still set, so the diameter belongs to the
    // place of the release.
    if (at != m_mouse)
        PictureMouseMove(at);
    m_dragging = false;
    const double diameter = m_dragDiameter;
    m_dragDiameter = std::nan("");
    if (!std::isnan(diameter)) {
        m_unchanged = false;
        if (TWellBorderResizerDialog* border = WellScanDialogs().Border) {
            if (border->isVisible())
                border->SetDiameter(diameter);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Reports the border the cell holds after SetWellBorder, not the raw drag result. The
            // wait cursor around the call is stacked by Qt, so each set needs its restore.
            if (border->Rule().OnChange)
                border->Rule().OnChange(m_cell ? m_cell->Border : diameter);
            QApplication::restoreOverrideCursor();
        }
    }
    // Draws the border black again, now that m_dragging is off.
    RenderAll();
}

void TWellScanDetailsWindow::PictureLeave()
{
    // Removes hint and cursor but leaves the highlighted point, unlike FormDeactivate.
    m_mouse = {-1, -1};
    m_picture->unsetCursor();
    m_hintText.clear();
    m_hintBox = {};
    m_picture->update();
}

void TWellScanDetailsWindow::PointClicked(const QPoint& at)
{
    if (!m_cell || m_readOnly || m_dragging)
        return;
    const QPoint point = m_geometry.PointAtPixel(at.x(), at.y());
    // A negative column means that no point lies under the mouse.
    if (point.x() < 0)
        return;
    const int32_t row = point.y();
    const int32_t col = point.x();
    const TScanPoint before = m_cell->GetScanPoint(row, col);
    if (!before.Present)
        return;
    m_cell->SetPointUsed(row, col, !before.UsedFlag);
    // Read back instead of assumed, because the cell may leave the flag as it was.
    const bool used = m_cell->GetScanPoint(row, col).UsedFlag;
    // A point the used diameter keeps off is not reported.
    if (used == before.UsedFlag)
        return;
    m_unchanged = false;
    m_owner.FireScanPointChanged(m_wellRow, m_wellCol, used, row, col);
    // The point and the one highlighted so far, not the whole picture.
    const QPoint lastHighlight = m_highlight;
    // Taken away first, so the repaint removes the old frame; UpdateHint then sets the highlight
    // for the current position.
    m_highlight = {-1, -1};
    RedrawPoints({point, lastHighlight});
    UpdateResults();
    UpdateHint(at);
}

void TWellScanDetailsWindow::WellScanResetClick()
{
    if (!m_cell)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_unchanged = false;
    const int32_t n = m_cell->MatrixDim;
    // The flags row by row: with n = 10 the point in row 2, column 3 is at 2 * 10 + 3 = 23. The
    // comparison below depends on the same loop order.
    std::vector<bool> before;
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c)
            before.push_back(m_cell->GetScanPoint(r, c).UsedFlag);
    // The window's copy first: the plate learns exactly the points whose flag changed, thresholds applied.
    m_cell->UseAllPoints();
    // After UseAllPoints, which would otherwise bring back the points the thresholds exclude.
    // Reset thus undoes manual choices but not the thresholds.
    m_cell->ApplyThresholds(m_cell->Thresholds);
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) {
            const TScanPoint p = m_cell->GetScanPoint(r, c);
            if (p.Present && p.UsedFlag != before[size_t(r * n + c)])
                m_owner.FireScanPointChanged(m_wellRow, m_wellCol, p.UsedFlag, r, c);
        }
    QApplication::restoreOverrideCursor();
    UpdateResults();
    RenderAll();
}

void TWellScanDetailsWindow::DefineThresholdsClick()
{
    TWellScanThresholdDialog* dialog = WellScanDialogs().Thresholds;
    if (!m_cell || !dialog)
        return;
    // Filled from the window's copy on each opening, so the dialog starts with the thresholds of
    // the well shown.
    dialog->SetThresholds(m_cell->Thresholds);
    Borrow(dialog);
    dialog->OnClosed = [this] {
        if (isVisible())
            raise();
    };
    dialog->show();
    dialog->raise();
}

void TWellScanDetailsWindow::WellBorderButtonClick()
{
    TWellBorderResizerDialog* dialog = WellScanDialogs().Border;
    if (!m_cell || !dialog)
        return;
    // The track bar ends at the largest border of this well and starts at the one in use, which a
    // drag in the picture may have changed.
    dialog->SetRange(m_cell->MaxBorder, m_cell->Border);
    Borrow(dialog);
    dialog->show();
    dialog->raise();
}

void TWellScanDetailsWindow::WellScanOptionsClick()
{
    IColorSettingsDialog* dialog = Gui().ColorSettingsDialog.Get();
    if (!dialog) {
        // Created only when no colour dialog is registered yet. The registration below lets the
        // next click find this one through Gui(), so it is set up once.
        m_colorDialog = GetViewsFactory()->CreateColorSettingsDialog({180, 182, 184, 186});
        if (!m_colorDialog)
            return;
        // The interface is not a widget type itself, hence the cast. As a child of this modal
        // window the dialog can be used beside it.
        if (auto* widget = dynamic_cast<QWidget*>(m_colorDialog.get()))
            widget->setParent(this, widget->windowFlags() | Qt::Dialog);
        m_colorInstall
            = std::make_unique<TScopedGuiSlot<IColorSettingsDialog>>(Gui().ColorSettingsDialog, m_colorDialog.get());
        dialog = m_colorDialog.get();
        // Set only for the dialog created here; one that was registered already keeps its own
        // handler.
        dialog->SetOnConfirm([this] {
            m_owner.ApplyDialogColorSettings();
            RenderAll();
        });
    }
    dialog->ShowSettings(m_owner.ColorSettings());
}

void TWellScanDetailsWindow::SaveClick()
{
    if (!m_cell)
        return;
    const int answer = AskChoice(QStringLiteral("Copy the created bitmap to: "), QStringLiteral("Select Destination!"),
        {QStringLiteral("File"), QStringLiteral("Clipboard"), QStringLiteral("File and Clipboard"),
            QStringLiteral("Cancel")},
        ICON_QUESTION, this);
    // Cancel is the fourth button and ends here, as does an answer that is none of the three.
    if (answer != kSaveFile && answer != kSaveClipboard && answer != kSaveBoth)
        return;
    // Made once, so file and clipboard get the same image.
    const QImage image = CaptionedImage();
    if (answer == kSaveFile || answer == kSaveBoth) {
        TFileDialogRequest request;
        request.Owner = this;
        request.Save = true;
        request.Title = QStringLiteral("Save Wellscan Image as  Bitmap ...");
        request.Filters = {QStringLiteral("Bitmaps (*.bmp)")};
        QString path;
        // A cancelled file choice skips the file only; with both destinations chosen the clipboard
        // is still filled.
        if (ZEPChooseFile(request, path)) {
            // Encoded in memory first, so the file is written in one step from finished data.
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "BMP");
            QString error;
            if (!WriteFileAtomically(path, data, &error))
                Stop(error, QStringLiteral("Save Wellscan Image as  Bitmap ..."), this);
        }
    }
    if (answer == kSaveClipboard || answer == kSaveBoth)
        CopyBitmapToClipboard(&image);
}

void TWellScanDetailsWindow::PrintClick()
{
    IPrinterDevice* device = GetPrinterDevice();
    if (!m_cell || !device)
        return;
    // Set before the setup dialog runs, as the preset the user starts from.
    device->SetLandscape(true);
    const bool confirmed = device->ExecuteSetupDialog();
    if (confirmed) {
        // The whole window with the caption strip below, on one part that closes its page.
        const QImage image = WithCaptionStrip(grab().toImage());
        TZEPPrintJob job(property("PrintJobName").toString(), m_owner.HeaderTable, m_owner.FooterTable);
        std::unique_ptr<TZEPBitmap> part = CreatePrintPartBitmap(&job, -1, ptPrinter);
        if (part) {
            {
                // The inner block ends the painter before the part is moved into the job; an image
                // must not be handed on while it is being painted.
                QPainter painter(part.get());
                // The largest size with the same proportions that fits the part: 900 by 640 in
                // 1800 by 1000 gives 1406 by 1000.
                const QSize fitted = image.size().scaled(part->size(), Qt::KeepAspectRatio);
                painter.drawImage(QRect(QPoint(0, 0), fitted), image);
            }
            // Ratio of printer to screen resolution: 600 to 96 gives 6.25. The cast keeps it from
            // being cut to a whole number.
            const double scale = double(job.TargetPixelsPerInch(ptPrinter)) / GetTargetPixelsPerInch(ptScreen);
            int position = 0;
            int page = 0;
            // Read before the move below, after which part is empty.
            const int height = part->height();
            QString error;
            if (job.AddPrintPart(std::move(part), windowTitle(), position, page, scale, true, height) == prPlaced
                && !job.PrintPages(nullptr, &error) && !error.isEmpty())
                Stop(error, windowTitle(), this);
        }
    }
    // Also reached when the setup dialog was cancelled, so the window comes back to the front
    // either way.
    raise();
}

void TWellScanDetailsWindow::ExcelClick()
{
    if (m_cell)
        m_cell->ExportToExcel(WellScanSheetTitle(windowTitle()));
}

} // namespace kivo
