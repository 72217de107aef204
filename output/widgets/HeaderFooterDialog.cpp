/*
 * Shows the state of m_editor as widgets and turns clicks and typing into calls on it; tables,
 * selection and edit font live in the editor, not here. RebuildRows makes new row controls when
 * the rows change, and Refresh brings existing ones up to date, rebuilds the inline editor panel
 * and ends in LayoutDialog, which places everything by hand. Setting a control from code emits the
 * same signals as a user's click, so m_fillingFont and m_settingBorders must be on while the
 * editor's state is copied into the controls. Handlers run inside Guarded, which logs exceptions.
 */
#include "output/widgets/HeaderFooterDialog.h"

#include "core/ProgramServices.h"
#include "core/SystemUtils.h"
#include "core/boxes/FileDialogs.h"
#include "core/errors/LogInterface.h"
#include "output/PageSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <exception>

namespace kivo {

namespace {

// The header's box has this fixed top, 37 pixels below its section line at 96. The footer's box is
// placed relative to whatever stands above it.
constexpr int kBoxTop = 133;
constexpr int kBoxLeft = 10;
constexpr int kRowButtonSize = 20;
constexpr int kImageDeleteSize = 15;
constexpr int kPieceDeleteSize = 12;
// An empty text has next to no width of its own; this keeps an empty cell wide enough to be
// clicked.
constexpr int kEmptyLabelWidth = 50;
constexpr int kMinWidth = 754;
const QColor kBorderColor = Qt::blue;

// The colour list: names and stored colour values ($00BBGGRR).
struct NamedColor {
    const char* Name;
    quint32 Value;
};
// Black has to stay first: ShowEditFont falls back to entry 0 for a colour that is not listed.
const NamedColor kColors[] = {{"Black", 0x000000}, {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000}, {"Purple", 0x800080}, {"Teal", 0x808000}, {"Gray", 0x808080}, {"Silver", 0xC0C0C0},
    {"Red", 0x0000FF}, {"Lime", 0x00FF00}, {"Yellow", 0x00FFFF}, {"Blue", 0xFF0000}, {"Fuchsia", 0xFF00FF},
    {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF}};

// Gives the array index of a column, in the order of kTags, so index i and kTags[i] mean the same
// column. A tag that is neither left nor center gives 2.
int tagIndex(int tag)
{
    return tag == HFTagLeft ? 0 : tag == HFTagCenter ? 1 : 2;
}
constexpr int kTags[3] = {HFTagLeft, HFTagCenter, HFTagRight};

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text, int size)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setFixedSize(size, size);
    // A click on one of these small buttons leaves the keyboard focus where it was, for example in
    // the text being edited.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QPushButton* pushButton(QWidget* parent, const char* name, const char* text)
{
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const char* text)
{
    auto* b = new QCheckBox(QString::fromLatin1(text), parent);
    b->setObjectName(name);
    // The dialog uses no Qt layout. LayoutDialog adds up these widths to place the boxes side by
    // side, so each needs its real size from the start.
    b->adjustSize();
    return b;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

THFCellControl::THFCellControl(QWidget* parent, bool picture)
    : QLabel(parent)
    , m_picture(picture)
{
    // A small picture is narrower than its control, which RefreshCell never makes smaller than 17
    // by 17.
    if (picture)
        setAlignment(Qt::AlignCenter);
}

void THFCellControl::SetFocusFrame(bool on)
{
    m_focusFrame = on;
    update();
}

void THFCellControl::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    // The callback comes last because it may hide this very label, as a click that opens the
    // editor on a cell does.
    if (OnClick)
        OnClick();
}

void THFCellControl::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    // Only text cells get a box on hover. Placeholders in the editor panel are built with the
    // picture flag too, so that leaveEvent does not switch off the background that marks them.
    if (!m_picture) {
        setFrameShape(QFrame::Box);
        setAutoFillBackground(true);
    }
}

void THFCellControl::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    if (!m_picture) {
        setFrameShape(QFrame::NoFrame);
        setAutoFillBackground(false);
    }
}

void THFCellControl::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (m_focusFrame) {
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // A one pixel pen draws the rectangle one pixel wider and higher than its size. A control
        // 50 wide has pixels 0 to 49, so the rectangle is shrunk to end on 49 and the right and
        // bottom lines stay visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// ---------------------------------------------------------------------------------------------------------------

THeaderFooterControlRow::THeaderFooterControlRow(QWidget* box, QWidget* form, const THFCell& row)
    : Row(row)
{
    // Each column gets both a label and a picture control, and RefreshCell decides which one
    // shows. They are children of the box, while the row's delete button belongs to the form
    // because it stands outside the box, to its right.
    for (int i = 0; i < 3; ++i) {
        const QString suffix = QStringLiteral("%1_%2_%3").arg(row.Footer ? "F" : "H").arg(row.Row).arg(kTags[i]);
        Labels[size_t(i)] = new THFCellControl(box, false);
        Labels[size_t(i)]->setObjectName(QStringLiteral("LCell") + suffix);
        Images[size_t(i)] = new THFCellControl(box, true);
        Images[size_t(i)]->setObjectName(QStringLiteral("ICell") + suffix);
        ImageDelete[size_t(i)] = toolButton(
            Images[size_t(i)], QStringLiteral("BDelImage") + suffix, QStringLiteral("x"), kImageDeleteSize);
        // Hidden explicitly, so that showing the picture does not bring the button up with it.
        // RefreshCell shows it for a selected picture only.
        ImageDelete[size_t(i)]->hide();
    }
    RowDelete = toolButton(form, QStringLiteral("BDelRow%1_%2").arg(row.Footer ? "F" : "H").arg(row.Row),
        QStringLiteral("x"), kRowButtonSize);
    RowDelete->setToolTip(QStringLiteral("Delete Row"));
}

THeaderFooterControlRow::~THeaderFooterControlRow()
{
    // A row goes from inside its own buttons' clicks: the controls go after the event.
    for (QWidget* w : {static_cast<QWidget*>(Labels[0]), static_cast<QWidget*>(Labels[1]),
             static_cast<QWidget*>(Labels[2]), static_cast<QWidget*>(Images[0]), static_cast<QWidget*>(Images[1]),
             static_cast<QWidget*>(Images[2]), static_cast<QWidget*>(RowDelete)}) {
        // Deletion waits for the event loop, so the controls are hidden now or they would stay on
        // screen beside their replacements. The picture delete buttons are not in the list: they
        // are children of the pictures and go with them.
        w->hide();
        w->deleteLater();
    }
}

THFCellControl* THeaderFooterControlRow::Cell(int tag) const
{
    const size_t i = size_t(tagIndex(tag));
    // isVisibleTo asks whether the picture itself was hidden, whatever the state of its parents.
    // isVisible would be false for everything while the dialog or the box is hidden, and the
    // layout would then take the label of a picture cell.
    return Images[i]->isVisibleTo(Images[i]->parentWidget()) ? Images[i] : Labels[i];
}

// Places the three cells of the row and returns its height, from which LayoutDialog finds the top
// of the next row. Top and Width must be set before the call.
int THeaderFooterControlRow::LayoutCells()
{
    // The row is never lower than its delete button, even when its texts are.
    int height = kRowButtonSize;
    int natural[3] = {0, 0, 0};
    for (int tag : kTags) {
        THFCellControl* cell = Cell(tag);
        height = std::max(height, cell->height());
        const size_t i = size_t(tagIndex(tag));
        // A label's own width, also after an earlier layout cut it.
        natural[i] = cell == Labels[i] && !cell->text().isEmpty() ? cell->sizeHint().width() : cell->width();
    }
    // The cells share the row as the printed columns do, so a long one never covers its neighbour.
    const auto spans = HFColumnSpans(Width - 2, 6, natural[0], natural[1], natural[2]);
    for (int tag : kTags) {
        THFCellControl* cell = Cell(tag);
        const size_t i = size_t(tagIndex(tag));
        const THFColumnSpan& span = spans[i];
        // A cell keeps its natural width unless its span is narrower: 120 in a span of 80 becomes
        // 80, and 60 stays 60. One pixel is the least.
        const int w = std::min(natural[i], std::max(span.Width, 1));
        int x = 1 + span.X;
        // With a span at 200 that is 100 wide and a cell of 60, the centre cell starts at 1 + 200
        // + 20 = 221 and the right one at 1 + 200 + 40 = 241.
        if (tag == HFTagCenter)
            x += (span.Width - w) / 2;
        else if (tag == HFTagRight)
            x += span.Width - w;
        cell->setGeometry(x, Top, w, cell->height());
    }
    return height;
}

// ---------------------------------------------------------------------------------------------------------------

THeaderFooterDialog::THeaderFooterDialog(THFGetTextEvent onGetText, QWidget* owner)
    : QDialog(owner)
    , m_editor(std::move(onGetText))
{
    setObjectName(QStringLiteral("HeaderFooterDlg"));
    setWindowTitle(QStringLiteral("Define Print Header and Footer"));
    setProperty("HelpContext", HeaderFooterHelpContext);
    setModal(false);
    setMinimumWidth(kMinWidth);
    // The dialog is not shown yet, so Qt holds the resize event back until it is. A resize event
    // now would run LayoutDialog before its controls exist.
    resize(800, 500);

    BuildFontControls();
    const std::array<QWidget*, 3> files = BuildFieldControls();
    // The two table sections.
    for (bool footer : {false, true})
        BuildSection(footer);
    BuildDialogButtons();

    // The row controls are left out: they come and go with RebuildRows. Everything named here must
    // have been built by now.
    QWidget* order[] = {m_fontName, m_fontSize, m_fontColor, m_styles[0], m_styles[1], m_styles[2], m_styles[3],
        m_fields, m_fieldOk, m_insertGraphic, files[0], files[1], files[2], m_disable[0], m_border[0][0],
        m_border[0][1], m_border[0][2], m_border[0][3], m_framed[0], m_addRow[0], m_disable[1], m_border[1][0],
        m_border[1][1], m_border[1][2], m_border[1][3], m_framed[1], m_addRow[1], m_ok, m_cancel, m_help};
    // setTabOrder links two widgets at a time, so the pairs run from front to back: first with
    // second, then second with third.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    m_editor.OnRebuild = [this] { RebuildRows(); };
    // The dialog's own OnApply is looked at when the editor calls, not now, so the owner can set
    // it after construction. Without one the tables are dropped.
    m_editor.OnApply = [this](std::unique_ptr<THeaderFooterTable> header, std::unique_ptr<THeaderFooterTable> footer) {
        if (OnApply)
            OnApply(std::move(header), std::move(footer));
    };
    // The font comes before the rows, because RebuildRows ends in a full Refresh that lays out and
    // measures every control built above.
    ShowEditFont();
    RebuildRows();
}

// Font name, size, colour and the four style buttons.
void THeaderFooterDialog::BuildFontControls()
{
    m_fontName = new QFontComboBox(this);
    m_fontName->setObjectName(QStringLiteral("CBFontName"));
    m_fontName->setGeometry(10, 8, 220, 24);
    m_fontSize = new QComboBox(this);
    m_fontSize->setObjectName(QStringLiteral("CBFontSize"));
    // The size is also stored as item data; EditFontChanged reads the number from there and
    // ShowEditFont finds the entry by it.
    for (int size : HFFontSizes)
        m_fontSize->addItem(QString::number(size), size);
    m_fontSize->setGeometry(236, 8, 60, 24);
    m_fontColor = new QComboBox(this);
    m_fontColor->setObjectName(QStringLiteral("CBFontColor"));
    for (const NamedColor& c : kColors)
        m_fontColor->addItem(QString::fromLatin1(c.Name), c.Value);
    m_fontColor->setGeometry(302, 8, 100, 24);
    const char* styleNames[4] = {"BBold", "BItalic", "BUnderline", "BStrikeOut"};
    const char* styleTexts[4] = {"B", "I", "U", "S"};
    for (int i = 0; i < 4; ++i) {
        QToolButton* b = toolButton(this, QString::fromLatin1(styleNames[i]), QString::fromLatin1(styleTexts[i]), 24);
        b->setCheckable(true);
        // Tab reaches these buttons but a click does not focus them, so the text piece keeps the
        // keyboard while its style changes.
        b->setFocusPolicy(Qt::TabFocus);
        QFont f = b->font();
        // The order bold, italic, underline, strike-out is relied on by index in ShowEditFont and
        // EditFontChanged.
        f.setBold(i == 0);
        f.setItalic(i == 1);
        f.setUnderline(i == 2);
        f.setStrikeOut(i == 3);
        b->setFont(f);
        b->move(408 + i * 28, 8);
        m_styles[size_t(i)] = b;
        connect(b, &QToolButton::toggled, this, [this] { Guarded("FontStyle", [this] { EditFontChanged(); }); });
    }
    // The lists are connected only after they are filled. Adding the first item already changes a
    // combo box's index, which would call EditFontChanged while other font controls are still
    // missing.
    connect(m_fontName, &QFontComboBox::currentFontChanged, this,
        [this] { Guarded("FontName", [this] { EditFontChanged(); }); });
    connect(m_fontSize, &QComboBox::currentIndexChanged, this,
        [this] { Guarded("FontSize", [this] { EditFontChanged(); }); });
    connect(m_fontColor, &QComboBox::currentIndexChanged, this,
        [this] { Guarded("FontColor", [this] { EditFontChanged(); }); });
}

// Fields and pictures, and the defaults, export and import buttons (answered in their tab order).
std::array<QWidget*, 3> THeaderFooterDialog::BuildFieldControls()
{
    auto* fieldCaption = new QLabel(QStringLiteral("Insert Field:"), this);
    fieldCaption->setGeometry(10, 40, 80, 24);
    m_fields = new QComboBox(this);
    m_fields->setObjectName(QStringLiteral("CBFields"));
    m_fields->addItems(THeaderFooterEditor::FieldDescriptions());
    m_fields->setCurrentIndex(0);
    m_fields->setGeometry(92, 40, 220, 24);
    fieldCaption->setBuddy(m_fields);
    m_fieldOk = pushButton(this, "BFieldOK", "OK");
    m_fieldOk->setGeometry(318, 40, 50, 24);
    connect(m_fieldOk, &QPushButton::clicked, this, [this] {
        Guarded("FieldOK", [this] {
            m_editor.InsertField(m_fields->currentIndex() < 0 ? QString() : m_fields->currentText());
            // InsertField changes the editor's state only; without this the new field would not
            // appear on screen.
            Refresh();
        });
    });
    m_insertGraphic = pushButton(this, "BInsertGraphic", "Insert Graphic");
    m_insertGraphic->setGeometry(380, 40, 130, 24);
    connect(m_insertGraphic, &QPushButton::clicked, this,
        [this] { Guarded("InsertGraphic", [this] { InsertGraphicClick(); }); });

    QPushButton* defaults = pushButton(this, "BDefaults", "Create Default Header and Footer");
    defaults->setGeometry(10, 70, 240, 24);
    // No Refresh is asked for here. A changed set of rows reaches the screen when the editor calls
    // OnRebuild, which runs RebuildRows.
    connect(
        defaults, &QPushButton::clicked, this, [this] { Guarded("Defaults", [this] { m_editor.CreateDefaults(); }); });
    QPushButton* exportButton = pushButton(this, "BExport", "Export Header and Footer");
    exportButton->setGeometry(256, 70, 200, 24);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        Guarded("Export", [this] {
            m_editor.Export(this);
            raise();
        });
    });
    QPushButton* importButton = pushButton(this, "BImport", "Import Header and Footer");
    importButton->setGeometry(462, 70, 200, 24);
    connect(importButton, &QPushButton::clicked, this, [this] {
        Guarded("Import", [this] {
            m_editor.Import(this);
            raise();
        });
    });
    return {defaults, exportButton, importButton};
}

// The caption, switches, column captions, box and Add Row button of the header or the footer.
void THeaderFooterDialog::BuildSection(bool footer)
{
    const QString side = footer ? QStringLiteral("Footer") : QStringLiteral("Header");
    // The per-side arrays are indexed by the bool itself: false is 0, the header, and true is 1,
    // the footer.
    m_sectionCaption[footer] = new QLabel(side, this);
    QFont bold = m_sectionCaption[footer]->font();
    bold.setBold(true);
    m_sectionCaption[footer]->setFont(bold);
    // Measured after the bold font is set, since bold text is wider and the switches start right
    // after this caption.
    m_sectionCaption[footer]->adjustSize();
    m_disable[footer]
        = checkBox(this, QStringLiteral("CBDisable") + side, footer ? "Disable Footer" : "Disable Header");
    connect(m_disable[footer], &QCheckBox::toggled, this,
        [this, footer](bool on) { Guarded("Disable", [this, footer, on] { DisableToggled(footer, on); }); });
    // Texts and names must keep the same order, because the index b goes to SetBorder and also
    // picks the entry of Checked in ShowBorders: 2 is the bottom border, 3 the right one.
    const char* borderTexts[4] = {"Left Border", "Top Border", "Bottom Border", "Right Border"};
    const char* borderNames[4] = {"Left", "Top", "Bottom", "Right"};
    for (int b = 0; b < 4; ++b) {
        QCheckBox* box = checkBox(this, QStringLiteral("CB%1%2").arg(side, borderNames[b]), borderTexts[b]);
        m_border[footer][size_t(b)] = box;
        connect(box, &QCheckBox::toggled, this,
            [this, footer, b](bool on) { Guarded("Border", [this, footer, b, on] { BorderToggled(footer, b, on); }); });
    }
    m_framed[footer] = checkBox(this, QStringLiteral("CB%1Framed").arg(side), "Framed");
    connect(m_framed[footer], &QCheckBox::toggled, this,
        [this, footer](bool on) { Guarded("Framed", [this, footer, on] { FramedToggled(footer, on); }); });
    const char* columnTexts[3] = {"Left", "Center", "Right"};
    for (int c = 0; c < 3; ++c) {
        m_columnCaptions[footer][size_t(c)] = new QLabel(QString::fromLatin1(columnTexts[c]), this);
        m_columnCaptions[footer][size_t(c)]->adjustSize();
    }
    m_boxes[footer] = new QFrame(this);
    m_boxes[footer]->setObjectName(QStringLiteral("GB") + side);
    m_boxes[footer]->setFrameShape(QFrame::Box);
    m_addRow[footer] = pushButton(this, footer ? "BAddFooterRow" : "BAddHeaderRow", "Add Row");
    m_addRow[footer]->adjustSize();
    connect(m_addRow[footer], &QPushButton::clicked, this, [this, footer] {
        Guarded("AddRow", [this, footer] {
            m_editor.AddRow(footer);
            // Refresh alone would only update the row controls that exist; a new table row needs
            // new ones.
            RebuildRows();
        });
    });
}

void THeaderFooterDialog::BuildDialogButtons()
{
    m_ok = pushButton(this, "BOK", "&OK");
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { Guarded("OK", [this] { OkClick(); }); });
    m_cancel = pushButton(this, "BCancel", "&Cancel");
    connect(m_cancel, &QPushButton::clicked, this, [this] { Guarded("Cancel", [this] { CancelClick(); }); });
    m_help = pushButton(this, "BHelp", "&Help");
    connect(m_help, &QPushButton::clicked, this, [] { ShowHelpTopic(HeaderFooterHelpContext); });
}

THeaderFooterDialog::~THeaderFooterDialog()
{
    // m_editor is a member and is destroyed after this body. A rebuild asked for from then on
    // would reach a dialog that is already being taken apart.
    m_editor.OnRebuild = nullptr;
}

// Runs a handler's work so that a std::exception does not travel through Qt's event code. The
// handler name goes into the log entry. The rest of the action is skipped after a throw, so a
// Refresh or CloseDlg that follows the failing call does not run and the dialog stays as it was.
void THeaderFooterDialog::Guarded(const char* handler, const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        if (ILogManager* log = GetLogManager())
            log->LogError(QString::fromUtf8(e.what()), QStringLiteral("Header and footer dialog: %1").arg(handler),
                QStringLiteral("THeaderFooterDlg"));
    }
}

void THeaderFooterDialog::SetTables(const THeaderFooterTable* header, const THeaderFooterTable* footer)
{
    m_editor.SetTables(header, footer);
}

QFont THeaderFooterDialog::ScreenFont(const TFontRec& font) const
{
    QFont f(font.Name);
    // Qt accepts only point sizes above zero; a font without one is shown at 8 points.
    f.setPointSizeF(font.PointSize > 0 ? font.PointSize : 8);
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    return f;
}

void THeaderFooterDialog::RebuildRows()
{
    // The destructors of the old rows hide their controls at once. All rows are replaced, not just
    // the changed one, because the handlers below keep their row number: once row 1 is deleted,
    // the former row 2 has to answer as row 1.
    for (auto& rows : m_rows)
        rows.clear();
    for (bool footer : {false, true}) {
        for (int r = 0; r < m_editor.RowCount(footer); ++r) {
            auto row = std::make_unique<THeaderFooterControlRow>(m_boxes[footer], this, THFCell {footer, r, 0});
            // The row is moved into m_rows at the end of the loop, but the object on the heap
            // stays where it is, so this pointer remains good.
            THeaderFooterControlRow* raw = row.get();
            for (int tag : kTags) {
                const THFCell cell {footer, r, tag};
                const size_t i = size_t(tagIndex(tag));
                raw->Labels[i]->setAlignment(tag == HFTagLeft ? Qt::AlignLeft
                        : tag == HFTagCenter                  ? Qt::AlignHCenter
                                                              : Qt::AlignRight);
                // Label and picture share one handler, as either may stand for the cell. The cell
                // is captured by value, since the loop variable is gone when the click comes.
                auto click = [this, cell] {
                    Guarded("Cell", [this, cell] {
                        m_editor.SelectCell(cell);
                        Refresh();
                    });
                };
                raw->Labels[i]->OnClick = click;
                raw->Images[i]->OnClick = click;
                connect(raw->ImageDelete[i], &QToolButton::clicked, this,
                    [this, cell] { Guarded("DeleteImage", [this, cell] { m_editor.RowButtonClick(cell); }); });
            }
            // The same editor call serves both kinds of delete button; HFTagRow in place of a
            // column tag marks the whole row.
            connect(raw->RowDelete, &QToolButton::clicked, this, [this, footer, r] {
                Guarded("DeleteRow", [this, footer, r] { m_editor.RowButtonClick({footer, r, HFTagRow}); });
            });
            m_rows[footer].push_back(std::move(row));
        }
        // Without the flag, setChecked would emit toggled and DisableToggled would send the value
        // straight back to the editor as if the user had clicked.
        m_settingBorders = true;
        m_disable[footer]->setChecked(m_editor.Disabled(footer));
        m_settingBorders = false;
    }
    Refresh();
}

// Shows one cell as a picture or as text and gives the control its natural size. LayoutCells
// places it later and may narrow it.
void THeaderFooterDialog::RefreshCell(THeaderFooterControlRow& row, int tag)
{
    const THFCell cell {row.Row.Footer, row.Row.Row, tag};
    const size_t i = size_t(tagIndex(tag));
    THFCellControl* label = row.Labels[i];
    THFCellControl* image = row.Images[i];
    const THFCellState state = m_editor.State(cell);
    if (m_editor.IsPicture(cell)) {
        // The cast is valid only because IsPicture has just answered yes for this cell.
        const auto* column = static_cast<const THeaderFooterBmpCol*>(m_editor.Column(cell));
        const int ppi = ScreenPixelsPerInch();
        const int res = column->Resolution > 0 ? column->Resolution : 96;
        // Shows the picture at its physical size: 300 pixels at a resolution of 150 are 2 inches,
        // which makes 192 pixels on a screen with 96 per inch. A resolution of zero or less counts
        // as 96.
        const QSize size(int(std::lround(double(column->Bitmap.width()) * ppi / res)),
            int(std::lround(double(column->Bitmap.height()) * ppi / res)));
        image->setPixmap(
            QPixmap::fromImage(column->Bitmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        // Even a tiny picture leaves room for its 15 pixel delete button, which sits in the top
        // right corner.
        image->resize(size.expandedTo(QSize(kImageDeleteSize + 2, kImageDeleteSize + 2)));
        image->SetFocusFrame(state == THFCellState::Selected);
        row.ImageDelete[i]->move(image->width() - kImageDeleteSize, 0);
        row.ImageDelete[i]->setVisible(state == THFCellState::Selected);
        label->hide();
        image->show();
        return;
    }
    // Hiding the picture is also what makes Cell return the label when the row is laid out.
    image->hide();
    label->setFont(ScreenFont(m_editor.CellFont(cell)));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, DrawColor(int32_t(m_editor.CellFont(cell).Color)));
    label->setPalette(palette);
    label->setText(m_editor.CellCaption(cell));
    // The width depends on font and text, so both are set before this.
    label->adjustSize();
    if (label->text().isEmpty())
        label->resize(kEmptyLabelWidth, label->height());
    // While the cell is edited, the editor panel stands in its place. The hidden label is still
    // laid out, because LayoutEditor takes its position from it.
    label->setVisible(state != THFCellState::Edited);
}

// Brings every control in line with the editor. The order matters: cells get their sizes first,
// the editor panel is built next, and LayoutDialog comes last because it needs all those sizes. It
// works on the rows that exist and adds or removes none.
void THeaderFooterDialog::Refresh()
{
    for (auto& rows : m_rows)
        for (auto& row : rows)
            for (int tag : kTags)
                RefreshCell(*row, tag);
    const bool selected = m_editor.Selected().has_value();
    m_insertGraphic->setEnabled(selected);
    m_fieldOk->setEnabled(selected);
    // With no cell open, the font controls keep the font chosen last.
    if (m_editor.EditorOpen())
        ShowEditFont();
    ShowBorders();
    BuildPieces();
    LayoutDialog();
}

void THeaderFooterDialog::BuildPieces()
{
    // The panel may hold the control whose event brought us here.
    if (m_panel) {
        m_panel->hide();
        m_panel->deleteLater();
    }
    // Pieces and buttons were children of the old panel, so the pointers are dropped together with
    // it, also when no new panel follows.
    m_panel = nullptr;
    m_pieces.clear();
    m_pieceDelete.clear();
    if (!m_editor.EditorOpen())
        return;
    // This relies on an open editor having a selected cell.
    const THFCell cell = *m_editor.Selected();
    m_panel = new QFrame(m_boxes[cell.Footer]);
    m_panel->setObjectName(QStringLiteral("EditorPanel"));
    const QFont font = ScreenFont(m_editor.EditFont());
    const QFontMetrics metrics(font);
    const std::vector<THFPiece>& pieces = m_editor.Pieces();
    for (int p = 0; p < int(pieces.size()); ++p) {
        const THFPiece& piece = pieces[size_t(p)];
        if (piece.Placeholder) {
            // The picture flag is set for its effect on hovering only: the placeholder keeps its
            // background when the mouse leaves.
            auto* label = new THFCellControl(m_panel, true);
            label->setObjectName(QStringLiteral("Placeholder%1").arg(p));
            label->setFont(font);
            label->setText(piece.Text);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            label->setAutoFillBackground(true);
            label->resize(
                metrics.horizontalAdvance(piece.Text + QLatin1Char(' ')) + kPieceDeleteSize, metrics.height() + 4);
            label->OnClick = [this, p] {
                Guarded("Placeholder", [this, p] {
                    // Restyling is enough here. A Refresh would replace the panel, and with it the
                    // label being clicked.
                    m_editor.ClickPiece(p);
                    StylePlaceholders();
                });
            };
            QToolButton* del = toolButton(
                m_panel, QStringLiteral("BDelPlaceholder%1").arg(p), QStringLiteral("x"), kPieceDeleteSize);
            // The button cannot go inside its own click: the delete runs after the click returns.
            connect(del, &QToolButton::clicked, this, [this] {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        Guarded("DeletePlaceholder", [this] {
                            // No piece number is needed: the button is visible only on the
                            // selected placeholder, so that is the one to delete.
                            if (m_editor.DeleteSelectedPlaceholder())
                                Refresh();
                        });
                    },
                    Qt::QueuedConnection);
            });
            m_pieces.push_back(label);
            m_pieceDelete.push_back(del);
            continue;
        }
        auto* edit = new QLineEdit(piece.Text, m_panel);
        edit->setObjectName(QStringLiteral("Piece%1").arg(p));
        edit->setFrame(false);
        edit->setFont(font);
        // The extra W leaves room for the caret and the next character, so the text does not
        // scroll while it is typed.
        edit->resize(metrics.horizontalAdvance(piece.Text + QLatin1Char('W')), metrics.height() + 4);
        // textEdited comes from the user's typing only, not from setText. The edit is resized and
        // the panel laid out again in place, because a Refresh would replace the edit in the
        // middle of a word and lose the caret.
        connect(edit, &QLineEdit::textEdited, this, [this, edit, p](const QString& text) {
            Guarded("PieceText", [this, edit, p, text] {
                m_editor.SetPieceText(p, text);
                edit->resize(edit->fontMetrics().horizontalAdvance(text + QLatin1Char('W')), edit->height());
                LayoutEditor();
            });
        });
        auto caret = [this, edit, p] {
            Guarded("PieceCaret", [this, edit, p] {
                // Without a selection start and end are both the caret. With "cd" selected in
                // "abcdef" they are 2 and 4.
                const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
                const int end = edit->hasSelectedText() ? edit->selectionEnd() : edit->cursorPosition();
                // Moving the caret in a focused text ends the selection of a placeholder. The
                // focus test keeps caret changes made by the code, before the edit has the
                // keyboard, from doing the same.
                if (m_editor.SelectedPlaceholder() >= 0 && edit->hasFocus()) {
                    m_editor.ClickPiece(p);
                    StylePlaceholders();
                }
                m_editor.SetCaret(p, start, end);
            });
        };
        connect(edit, &QLineEdit::cursorPositionChanged, this, caret);
        connect(edit, &QLineEdit::selectionChanged, this, caret);
        m_pieces.push_back(edit);
        // The null entry keeps both lists in step, so index p means the editor's piece p in each.
        // It also marks the piece as plain text.
        m_pieceDelete.push_back(nullptr);
    }
    StylePlaceholders();
    LayoutEditor();
    m_panel->show();
    for (QWidget* w : m_pieces)
        w->show();
    // The current text piece (the last plain one after opening) takes the keyboard.
    const int current = m_editor.CurrentPiece();
    // The range test covers an answer of -1, and the cast fails for a placeholder; in both cases
    // the focus stays where it is.
    if (current >= 0 && current < int(m_pieces.size()))
        if (auto* edit = qobject_cast<QLineEdit*>(m_pieces[size_t(current)])) {
            edit->setFocus();
            edit->setCursorPosition(int(edit->text().size()));
        }
}

void THeaderFooterDialog::StylePlaceholders()
{
    for (size_t p = 0; p < m_pieces.size(); ++p) {
        QToolButton* del = m_pieceDelete[p];
        if (!del)
            continue;
        // At most one placeholder matches. It takes the highlight colour and shows its delete
        // button, while the others turn back to gray.
        const bool chosen = m_editor.SelectedPlaceholder() == int(p);
        QPalette palette = m_pieces[p]->palette();
        palette.setColor(QPalette::Window, chosen ? this->palette().color(QPalette::Highlight) : QColor(Qt::lightGray));
        palette.setColor(QPalette::WindowText, chosen ? QColor(Qt::white) : QColor(Qt::black));
        m_pieces[p]->setPalette(palette);
        del->setVisible(chosen);
    }
}

void THeaderFooterDialog::ShowBorders()
{
    // Each setChecked below may emit toggled. Unflagged, that would change the editor's borders
    // and start another Refresh, which comes back here.
    m_settingBorders = true;
    for (bool footer : {false, true}) {
        const THFBorderBoxes& boxes = m_editor.Borders(footer);
        for (int b = 0; b < 4; ++b) {
            m_border[footer][size_t(b)]->setChecked(boxes.Checked[size_t(b)]);
            // A lock greys out the four border boxes but not "Framed", so the user can still
            // switch the frame off.
            m_border[footer][size_t(b)]->setEnabled(!boxes.Locked);
        }
        m_framed[footer]->setChecked(boxes.Framed);
    }
    m_settingBorders = false;
}

QToolButton* THeaderFooterDialog::PieceDeleteButton(int piece) const
{
    // Null comes back both for a number out of range and for a plain text piece, which has no
    // button.
    return piece >= 0 && piece < int(m_pieceDelete.size()) ? m_pieceDelete[size_t(piece)] : nullptr;
}

// Sets the pieces side by side, sizes the panel around them and puts it over the edited cell. It
// reads the positions of the label and the column captions, so LayoutDialog calls it after placing
// those.
void THeaderFooterDialog::LayoutEditor()
{
    if (!m_panel || !m_editor.Selected())
        return;
    int x = 0;
    int height = 0;
    for (size_t p = 0; p < m_pieces.size(); ++p) {
        QWidget* w = m_pieces[p];
        w->move(x, 0);
        if (QToolButton* del = m_pieceDelete[p])
            del->move(x + w->width() - kPieceDeleteSize, (w->height() - kPieceDeleteSize) / 2);
        x += w->width() + 1;
        height = std::max(height, w->height());
    }
    const THFCell cell = *m_editor.Selected();
    const auto& rows = m_rows[cell.Footer];
    // The selection may name a row that has no controls at this moment; the panel then stays where
    // it is.
    if (cell.Row < 0 || cell.Row >= int(rows.size()))
        return;
    const THeaderFooterControlRow& row = *rows[size_t(cell.Row)];
    const QWidget* label = row.Labels[size_t(tagIndex(cell.Tag))];
    const QFrame* box = m_boxes[cell.Footer];
    // A text longer than the box scrolls inside the editor so that its edit stays in view.
    const int limit = std::max(1, box->width() - 4);
    int width = std::max(x, 1);
    if (width > limit) {
        // The loop leaves the right edge of the last text edit here. With only placeholders it
        // stays the full width, so the end of the line is shown.
        int editRight = width;
        for (QWidget* w : m_pieces)
            if (qobject_cast<QLineEdit*>(w))
                editRight = w->x() + w->width();
        // Moves everything left just far enough to show that edge: pieces 500 wide, a limit of 300
        // and an edit ending at 420 give a shift of 120. The upper bound, 200 here, keeps the line
        // from moving past its end.
        const int shift = std::clamp(editRight - limit, 0, width - limit);
        for (size_t p = 0; p < m_pieces.size(); ++p) {
            m_pieces[p]->move(m_pieces[p]->x() - shift, 0);
            if (QToolButton* del = m_pieceDelete[p])
                del->move(del->x() - shift, del->y());
        }
        width = limit;
    }
    m_panel->resize(width, height);
    int left = label->x();
    // Centre and right editors line up with the header's "Center" and "Right" captions.
    if (cell.Tag == HFTagCenter) {
        // The header's captions serve the footer as well, since both boxes have the same left edge
        // and width. Captions are placed in the dialog and the panel in the box, hence the
        // subtraction of the box's x: a caption centred on 400, a box at 10 and a panel of 100
        // give 400 - 10 - 50 = 340.
        const QLabel* caption = m_columnCaptions[0][1];
        left = caption->geometry().center().x() - box->x() - width / 2;
    } else if (cell.Tag == HFTagRight) {
        const QLabel* caption = m_columnCaptions[0][2];
        left = caption->geometry().right() - box->x() - 2 - width;
    }
    // Keeps the panel inside the box. The inner maximum holds the upper bound at 1 or more, as
    // std::clamp needs bounds in ascending order.
    m_panel->move(std::clamp(left, 1, std::max(1, limit - width + 1)), label->y());
    m_panel->raise();
}

// Places all controls from top to bottom using the dialog's width and the sizes the controls have
// now, then sets the height to fit. Hidden controls are placed too, so a disabled side keeps its
// space.
void THeaderFooterDialog::LayoutDialog()
{
    // Leaves 10 pixels on the left and 30 on the right for the row delete buttons. At a width of
    // 800 the box is 760 wide and ends at 770, and a button takes 774 to 794.
    const int boxWidth = width() - 40;
    // The section line stands above the column captions over the box.
    int y = 96;
    for (bool footer : {false, true}) {
        const bool shown = !m_disable[footer]->isChecked();
        // The section line: caption, disable, borders and "Framed".
        int x = kBoxLeft;
        m_sectionCaption[footer]->move(x, y + 2);
        x += m_sectionCaption[footer]->width() + 12;
        m_disable[footer]->move(x, y);
        x += m_disable[footer]->width() + 16;
        for (QCheckBox* box : m_border[footer]) {
            box->move(x, y);
            box->setVisible(shown);
            x += box->width() + 10;
        }
        m_framed[footer]->move(x, y);
        m_framed[footer]->setVisible(shown);
        const int boxTop = footer ? y + 40 : kBoxTop;
        // Column captions over a table that has rows.
        const bool captions = shown && !m_rows[footer].empty();
        auto& cap = m_columnCaptions[footer];
        cap[0]->move(kBoxLeft, boxTop - cap[0]->height() - 1);
        cap[1]->move(kBoxLeft + (boxWidth - cap[1]->width()) / 2, boxTop - cap[1]->height() - 1);
        cap[2]->move(kBoxLeft + boxWidth - cap[2]->width(), boxTop - cap[2]->height() - 1);
        for (QLabel* c : cap)
            c->setVisible(captions);
        // Rows stacked from y 1, borders overlapping by a pixel.
        int rowY = 1;
        int lastHeight = 0;
        for (auto& row : m_rows[footer]) {
            // LayoutCells reads Top and Width, so they are set first.
            row->Top = rowY;
            row->Width = boxWidth - 2;
            lastHeight = row->LayoutCells();
            // The button is a child of the dialog, so the row's position in the box is added to
            // the top of the box.
            row->RowDelete->move(kBoxLeft + boxWidth + 4, boxTop + rowY);
            row->RowDelete->setVisible(shown);
            // Two rows of 20 start at 1 and 20 and leave rowY at 39; the content height is then 40
            // and the box 42 high. Without rows the box shrinks to its 2 frame pixels.
            rowY += lastHeight - 1;
        }
        const int contentHeight = m_rows[footer].empty() ? 0 : rowY + 1;
        m_boxes[footer]->setGeometry(kBoxLeft, boxTop, boxWidth, contentHeight + 2);
        m_boxes[footer]->setVisible(shown);
        m_addRow[footer]->move(kBoxLeft, boxTop + contentHeight + 2 + 5);
        m_addRow[footer]->setVisible(shown);
        // The footer's section starts from here on the next pass, and after the footer the dialog
        // buttons do.
        y = m_addRow[footer]->geometry().bottom() + 12;
    }
    const int bottom = y;
    const int buttonsY = bottom + 20;
    m_help->adjustSize();
    int x = width() - 10;
    // Placed from the right edge inwards, so they read OK, Cancel, Help from left to right.
    for (QPushButton* b : {m_help, m_cancel, m_ok}) {
        b->adjustSize();
        b->resize(std::max(b->width(), 80), b->height());
        x -= b->width();
        b->move(x, buttonsY);
        x -= 8;
    }
    // On a visible dialog this can send a resize event that runs LayoutDialog again. The height
    // does not depend on the old height, so the second pass finds the same value and the resizing
    // ends.
    setFixedHeight(bottom + 72);
    LayoutEditor();
    // The blue border lines are painted by the dialog itself, outside the boxes, and need a
    // repaint when the boxes move.
    update();
}

void THeaderFooterDialog::ShowEditFont()
{
    // Each setter below may emit a change signal. EditFontChanged would then read a mix of new and
    // old values and store it as the edit font.
    m_fillingFont = true;
    const TFontRec& font = m_editor.EditFont();
    m_fontName->setCurrentFont(QFont(font.Name));
    m_fontSize->setCurrentIndex(m_fontSize->findData(ShownHFFontSize(font.PointSize)));
    const int color = m_fontColor->findData(font.Color);
    // A colour missing from the list is shown as Black.
    m_fontColor->setCurrentIndex(color < 0 ? 0 : color);
    const bool styles[4] = {font.Bold, font.Italic, font.Underline, font.StrikeOut};
    for (int i = 0; i < 4; ++i)
        m_styles[size_t(i)]->setChecked(styles[i]);
    m_fillingFont = false;
    // The controls can show only what their lists hold, so the result is read back: where it
    // differs from the editor's font, the editor takes over what is shown.
    EditFontChanged();
}

void THeaderFooterDialog::EditFontChanged()
{
    if (m_fillingFont)
        return;
    TFontRec font;
    font.Name = m_fontName->currentFont().family();
    font.PointSize = m_fontSize->currentData().toInt();
    font.Color = m_fontColor->currentData().toUInt();
    font.Bold = m_styles[0]->isChecked();
    font.Italic = m_styles[1]->isChecked();
    font.Underline = m_styles[2]->isChecked();
    font.StrikeOut = m_styles[3]->isChecked();
    // An unchanged font ends here, so a signal without a real change costs no new measuring.
    if (font == m_editor.EditFont())
        return;
    m_editor.SetEditFont(font);
    if (m_editor.EditorOpen() && m_panel) {
        const QFont f = ScreenFont(font);
        const QFontMetrics metrics(f);
        // The open pieces are changed in place so that text, caret and focus survive. The padding
        // must match BuildPieces: a W for a text edit, a space and the delete button for a
        // placeholder.
        for (QWidget* w : m_pieces) {
            w->setFont(f);
            const QString text = qobject_cast<QLineEdit*>(w) ? static_cast<QLineEdit*>(w)->text() + QLatin1Char('W')
                                                             : static_cast<QLabel*>(w)->text() + QLatin1Char(' ');
            w->resize(metrics.horizontalAdvance(text) + (qobject_cast<QLineEdit*>(w) ? 0 : kPieceDeleteSize),
                metrics.height() + 4);
        }
        LayoutEditor();
    }
}

void THeaderFooterDialog::BorderToggled(bool footer, int border, bool checked)
{
    if (m_settingBorders)
        return;
    m_editor.SetBorder(footer, border, checked);
    // The switches are all read back, because the editor decides what Framed and the lock become
    // after a change.
    Refresh();
}

void THeaderFooterDialog::FramedToggled(bool footer, bool checked)
{
    if (m_settingBorders)
        return;
    m_editor.SetFramed(footer, checked);
    Refresh();
}

void THeaderFooterDialog::DisableToggled(bool footer, bool disabled)
{
    if (m_settingBorders)
        return;
    // Read before the call, since the answer may be different after it. With no table beforehand,
    // redrawing is left to a rebuild asked for by the editor.
    const bool hadTable = m_editor.Table(footer) != nullptr;
    m_editor.SetDisabled(footer, disabled);
    if (hadTable)
        Refresh();
}

void THeaderFooterDialog::InsertGraphicClick()
{
    TFileDialogRequest request;
    request.Owner = this;
    request.Title = QStringLiteral("Load Graphic Object");
    // The trailing slash makes this a folder with no file name suggested.
    request.SuggestedName = GetMyDocumentsPath() + QLatin1Char('/');
    request.Filters = QStringList {QStringLiteral("Pictures (*.bmp *.png *.jpg *.jpeg *.gif)")};
    QString path;
    if (!ZEPChooseFile(request, path))
        return;
    QImage picture;
    // This value stays in force if the loader does not set another resolution.
    int resolution = 96;
    // A file that cannot be read changes nothing.
    if (!LoadHFPicture(path, picture, resolution))
        return;
    m_editor.InsertPicture(picture, resolution);
    Refresh();
}

void THeaderFooterDialog::OkClick()
{
    // If this throws, CloseDlg is not reached and the dialog stays open with the user's input.
    m_editor.Ok();
    CloseDlg();
}

void THeaderFooterDialog::CancelClick()
{
    m_editor.Cancel();
    CloseDlg();
}

// Qt calls this for the Escape key and for the window's close button. The editor decides whether
// the dialog may close; otherwise only the display is refreshed. QDialog::reject is not called, so
// no rejected signal is sent.
void THeaderFooterDialog::reject()
{
    Guarded("Escape", [this] {
        if (m_editor.Escape())
            CloseDlg();
        else
            Refresh();
    });
}

void THeaderFooterDialog::CloseDlg()
{
    Refresh();
    hide();
    // Called on each way of closing, after OK as well, so to the owner it means that the dialog
    // has closed and not that the changes were dropped.
    if (OnCancel)
        OnCancel();
}

void THeaderFooterDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    for (bool footer : {false, true}) {
        const QFrame* box = m_boxes[footer];
        // The box of a disabled side is hidden, and its border lines go with it.
        if (!box->isVisible())
            continue;
        // Child widgets paint over the dialog, so the lines have to lie just outside the box: for
        // a box at 10, 133 they start at 8, 131.
        const QRect r = box->geometry().adjusted(-2, -2, 1, 1);
        const THFBorderBoxes& boxes = m_editor.Borders(footer);
        auto pen = [&](int border) {
            // A border that is off is drawn in the background colour and so cannot be seen.
            return QPen(boxes.Checked[size_t(border)] ? kBorderColor : palette().color(QPalette::Window), 2);
        };
        painter.setPen(pen(hbTop));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.setPen(pen(hbBottom));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.setPen(pen(hbLeft));
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(pen(hbRight));
        painter.drawLine(r.topRight(), r.bottomRight());
    }
}

void THeaderFooterDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Box width, cell widths and button positions all follow from the dialog's width, so a new
    // width needs the whole layout again.
    LayoutDialog();
}

} // namespace kivo
