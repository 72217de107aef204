/*
 * Builds the controls of a step-by-step calculation wizard as a non-modal dialog and keeps them in
 * line with the wizard and its step controllers. The constructor creates the widgets of the five
 * steps once; Refresh then decides what is visible, where it sits and what it shows. User changes
 * travel the other way: a signal handler looks up its step's controller with Step, does nothing if
 * there is none, and otherwise passes the value on. The handlers do not call Refresh themselves.
 * The shared flag m_refreshing, set while Refresh writes to the widgets, keeps those writes from
 * being reported as user input.
 */
#include "calcdialogs/widgets/StdCurveWizardDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kivo {

// The arrow from a step's number down to the next step.
class TWizardArrow : public QWidget {
public:
    explicit TWizardArrow(QWidget* parent)
        : QWidget(parent)
    { }
    // Keeps a copy of the arrow for later paints and gives the widget the arrow's place in the
    // parent. A height of 0 becomes 1, so the widget keeps a valid size.
    void SetGeometry(const TArrowGeometry& arrow)
    {
        m_arrow = arrow;
        setGeometry(arrow.Left, arrow.Top, arrow.Width, std::max(arrow.Height, 1));
        // Moving a widget to the place it already has causes no repaint, so changed lines need
        // this explicit request.
        update();
    }

protected:
    // The painter works in the widget's own coordinates, so the lines count from its top left
    // corner, and whatever reaches beyond its width or height is cut off.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
        for (const QLine& line : m_arrow.Lines)
            painter.drawLine(line);
    }

private:
    TArrowGeometry m_arrow;
};

namespace {

// A label at its place, as wide as its text.
QLabel* PlaceWizardLabel(QWidget* parent, const QString& name, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(x, y);
    // The size fits the present text and font. Code that changes either later has to call
    // adjustSize again, as the refresh methods do.
    label->adjustSize();
    return label;
}

// The width is a starting value: ShowWizardEntries widens the box when an entry needs more room,
// so neighbours to its right must be placed from its actual width.
QComboBox* PlaceWizardCombo(QWidget* parent, const QString& name, int x, int y, int width)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setGeometry(x, y, width, 22);
    return box;
}

// Fills the box when its entries differ and selects the index; no signal.
void ShowWizardEntries(QComboBox* box, const QStringList& texts, int index)
{
    // Clearing, filling and selecting would each be able to emit currentIndexChanged; the blocker
    // holds them back until the function returns.
    const QSignalBlocker blocker(box);
    QStringList current;
    for (int i = 0; i < box->count(); ++i)
        current << box->itemText(i);
    // An unchanged list is left alone, so a refresh does not empty and refill the box needlessly.
    if (current != texts) {
        box->clear();
        box->addItems(texts);
        // Placed at a designed width: never narrower than its longest entry.
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // The box grows but does not shrink back: one of 230 pixels whose hint is 260 becomes 260
        // wide and stays so when shorter entries follow.
        if (box->width() < box->sizeHint().width())
            box->resize(box->sizeHint().width(), box->height());
    }
    // Outside the comparison because the selection can change while the entries stay the same. An
    // index of -1 leaves the box without a selection.
    box->setCurrentIndex(index);
}

// Writes the text only when it differs, because setText moves the cursor to the end, which would
// disturb a user who is typing when a refresh comes.
void ShowWizardText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text) {
        const QSignalBlocker blocker(edit);
        edit->setText(text);
    }
}

// Set the label's text before calling this: the size is taken from the current text, and
// RefreshKinetic places the next widget by the resulting width.
void MoveWizardLabel(QLabel* label, int x, int y)
{
    label->move(x, y);
    label->adjustSize();
}

// A small standard curve: axes, a rising line through four points.
QPixmap WizardPicture()
{
    // The same size as the image label in BuildHeader, so the picture fills it without being cut.
    QPixmap picture(53, 54);
    // A new pixmap has undefined content, so it is filled before anything is drawn.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(6, 4, 6, 48);
    painter.drawLine(6, 48, 50, 48);
    painter.setPen(QPen(QColor(0, 0, 160), 2));
    // Y grows downwards, so the path from (8, 45) to (48, 8) rises to the right.
    QPainterPath curve(QPointF(8, 45));
    curve.cubicTo(QPointF(22, 40), QPointF(30, 18), QPointF(48, 8));
    painter.drawPath(curve);
    painter.setBrush(QColor(200, 0, 0));
    // Without a pen the points are plain filled discs, 5 pixels across from the radius of 2.5.
    painter.setPen(Qt::NoPen);
    for (const QPointF& point : {QPointF(12, 43), QPointF(22, 36), QPointF(31, 22), QPointF(42, 12)})
        painter.drawEllipse(point, 2.5, 2.5);
    return picture;
}

} // namespace

TStdCurveWizardDialog::TStdCurveWizardDialog(TStdCalcWizard& wizard, QWidget* parent)
    : QDialog(parent)
    , m_wizard(wizard)
{
    setObjectName(QStringLiteral("StdCurveWizardDlg"));
    setWindowTitle(QStringLiteral("Standard curve calculation wizard"));
    // The dialog does not block the other windows; ShowForm opens it with show and returns at
    // once.
    setModal(false);
    setProperty("HelpContext", StdCalcWizardHelpContext);
    BuildHeader();
    BuildBlankStep();
    // The wavelength and range steps share one builder and differ in captions and object names.
    BuildPairStep(wkChromCalc, QStringLiteral("      Wavelength Calculation "), QStringLiteral("Wavelength: "),
        QStringLiteral("Ratio multiplier:"), QStringLiteral("Chrom"));
    BuildKineticStep();
    BuildPairStep(wkRangeCalc, QStringLiteral("      Range Calculation"), QStringLiteral("Range:"),
        QStringLiteral("Ratiofactor:"), QStringLiteral("RC"));
    BuildStdStep();

    // The three buttons get no place here, because their top depends on the form height that
    // Refresh asks the wizard for.
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("BOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    m_help = new QPushButton(QStringLiteral("&Help"), this);
    m_help->setObjectName(QStringLiteral("BHelp"));
    // OK hands over to the wizard and does not accept the dialog, so the click by itself does not
    // close the window.
    connect(m_ok, &QPushButton::clicked, this, [this] { m_wizard.PerformCalculations(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_wizard.Close(); });
    connect(m_help, &QPushButton::clicked, this, [this] { m_wizard.HelpClick(); });
}

// No widget needs deleting by hand: each has the dialog or one of its group boxes as parent, and
// Qt deletes children with their parent.
TStdCurveWizardDialog::~TStdCurveWizardDialog() = default;

void TStdCurveWizardDialog::BuildHeader()
{
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(8, 8, 53, 54);
    image->setPixmap(WizardPicture());
    m_method = PlaceWizardLabel(this, QStringLiteral("LMethod"), QStringLiteral("Method "), 67, 13);
    // The font is a copy, so it has to be set back. Bold text is wider than the size taken at
    // creation; Refresh adjusts the label after setting its text.
    QFont bold = m_method->font();
    bold.setBold(true);
    m_method->setFont(bold);
    m_header = PlaceWizardLabel(
        this, QStringLiteral("LHeader"), QStringLiteral("Define standard curve calculation based on"), 67, 36);
    // Text and position are provisional: Refresh sets the wizard's text and moves the label to 4
    // pixels behind the header.
    m_basedOn = PlaceWizardLabel(this, QStringLiteral("LBasedOnData"), QStringLiteral("polarisation data"), 314, 36);
}

// Creates the parts around one step and returns its entry in m_steps for the caller to fill the
// group. Number, arrow and check box are children of the dialog and not of the group, so the check
// box still works when RefreshFrame disables the group.
TStdCurveWizardDialog::TStepWidgets& TStdCurveWizardDialog::Frame(
    TWizardStepKind kind, const QString& title, bool withCheck)
{
    // Indexed by the step kind, so the order must match TWizardStepKind; a kind inserted there
    // needs its name at the same position here.
    static const char* const groupNames[]
        = {"GBBlankCorr", "GBChromCalc", "GBKineticCalculation", "GBRangeCalc", "GBStandardsCurve"};
    TStepWidgets& widgets = m_steps[size_t(kind)];
    widgets.Number = new QLabel(this);
    // The object name comes from the kind and stays fixed, while the number shown comes from the
    // controller and may differ from it.
    widgets.Number->setObjectName(QStringLiteral("LOrderGR%1").arg(int(kind) + 1));
    QFont bold = widgets.Number->font();
    bold.setBold(true);
    widgets.Number->setFont(bold);
    widgets.Arrow = new TWizardArrow(this);
    widgets.Arrow->setObjectName(QStringLiteral("PArrow%1").arg(int(kind) + 1));
    // The pair steps alone ask for a check box, which is why two object names are enough.
    // RefreshFrame tests the pointer before using it.
    if (withCheck) {
        widgets.Check = new QCheckBox(this);
        widgets.Check->setObjectName(
            kind == wkChromCalc ? QStringLiteral("CBChromCalc") : QStringLiteral("CBRangeCalc"));
        // The check box has no text of its own, so screen readers get the group title, without its
        // padding blanks.
        widgets.Check->setAccessibleName(title.trimmed());
        // The toggled signal also fires when RefreshFrame calls setChecked; the flag tells that
        // apart from a click.
        connect(widgets.Check, &QCheckBox::toggled, this, [this, kind](bool checked) {
            if (!m_refreshing)
                if (auto* step = Step<TGroupController>(kind))
                    step->CheckBoxClick(checked);
        });
    }
    widgets.Group = new QGroupBox(title, this);
    widgets.Group->setObjectName(QString::fromLatin1(groupNames[kind]));
    // Stays hidden until RefreshFrame finds a controller for the step that reports itself visible.
    widgets.Group->hide();
    return widgets;
}

// The controller is looked up at each toggle and not captured when the box is built, so the
// handler copes with a step that is absent at that moment.
void TStdCurveWizardDialog::BuildBlankStep()
{
    QGroupBox* group = Frame(wkBlankCorr, QStringLiteral(" Blank Correction "), false).Group;
    m_useBlank = new QCheckBox(QStringLiteral("use blank corrected raw data"), group);
    m_useBlank->setObjectName(QStringLiteral("CBBlankCorr"));
    m_useBlank->move(12, 24);
    m_useBlank->adjustSize();
    connect(m_useBlank, &QCheckBox::toggled, this, [this](bool checked) {
        if (!m_refreshing)
            if (auto* step = Step<TBlankCorController>(wkBlankCorr))
                step->SetUseCorrected(checked);
    });
}

// Builds two entry boxes with an operation box between them and a factor field at the right. The
// kind selects the member that receives the widgets, and RefreshPair makes the same choice, so the
// two must agree.
void TStdCurveWizardDialog::BuildPairStep(TWizardStepKind kind, const QString& title, const QString& boxCaption,
    const QString& factorCaption, const QString& prefix)
{
    QGroupBox* group = Frame(kind, title, true).Group;
    TPairWidgets& pair = kind == wkChromCalc ? m_chrom : m_range;
    const bool chrom = kind == wkChromCalc;
    pair.FirstLabel
        = PlaceWizardLabel(group, chrom ? QStringLiteral("LChrom1") : QStringLiteral("LRCRange1"), boxCaption, 12, 24);
    pair.First
        = PlaceWizardCombo(group, chrom ? QStringLiteral("CChrom1") : QStringLiteral("CBRCRange1"), 100, 20, 230);
    pair.Operation
        = PlaceWizardCombo(group, chrom ? QStringLiteral("CalcMethod") : QStringLiteral("CBRCMethod"), 100, 45, 230);
    pair.SecondLabel
        = PlaceWizardLabel(group, chrom ? QStringLiteral("LChrom2") : QStringLiteral("LRCRange2"), boxCaption, 12, 74);
    pair.Second
        = PlaceWizardCombo(group, chrom ? QStringLiteral("CChrom2") : QStringLiteral("CBRCRange2"), 100, 70, 230);
    pair.FactorLabel
        = PlaceWizardLabel(group, QStringLiteral("L") + prefix + QStringLiteral("Factor"), factorCaption, 350, 49);
    pair.Factor = new QLineEdit(group);
    pair.Factor->setObjectName(chrom ? QStringLiteral("ERFactor") : QStringLiteral("ERCFactor"));
    // The field follows the caption's real width: a caption 80 pixels wide at 350 puts it at 436.
    pair.Factor->setGeometry(pair.FactorLabel->x() + pair.FactorLabel->width() + 6, 45, 90, 22);
    pair.FactorLabel->setBuddy(pair.Factor);
    connect(pair.Operation, &QComboBox::currentIndexChanged, this, [this, kind](int index) {
        if (!m_refreshing)
            if (auto* step = Step<TPairCalcController>(kind))
                step->SelectOperation(index);
    });
    // The activated signal comes from a user's choice and not from setCurrentIndex, so no test of
    // m_refreshing is needed. The 0 here and the 1 below tell the controller which of the two
    // boxes changed.
    connect(pair.First, &QComboBox::activated, this, [this, kind](int index) {
        if (auto* step = Step<TPairCalcController>(kind))
            step->SelectEntry(0, index);
    });
    connect(pair.Second, &QComboBox::activated, this, [this, kind](int index) {
        if (auto* step = Step<TPairCalcController>(kind))
            step->SelectEntry(1, index);
    });
    // textEdited is not emitted by setText, so a refresh cannot come back through this handler.
    connect(pair.Factor, &QLineEdit::textEdited, this, [this, kind](const QString& text) {
        if (auto* step = Step<TPairCalcController>(kind))
            step->SetRatioText(text);
    });
}

// Creates the widgets of both range rows and of the method line. Many start at x 0 or without a
// geometry, because their places depend on text widths that RefreshKinetic knows after setting the
// texts.
void TStdCurveWizardDialog::BuildKineticStep()
{
    QGroupBox* group = Frame(wkKinetic, QStringLiteral(" Kinetic Calculation"), false).Group;
    for (int slot = 0; slot < 2; ++slot) {
        const QString n = QString::number(slot + 1);
        // The tops of the two rows. Labels sit 3 pixels lower, at 25 and 53, and RefreshKinetic
        // gets the row top back by subtracting 3 from the caption's y.
        const int y = slot == 0 ? 22 : 50;
        TRangeRow& row = m_rows[size_t(slot)];
        row.Caption = PlaceWizardLabel(group, QStringLiteral("LRange") + n, QStringLiteral("Range 1"), 12, y + 3);
        row.StartLabel
            = PlaceWizardLabel(group, QStringLiteral("LStartCycle") + n, QStringLiteral("start cycle:"), 78, y + 3);
        row.Start = new QSpinBox(group);
        row.Start->setObjectName(QStringLiteral("SEStartRange") + n);
        // Without keyboard tracking a typed value is reported when entry is finished; otherwise
        // typing 12 would first report 1.
        row.Start->setKeyboardTracking(false);
        row.StartLabel->setBuddy(row.Start);
        row.StartTime = PlaceWizardLabel(group, QStringLiteral("LStartTime") + n, {}, 0, y + 3);
        row.StopLabel
            = PlaceWizardLabel(group, QStringLiteral("LStopCycle") + n, QStringLiteral("stop cycle:"), 0, y + 3);
        row.Stop = new QSpinBox(group);
        row.Stop->setObjectName(QStringLiteral("SEStopRange") + n);
        row.Stop->setKeyboardTracking(false);
        row.StopLabel->setBuddy(row.Stop);
        row.StopTime = PlaceWizardLabel(group, QStringLiteral("LStopTime") + n, {}, 0, y + 3);
        connect(row.Start, &QSpinBox::valueChanged, this, [this, slot](int value) {
            if (!m_refreshing)
                if (auto* step = Step<TKinCalcController>(wkKinetic))
                    step->StartChanged(slot, value);
        });
        connect(row.Stop, &QSpinBox::valueChanged, this, [this, slot](int value) {
            if (!m_refreshing)
                if (auto* step = Step<TKinCalcController>(wkKinetic))
                    step->StopChanged(slot, value);
        });
    }
    m_injection
        = PlaceWizardLabel(group, QStringLiteral("LInjection"), QStringLiteral("Injection at cycle no.:"), 0, 0);
    m_injectionCycle = PlaceWizardLabel(group, QStringLiteral("LInjCycle"), QStringLiteral("0"), 0, 0);
    m_methodLabel = PlaceWizardLabel(group, QStringLiteral("LKinMethod"), QStringLiteral("Method:"), 12, 50);
    m_kinMethod = PlaceWizardCombo(group, QStringLiteral("CKineticMethod"), 78, 48, 160);
    m_methodLabel->setBuddy(m_kinMethod);
    m_thresholdLabel = PlaceWizardLabel(group, QStringLiteral("LThreshold"), QStringLiteral("Threshold:"), 250, 50);
    m_threshold = new QLineEdit(group);
    m_threshold->setObjectName(QStringLiteral("EThreshold"));
    m_thresholdLabel->setBuddy(m_threshold);
    // Starts at the same place as the threshold label; the controller's visibility answers decide
    // in RefreshKinetic which of them is seen.
    m_slopeLabel = PlaceWizardLabel(group, QStringLiteral("LSlopeType"), QStringLiteral("Slope unit:"), 250, 50);
    m_slopeType = PlaceWizardCombo(group, QStringLiteral("CBSlopeType"), 0, 48, 80);
    m_slopeLabel->setBuddy(m_slopeType);
    connect(m_kinMethod, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_refreshing)
            if (auto* step = Step<TKinCalcController>(wkKinetic))
                step->SelectMethod(index);
    });
    connect(m_slopeType, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_refreshing)
            if (auto* step = Step<TKinCalcController>(wkKinetic))
                step->SelectSlopeType(index);
    });
    connect(m_threshold, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (auto* step = Step<TKinCalcController>(wkKinetic))
            step->SetThresholdText(text);
    });
}

void TStdCurveWizardDialog::BuildStdStep()
{
    QGroupBox* group = Frame(wkStdCurve, QStringLiteral(" Standard Curve Calculation"), false).Group;
    QLabel* label = PlaceWizardLabel(group, QStringLiteral("LStdMethod"), QStringLiteral("Fit method:"), 12, 27);
    m_fitMethod = PlaceWizardCombo(group, QStringLiteral("CBStdMethod"), label->x() + label->width() + 8, 23, 200);
    label->setBuddy(m_fitMethod);
    m_useDilution = new QCheckBox(QStringLiteral("use dilution factor for standards calculation"), group);
    m_useDilution->setObjectName(QStringLiteral("CBUseDilution"));
    m_useDilution->move(12, 60);
    m_useDilution->adjustSize();
    connect(m_fitMethod, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_refreshing)
            if (auto* step = Step<TStdCalcController>(wkStdCurve))
                step->SelectFit(index);
    });
    connect(m_useDilution, &QCheckBox::toggled, this, [this](bool checked) {
        if (!m_refreshing)
            if (auto* step = Step<TStdCalcController>(wkStdCurve))
                step->SetUseDilutionChecked(checked);
    });
    // The X box starts at 300 and the Y box at 431, which leaves 5 pixels between boxes 126 wide.
    int x = 300;
    for (int axis = 0; axis < 2; ++axis) {
        auto* box = new QGroupBox(axis == 0 ? QStringLiteral("X values") : QStringLiteral("Y values"), group);
        box->setObjectName(axis == 0 ? QStringLiteral("RGXLogSetting") : QStringLiteral("RGYLogSetting"));
        box->setGeometry(x, 14, 126, 84);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(8, 4, 4, 4);
        for (int item = 0; item < 2; ++item) {
            // Radio buttons exclude each other within one parent, so giving each axis its own box
            // keeps the X and Y choices independent.
            auto* button = new QRadioButton(item == 0 ? QStringLiteral("linear") : QStringLiteral("logarithmic"), box);
            layout->addWidget(button);
            // The order is X linear 0, X logarithmic 1, Y linear 2, Y logarithmic 3; RefreshStd
            // relies on these positions.
            m_logButtons[size_t(axis * 2 + item)] = button;
            connect(button, &QRadioButton::toggled, this, [this, axis, item](bool on) {
                // A change of choice toggles two buttons, one off and one on. Reacting to the one
                // switched on reports the change once.
                if (m_refreshing || !on)
                    return;
                if (auto* step = Step<TStdCalcController>(wkStdCurve))
                    axis == 0 ? step->SetLogX(item == 1) : step->SetLogY(item == 1);
            });
        }
        (axis == 0 ? m_xLog : m_yLog) = box;
        x += 131;
    }
}

// Refreshes before showing, so the form appears with its final size and content. Raising and
// activating bring a window that is already open to the front.
void TStdCurveWizardDialog::ShowForm()
{
    Refresh();
    show();
    raise();
    activateWindow();
}

// The base class's reject is not called, so hiding the window is left to the wizard.
void TStdCurveWizardDialog::reject()
{
    // Escape and the window's close button close through the wizard, which tells the main window.
    m_wizard.Close();
}

// Shows or hides a step's group, number, arrow and check box, then places them from the
// controller's values. Without a controller they are hidden and their old geometry stays.
void TStdCurveWizardDialog::RefreshFrame(TWizardStepKind kind, const TGroupController* step)
{
    TStepWidgets& widgets = m_steps[size_t(kind)];
    const bool visible = step && step->Visible();
    widgets.Group->setVisible(visible);
    // A number of 0 or less means the step is shown without a number.
    widgets.Number->setVisible(visible && step->Number() > 0);
    widgets.Arrow->setVisible(visible && step->HasArrow());
    if (widgets.Check)
        widgets.Check->setVisible(visible);
    if (!step)
        return;
    // The width of 571 is repeated as groupWidth in RefreshKinetic, which aligns to the right
    // edge; change both together.
    widgets.Group->setGeometry(step->Left(), step->Top(), 571, step->Height());
    widgets.Group->setEnabled(step->Enabled());
    widgets.Number->setText(QString::number(step->Number()));
    widgets.Number->setGeometry(12, step->Top(), 20, WizardNumberLabelHeight + 3);
    if (step->HasArrow())
        widgets.Arrow->SetGeometry(step->ArrowGeometry());
    if (widgets.Check) {
        // One pixel lower than the box's own place keeps it clear of the picture above the first step.
        widgets.Check->move(step->CheckBoxLeft(), step->CheckBoxTop() + 1);
        widgets.Check->resize(widgets.Check->sizeHint());
        widgets.Check->setChecked(step->CheckBoxChecked());
        // The group was created after its check box and would therefore lie on top of it.
        widgets.Check->raise();
    }
}

// Both entry boxes get the same list and differ in the selected index. The factor and its caption
// appear and vanish together, but the text is kept current even while hidden.
void TStdCurveWizardDialog::RefreshPair(TWizardStepKind kind, TPairCalcController* step)
{
    if (!step)
        return;
    TPairWidgets& pair = kind == wkChromCalc ? m_chrom : m_range;
    ShowWizardEntries(pair.Operation, step->OperationNames(), step->OperationIndex());
    ShowWizardEntries(pair.First, step->EntryTexts(), step->FirstIndex());
    ShowWizardEntries(pair.Second, step->EntryTexts(), step->SecondIndex());
    pair.Factor->setVisible(step->RatioVisible());
    pair.FactorLabel->setVisible(step->RatioVisible());
    ShowWizardText(pair.Factor, step->RatioText());
}

// Sets texts first and positions afterwards, from left to right, since each place follows from the
// width of what stands before it.
void TStdCurveWizardDialog::RefreshKinetic(TKinCalcController* step)
{
    if (!step)
        return;
    for (int slot = 0; slot < 2; ++slot) {
        TRangeRow& row = m_rows[size_t(slot)];
        const bool shown = slot == 0 || step->TwoRanges();
        for (QWidget* widget : std::initializer_list<QWidget*> {
                 row.Caption, row.StartLabel, row.Start, row.StartTime, row.StopLabel, row.Stop, row.StopTime})
            widget->setVisible(shown);
        row.Caption->setText(slot == 0 ? step->RangeCaption() : QStringLiteral("Range 2"));
        row.Caption->adjustSize();
        row.StartLabel->setText(step->StartCaption());
        row.StartLabel->adjustSize();
        const int y = row.Caption->y() - 3;
        // With the caption at 78 and 60 wide, the spin box starts at 142 and ends at 200, and the
        // time label follows at 204.
        row.Start->setGeometry(row.StartLabel->x() + row.StartLabel->width() + 4, y, 58, 22);
        row.StartTime->setText(step->StartTime(slot));
        MoveWizardLabel(row.StartTime, row.Start->x() + row.Start->width() + 4, y + 3);
        row.StopLabel->setText(step->StopCaption());
        // The minimum of 292 lines up the stop columns of both rows. A start time at 204 that is
        // 40 wide gives 258, so 292 is used; one 100 wide pushes the column to 318.
        MoveWizardLabel(row.StopLabel, std::max(row.StartTime->x() + row.StartTime->width() + 14, 292), y + 3);
        row.Stop->setGeometry(row.StopLabel->x() + row.StopLabel->width() + 4, y, 58, 22);
        row.StopTime->setText(step->StopTime(slot));
        MoveWizardLabel(row.StopTime, row.Stop->x() + row.Stop->width() + 4, y + 3);
        for (QSpinBox* spin : {row.Start, row.Stop}) {
            // The range comes before the values, because a spin box cuts a value to its current
            // range: with an old maximum of 10, a new value of 25 would end up as 10. A signal
            // caused by the new range is ignored while m_refreshing is set.
            spin->setRange(1, step->CycleMaximum());
            // Read-only still lets setValue work, so the cycles are shown although the user cannot
            // change them.
            spin->setReadOnly(!step->RangesEditable());
        }
        row.Start->setValue(step->StartValue(slot));
        row.Stop->setValue(step->StopValue(slot));
    }
    m_injection->setText(step->InjectionCaption());
    m_injection->adjustSize();
    m_injectionCycle->setText(QString::number(step->InjectionCycle()));
    m_injectionCycle->adjustSize();
    m_injection->setVisible(step->TwoRanges());
    m_injectionCycle->setVisible(step->TwoRanges());

    // The captions keep the controller's order, because the box's index is passed back to
    // SelectMethod as it is.
    QStringList methods;
    for (const TKinCalcObj& method : step->Methods())
        methods << method.Caption;
    ShowWizardEntries(m_kinMethod, methods, step->MethodIndex());
    QStringList units;
    for (const TSlopeTypeObj& unit : step->SlopeTypes())
        units << unit.Name;
    ShowWizardEntries(m_slopeType, units, step->SlopeIndex());
    ShowWizardText(m_threshold, step->ThresholdText());

    // The method line is placed after the box has its entries, since filling it may have changed
    // its width.
    MoveWizardLabel(m_methodLabel, 12, step->MethodLabelTop());
    m_kinMethod->move(m_kinMethod->x(), step->MethodBoxTop());
    // Beside the method box, which has grown to its longest entry.
    const int besideMethod = std::max(250, m_kinMethod->x() + m_kinMethod->width() + 12);
    // Both labels share this left edge: 250 for the designed box width of 160 (78 + 160 + 12), and
    // 290 when the box has grown to 200.
    MoveWizardLabel(m_thresholdLabel, besideMethod, step->MethodLabelTop());
    MoveWizardLabel(m_slopeLabel, besideMethod, step->MethodLabelTop());
    // Measured from the label that reaches further right, so the threshold field and the unit box
    // start at the same x whichever is shown.
    const int editLeft
        = std::max(m_thresholdLabel->x() + m_thresholdLabel->width(), m_slopeLabel->x() + m_slopeLabel->width()) + 6;
    m_threshold->setGeometry(editLeft, step->ThresholdTop() + 2, 70, 22);
    m_slopeType->move(editLeft, step->MethodBoxTop());
    m_thresholdLabel->setVisible(step->ThresholdVisible());
    m_threshold->setVisible(step->ThresholdVisible());
    m_slopeLabel->setVisible(step->SlopeTypeVisible());
    m_slopeType->setVisible(step->SlopeTypeVisible());
    const int groupWidth = 571;
    // Placed from right to left: a cycle number 10 pixels wide starts at 549, and its caption then
    // ends at 545. The number must be moved first, since the caption's place is taken from it.
    m_injectionCycle->move(groupWidth - 12 - m_injectionCycle->width(), step->MethodLabelTop());
    m_injection->move(m_injectionCycle->x() - 4 - m_injection->width(), step->MethodLabelTop());
}

// Fills the fit methods in the controller's order, as the index goes back to SelectFit. Disabling
// an axis box disables the buttons inside it but leaves the choice visible.
void TStdCurveWizardDialog::RefreshStd(TStdCalcController* step)
{
    if (!step)
        return;
    QStringList fits;
    for (const TFitTypeClass& fit : step->FitTypes())
        fits << fit.Caption;
    ShowWizardEntries(m_fitMethod, fits, step->FitIndex());
    m_useDilution->setVisible(step->UseDilutionVisible());
    m_useDilution->setChecked(step->UseDilutionChecked());
    m_xLog->setEnabled(step->LogEnabled());
    m_yLog->setEnabled(step->LogEnabled());
    // Checking one button unchecks its partner in the same box, so one call per axis is enough.
    // Logarithmic X with linear Y checks buttons 1 and 2.
    m_logButtons[step->Settings().XValuesLog ? 1 : 0]->setChecked(true);
    m_logButtons[step->Settings().YValuesLog ? 3 : 2]->setChecked(true);
}

// Brings the whole form up to date from the wizard. A call that arrives while a refresh is running
// returns at once.
void TStdCurveWizardDialog::Refresh()
{
    if (m_refreshing)
        return;
    // While this is set, the guarded handlers drop all changes. A new early return further down
    // would have to clear it, or the user's input would stay ignored.
    m_refreshing = true;
    m_method->setText(m_wizard.MethodText());
    m_method->adjustSize();
    m_basedOn->setText(m_wizard.BasedOnText());
    // Moved after its text is set, so that the label is sized for the new text.
    MoveWizardLabel(m_basedOn, m_header->x() + m_header->width() + 4, m_header->y());
    // Runs through the kinds as numbers, so wkBlankCorr must be the first and wkStdCurve the last,
    // without gaps.
    for (int kind = wkBlankCorr; kind <= wkStdCurve; ++kind)
        RefreshFrame(TWizardStepKind(kind), Step<TGroupController>(TWizardStepKind(kind)));
    if (auto* blank = Step<TBlankCorController>(wkBlankCorr))
        m_useBlank->setChecked(blank->UseCorrected());
    RefreshPair(wkChromCalc, Step<TPairCalcController>(wkChromCalc));
    RefreshPair(wkRangeCalc, Step<TPairCalcController>(wkRangeCalc));
    RefreshKinetic(Step<TKinCalcController>(wkKinetic));
    RefreshStd(Step<TStdCalcController>(wkStdCurve));

    // The form's height counts its caption; the buttons sit at the bottom right.
    const int clientHeight = std::max(m_wizard.FormHeight() - 34, 150);
    // A form height of 500 gives 466 for the client area, while 170 gives 136 and is raised to
    // 150. The fixed size keeps the user from resizing the form away from these computed places.
    setFixedSize(StdCalcWizardClientWidth, clientHeight);
    // At a client height of 466 the buttons run from 433 to 458, leaving 8 pixels below them.
    const int buttonTop = clientHeight - 33;
    m_ok->setGeometry(387, buttonTop, 75, 25);
    m_cancel->setGeometry(468, buttonTop, 75, 25);
    m_help->setGeometry(549, buttonTop, 75, 25);
    m_refreshing = false;
}

} // namespace kivo
