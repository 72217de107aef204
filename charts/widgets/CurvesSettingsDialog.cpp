/*
 * Reads the looks of a chart's active curves into a settings state, shows that state in a modeless
 * form and, on Apply, writes the changes back to the series. A choice of curve or colour first
 * copies the line and point controls into the state, lets the state work out the new values, and
 * then has ShowControls write them to the form with m_loading set, so that the handlers ignore it.
 * m_series and the looks given to the state share one index, so a curve number means the same
 * series in both. The controller has to be set before the window is shown, because showing it
 * reads the curves.
 */
#include "charts/widgets/CurvesSettingsDialog.h"

#include "charts/widgets/ChartDialogKit.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "charts/widgets/plot/SurfaceSeries.h"
#include "core/ProgramServices.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/ZEPCommonDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kivo {

namespace {

constexpr int CurvesSettingsHelp = 320;

// The 22 pixels are the 20 of the picture from paintSwatch and one pixel of box frame on each
// side, so the two sizes have to change together.
QLabel* swatch(QWidget* parent, const char* name)
{
    auto* label = Named(new QLabel(parent), name);
    label->setFixedSize(22, 22);
    label->setFrameShape(QFrame::Box);
    return label;
}

void paintSwatch(QLabel* label, quint32 color)
{
    QPixmap picture(20, 20);
    picture.fill(ToQColor(color));
    label->setPixmap(picture);
}

// Whether the curve is a fit comes from the caller, which looks the series up in the controller's
// list of fit series.
TCurveLook lookOf(TChartSeries* series, bool fit)
{
    TCurveLook look;
    look.Title = series->Title();
    look.Fit = fit;
    look.LineVisible = series->LinePen().Visible;
    look.LineStyle = series->LinePen().Style;
    look.Color = series->SeriesColor();
    // The line pen is drawn in the series colour.
    look.PenColor = series->SeriesColor();
    // A surface has two colours: its start colour replaces the series colour in Color, while
    // PenColor keeps the series colour. The point fields stay as TCurveLook sets them up.
    if (auto* surface = dynamic_cast<TSurfaceSeries*>(series)) {
        look.Surface = true;
        look.Color = surface->StartColor();
        look.EndColor = surface->EndColor();
    } else if (auto* line = dynamic_cast<TLineSeries*>(series)) {
        look.PointsVisible = line->PointerVisible();
        look.PointShape = line->PointerStyle();
    } else {
        look.PointsVisible = false;
    }
    return look;
}

} // namespace

// Makes all controls first, then the layouts, the connections and the tab order.
// BuildSettingsGroup has to come before those three, because they use its controls. No curve is
// read here: that waits for showEvent.
TCurvesSettingsDialog::TCurvesSettingsDialog(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("CurvesSettings"));
    setWindowTitle(QStringLiteral("Curves settings"));

    RGCurves = Named(new QGroupBox(QStringLiteral(" Concerned curves "), this), "RGCurves");
    RBAllCurves = Named(new QRadioButton(QStringLiteral("All curves"), RGCurves), "RBAllCurves");
    RBSingleCurve = Named(new QRadioButton(QStringLiteral("Single curve"), RGCurves), "RBSingleCurve");
    // Checked before the toggled signal is connected below, so this starts no reload while there
    // is no controller.
    RBSingleCurve->setChecked(true);
    CSingleCurve = Named(new QComboBox(RGCurves), "CSingleCurve");
    CSingleCurve->setMinimumWidth(160);
    auto* curvesLayout = new QGridLayout(RGCurves);
    curvesLayout->addWidget(RBAllCurves, 0, 0);
    curvesLayout->addWidget(RBSingleCurve, 1, 0);
    curvesLayout->addWidget(CSingleCurve, 1, 1);
    curvesLayout->setColumnStretch(1, 1);

    BuildSettingsGroup();

    BApply = Named(new QPushButton(QStringLiteral("&Apply"), this), "BApply");
    BClose = Named(new QPushButton(QStringLiteral("&Close"), this), "BClose");
    BHelp = Named(new QPushButton(QStringLiteral("&Help"), this), "BHelp");
    BELegend = Named(new QPushButton(QStringLiteral("Edit legend contents"), this), "BELegend");
    BApply->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BELegend);
    buttons->addStretch();
    buttons->addWidget(BApply);
    buttons->addWidget(BClose);
    buttons->addWidget(BHelp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RGCurves);
    layout->addWidget(GBSettings);
    layout->addLayout(buttons);

    // The two radio buttons exclude each other within RGCurves, so the signal of this one reports
    // a change in either direction.
    connect(RBSingleCurve, &QRadioButton::toggled, this, [this](bool single) {
        if (m_loading)
            return;
        SetSingleCurveMode(single);
        ReloadCurves();
    });
    // The form is read before the choice moves on, because ShowControls then overwrites the
    // controls with what the state holds. An index below 0 means that no entry is selected, so
    // there is no curve to choose.
    connect(CSingleCurve, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_loading || index < 0)
            return;
        ReadControls();
        m_state.Choose(index);
        ShowControls();
    });
    connect(BColor, &QPushButton::clicked, this, [this] { BColorClick(BColor); });
    connect(BEndColor, &QPushButton::clicked, this, [this] { BColorClick(BEndColor); });
    // Connected to clicked and not to toggled: ShowControls sets this box from code, which emits
    // toggled but not clicked, so the handler needs no m_loading check.
    connect(CBColorDefault, &QCheckBox::clicked, this, &TCurvesSettingsDialog::CBColorDefaultClick);
    connect(BApply, &QPushButton::clicked, this, &TCurvesSettingsDialog::DataChanged);
    // Closing applies nothing. The dialog object stays, as it is not set to delete itself, and the
    // next show reads the curves anew.
    connect(BClose, &QPushButton::clicked, this, &QDialog::close);
    connect(BHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(CurvesSettingsHelp); });
    connect(BELegend, &QPushButton::clicked, this, &TCurvesSettingsDialog::BEditLegend);

    const std::vector<QWidget*> order {RBAllCurves, RBSingleCurve, CSingleCurve, CBLinesVisible, CLineStyle,
        CBPointsVisible, CPointShape, BColor, CBColorDefault, BEndColor, BELegend, BApply, BClose, BHelp};
    ChainTabOrder(order);
    RestoreBounds(this, QStringLiteral("CurvesSettings"));
}

// Lines, points and colours of the concerned curves.
void TCurvesSettingsDialog::BuildSettingsGroup()
{
    GBSettings = Named(new QGroupBox(QStringLiteral(" Settings "), this), "GBSettings");
    GBLines = Named(new QGroupBox(QStringLiteral(" Lines "), GBSettings), "GBLines");
    CBLinesVisible = Named(new QCheckBox(QStringLiteral("Visible"), GBLines), "CBLinesVisible");
    CBLinesVisible->setChecked(true);
    CLineStyle = Named(new QComboBox(GBLines), "CLineStyle");
    CLineStyle->addItems(CurveLineStyleItems());
    auto* lineStyleLabel = new QLabel(QStringLiteral("Line style: "), GBLines);
    lineStyleLabel->setBuddy(CLineStyle);
    auto* linesLayout = new QGridLayout(GBLines);
    linesLayout->addWidget(CBLinesVisible, 0, 0, 1, 2);
    linesLayout->addWidget(lineStyleLabel, 1, 0);
    linesLayout->addWidget(CLineStyle, 1, 1);

    GBPoints = Named(new QGroupBox(QStringLiteral(" Points "), GBSettings), "GBPoints");
    CBPointsVisible = Named(new QCheckBox(QStringLiteral("Visible"), GBPoints), "CBPointsVisible");
    CBPointsVisible->setChecked(true);
    CPointShape = Named(new QComboBox(GBPoints), "CPointShape");
    CPointShape->addItems(CurvePointShapeItems());
    CPointShape->setMaxVisibleItems(9);
    auto* shapeLabel = new QLabel(QStringLiteral("Point shape:"), GBPoints);
    shapeLabel->setBuddy(CPointShape);
    auto* pointsLayout = new QGridLayout(GBPoints);
    pointsLayout->addWidget(CBPointsVisible, 0, 0, 1, 2);
    pointsLayout->addWidget(shapeLabel, 1, 0);
    pointsLayout->addWidget(CPointShape, 1, 1);

    BColor = Named(new QPushButton(QStringLiteral("C&olor"), GBSettings), "BColor");
    ImgColor = swatch(GBSettings, "ImgColor");
    CBColorDefault = Named(new QCheckBox(QStringLiteral("Default"), GBSettings), "CBColorDefault");
    CBColorDefault->setChecked(true);
    BEndColor = Named(new QPushButton(QStringLiteral("&End Color"), GBSettings), "BEndColor");
    ImgEndColor = swatch(GBSettings, "ImgEndColor");
    auto* colorLayout = new QHBoxLayout;
    colorLayout->addWidget(BColor);
    colorLayout->addWidget(ImgColor);
    colorLayout->addWidget(CBColorDefault);
    colorLayout->addSpacing(12);
    colorLayout->addWidget(BEndColor);
    colorLayout->addWidget(ImgEndColor);
    colorLayout->addStretch();
    auto* settingsLayout = new QGridLayout(GBSettings);
    settingsLayout->addWidget(GBLines, 0, 0);
    settingsLayout->addWidget(GBPoints, 0, 1);
    settingsLayout->addLayout(colorLayout, 1, 0, 1, 2);
}

// The child dialogs go first, while the members their handlers use still exist; left to QWidget
// they would be deleted only after those members. A dialog that was closed and deleted earlier
// reads as null here, and deleting null does nothing.
TCurvesSettingsDialog::~TCurvesSettingsDialog()
{
    delete LegendDialog.data();
    delete ColorDialog.data();
    m_series.clear();
}

// The pointer is borrowed, not owned. Setting it reads nothing, so an open window shows the new
// controller's curves only once ReloadCurves runs.
void TCurvesSettingsDialog::SetController(ICurveController* controller)
{
    m_controller = controller;
}

// Each show starts in single-curve mode with curves read anew. The button is set under m_loading
// to keep its handler from doing the same work twice; the two calls at the end are needed anyway,
// since a button that is already checked emits no signal.
void TCurvesSettingsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_loading = true;
    RBSingleCurve->setChecked(true);
    m_loading = false;
    SetSingleCurveMode(true);
    ReloadCurves();
}

// Changes the state and the form but not the radio buttons, so a caller other than their handler
// has to set those itself.
void TCurvesSettingsDialog::SetSingleCurveMode(bool single)
{
    m_state.SetSingleMode(single);
    ShowControls();
}

// Fills m_series and then builds one look per series in the same order, which is what lets Apply
// use the state's indexes on m_series. Without a controller both lists stay empty and the state
// gets no looks.
void TCurvesSettingsDialog::ReloadCurves()
{
    m_series.clear();
    TAChartSeries fits;
    if (m_controller) {
        m_controller->GetActiveSeries(m_series);
        m_controller->GetActiveFitSeries(fits);
    }
    std::vector<TCurveLook> looks;
    // A curve is a fit when it is in both lists: with the active curves A, B, F and the fits F,
    // the looks get Fit as false, false, true.
    for (TChartSeries* series : m_series)
        looks.push_back(lookOf(series, std::find(fits.begin(), fits.end(), series) != fits.end()));
    m_state.Reload(looks);
    ShowControls();
}

// Unlike the handler of the combo box, this does not read the controls first, so line and point
// edits still on the form are replaced by the state's values.
void TCurvesSettingsDialog::ShowCurveSettings()
{
    m_state.Choose(CSingleCurve->currentIndex());
    ShowControls();
}

// The one way from the state to the controls. Setting an index or clearing the list emits signals
// whose handlers would change the state and come back here, so m_loading stays set until the last
// control is written.
void TCurvesSettingsDialog::ShowControls()
{
    const TCurvesControls& c = m_state.Controls;
    m_loading = true;
    const QStringList entries = m_state.Entries();
    // The list is filled again only when it differs. The count alone is not enough: when one of
    // three entries gets another text, the counts are 3 and 3, and only the comparison of texts
    // finds it.
    if (entries.size() != CSingleCurve->count() || [&] {
            for (int i = 0; i < entries.size(); ++i)
                if (CSingleCurve->itemText(i) != entries[i])
                    return true;
            return false;
        }()) {
        CSingleCurve->clear();
        CSingleCurve->addItems(entries);
    }
    // Index -1 leaves the box blank while all curves are concerned.
    CSingleCurve->setCurrentIndex(c.SingleMode ? c.Chosen : -1);
    CSingleCurve->setEnabled(c.SingleMode);
    const bool enabled = c.SettingsEnabled;
    // BEndColor is not in this list, but as a child of GBSettings it is disabled along with it.
    for (QWidget* w : std::initializer_list<QWidget*> {
             GBSettings, BApply, CBLinesVisible, BColor, CLineStyle, CBColorDefault, CBPointsVisible, CPointShape})
        w->setEnabled(enabled);
    BColor->setText(c.ColorCaption);
    BColor->setVisible(c.ColorVisible);
    CBColorDefault->setVisible(c.ColorDefaultVisible);
    CBColorDefault->setChecked(c.ColorDefault);
    ImgColor->setVisible(c.SwatchVisible);
    BEndColor->setVisible(c.EndColorVisible);
    ImgEndColor->setVisible(c.EndColorVisible);
    GBPoints->setVisible(c.PointsGroupVisible);
    CBLinesVisible->setChecked(c.LinesVisible);
    CLineStyle->setCurrentIndex(c.LineStyle);
    CBPointsVisible->setChecked(c.PointsVisible);
    // The point controls have a narrower condition of their own. It has to follow the loop, which
    // has just enabled them; with the settings disabled, the loop's result stands.
    if (enabled) {
        CBPointsVisible->setEnabled(c.PointsEnabled);
        CPointShape->setEnabled(c.PointsEnabled);
    }
    CPointShape->setCurrentIndex(c.PointShape);
    paintSwatch(ImgColor, c.Swatch);
    paintSwatch(ImgEndColor, c.EndColor);
    m_loading = false;
}

// Takes only the line and point settings, since colours reach the state through ColorChosen and
// ColorDefaultClicked. It has to run before a state change that ends in ShowControls, or the
// user's edits would be overwritten by older values.
void TCurvesSettingsDialog::ReadControls()
{
    TCurvesControls& c = m_state.Controls;
    c.LinesVisible = CBLinesVisible->isChecked();
    c.LineStyle = CLineStyle->currentIndex();
    c.PointsVisible = CBPointsVisible->isChecked();
    c.PointShape = CPointShape->currentIndex();
}

void TCurvesSettingsDialog::DataChanged()
{
    // The chart may have made its curves anew while the window was open (settings reset, a run opened again): the
    // curves read before are gone, so the window reads the chart's curves again instead of changing them.
    TAChartSeries shown;
    if (m_controller)
        m_controller->GetActiveSeries(shown);
    // Compares pointers in order, so an added, removed or reordered curve counts as a change too.
    // Nothing may use the series in m_series before this test. After a reload nothing has been
    // applied, and it takes another Apply to write the settings.
    if (shown != m_series) {
        ReloadCurves();
        return;
    }
    ReadControls();
    for (size_t index : m_state.AppliedCurves())
        if (index < m_series.size())
            ApplyToSeries(m_series[index], m_state.ChangeFor(index));
}

// The pen is copied, changed in two fields and set back, so whatever else it holds is kept.
void TCurvesSettingsDialog::ApplyToSeries(TChartSeries* series, const TCurveLookChange& change)
{
    TSeriesPen pen = series->LinePen();
    pen.Visible = change.LineVisible;
    pen.Style = change.LineStyle;
    // A surface takes its colours whatever WithColor says, has no point settings here and does not
    // go through SeriesColorChanged.
    if (auto* surface = dynamic_cast<TSurfaceSeries*>(series)) {
        surface->SetSeriesColor(change.Color);
        surface->SetStartColor(change.Color);
        surface->SetEndColor(change.EndColor);
        surface->SetLinePen(pen);
        return;
    }
    // Without WithColor the curve keeps the colour it has. The controller is told only after the
    // colour is set, so it can read the new one from the series.
    if (change.WithColor) {
        series->SetSeriesColor(change.Color);
        if (m_controller)
            m_controller->SeriesColorChanged(series);
    }
    series->SetLinePen(pen);
    if (auto* line = dynamic_cast<TLineSeries*>(series)) {
        line->SetPointerVisible(change.PointsVisible);
        line->SetPointerStyle(change.PointShape);
    }
}

// A sender other than BEndColor means the main colour. The controls are read first because
// ShowControls runs once a colour is chosen and would otherwise undo line and point edits.
void TCurvesSettingsDialog::BColorClick(QPushButton* sender)
{
    const bool end = sender == BEndColor;
    ReadControls();
    // At most one colour dialog exists at a time. The pointer clears itself when a dialog is
    // deleted on closing, so it is null here if none is open.
    delete ColorDialog.data();
    ColorDialog = new QColorDialog(ToQColor(end ? m_state.Controls.EndColor : m_state.Controls.Color), this);
    ColorDialog->setObjectName(QStringLiteral("ColorDialog"));
    ColorDialog->setAttribute(Qt::WA_DeleteOnClose);
    ColorDialog->setOption(QColorDialog::DontUseNativeDialog);
    // The colour goes into the state and the swatch only; the curve changes with Apply. The end
    // flag is captured by value because this runs long after the click.
    connect(ColorDialog, &QColorDialog::colorSelected, this, [this, end](const QColor& color) {
        m_state.ColorChosen(FromQColor(color), end);
        ShowControls();
    });
    connect(ColorDialog, &QDialog::finished, this, [this] {
        raise();
        activateWindow();
    });
    ColorDialog->open();
}

void TCurvesSettingsDialog::CBColorDefaultClick()
{
    ReadControls();
    m_state.ColorDefaultClicked(CBColorDefault->isChecked());
    ShowControls();
}

// Asks the controller for its curves now instead of using m_series, which may date from before the
// chart made its curves anew. No controller ends in the same message as no curves.
void TCurvesSettingsDialog::BEditLegend()
{
    TAChartSeries series;
    if (m_controller)
        m_controller->GetActiveSeries(series);
    if (series.empty()) {
        Stop(QStringLiteral("No curves available!"), QStringLiteral("Edit Curve Legends"), this);
        return;
    }
    EditLegendEntries(series);
}

// Gives each series one edit field in its own colour. Title, text and field belong together by
// index, so LegendEditTexts has to return one text for each title, in order.
void TCurvesSettingsDialog::EditLegendEntries(const TAChartSeries& series)
{
    delete LegendDialog.data();
    auto* dialog = new TZEPDialog(this, QPixmap(), -1);
    LegendDialog = dialog;
    dialog->setObjectName(QStringLiteral("EditLegendEntries"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Edit Legend Entries"));
    dialog->AddTextLine(QStringLiteral("Change the legend entries for the displayed curves:"), false);
    QStringList titles;
    for (TChartSeries* s : series)
        titles << s->Title();
    const QStringList texts = LegendEditTexts(titles);
    // The dialog stays open after this method returns, and a series may be deleted meanwhile; its
    // pointer is then null and its title is skipped.
    std::vector<std::pair<QPointer<TChartSeries>, QLineEdit*>> edits;
    for (int i = 0; i < texts.size(); ++i) {
        QLineEdit* edit = dialog->AddEdit(texts[i], false);
        edit->setObjectName(QStringLiteral("LegendEdit%1").arg(i));
        edit->setMaxLength(80);
        edit->setFrame(false);
        edit->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid %1; }")
                                .arg(ToQColor(series[size_t(i)]->SeriesColor()).name()));
        edits.emplace_back(series[size_t(i)], edit);
    }
    for (const QString& line : LegendWarningLines(int32_t(series.size())))
        dialog->AddTextLine(line, false);
    dialog->AddButton(QStringLiteral("OK"), true, false, false);
    dialog->AddButton(QStringLiteral("Cancel"), false, true, false);
    dialog->UpdateLayout(true);
    // The list is captured by value, since the local one is gone by the time the dialog closes. A
    // pressed button other than number 1 leaves the titles as they were.
    connect(dialog, &QDialog::finished, this, [this, dialog, edits] {
        if (dialog->PressedButton() != 1)
            return;
        for (const auto& [s, edit] : edits)
            if (s)
                s->SetTitle(LegendTitle(s->Title(), edit->text()));
        // The new titles have to reach the curve list. A hidden window can skip this, because
        // showEvent reloads.
        if (isVisible())
            ReloadCurves();
    });
    dialog->open();
}

} // namespace kivo
