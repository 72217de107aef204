/*
 * Builds the page setup, print preview and print settings windows and passes what the user does in
 * them to their controllers. Page setup parses its fields into entries when OK is clicked and
 * shows the controller's values again if it stays open. The preview owns the page bitmaps and
 * lends the current one to its image widget, with a navigator deciding which page that is; closing
 * it takes back the loan before the pages are freed. Print settings hands each change to its
 * controller at once, so that window has no OK or Cancel.
 */
#include "output/widgets/PrintWindows.h"

#include "core/ProgramServices.h"
#include "core/formats/FormatSettings.h"
#include "core/formats/NumberEntryRule.h"
#include "core/widgets/ZEPGuiComponents.h"
#include "output/widgets/PrintJob.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace kivo {

namespace {

QPushButton* button(QWidget* parent, const char* name, const char* text)
{
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The button is also the context of the connection, so the handler goes away together with it.
void connectHelp(QPushButton* help, int context)
{
    QObject::connect(help, &QPushButton::clicked, help, [context] { ShowHelpTopic(context); });
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Page setup

TPageSetupDialog::TPageSetupDialog(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("PageSetupForm"));
    setWindowTitle(QStringLiteral("Page Setup"));
    setProperty("HelpContext", PageSetupHelpContext);
    struct FieldText {
        const char* Name;
        const char* Caption;
    };
    // The tab order walks these in turn; "&Help" keeps its H, so the header field takes its e.
    const FieldText texts[pfCount] = {{"NETop", "&Top:"}, {"NELeft", "&Left:"}, {"NEBottom", "&Bottom:"},
        {"NERight", "&Right:"}, {"NEHeader", "H&eader:"}, {"NEFooter", "&Footer:"}};
    // Captions and units are kept by field index because the fields are created in one loop but
    // placed in two different groups below.
    QLabel* units[pfCount] {};
    QLabel* captions[pfCount] {};
    for (int i = 0; i < pfCount; ++i) {
        auto* field = new TZEPNumberEntryField(this);
        field->setObjectName(QString::fromLatin1(texts[i].Name));
        field->setAlignment(Qt::AlignRight);
        field->SetAllowFloat(true);
        field->SetMinimumValue(0.0);
        field->SetMaximumValue(9999.0);
        // Entries reads the separator back from the field, so typed text is parsed with the same
        // one it was set up with.
        field->SetDecimalSeparator(CurrentDecimalSeparator());
        field->SetAllowLeaveEntryOnWrongInput(true);
        field->setMinimumWidth(70);
        m_fields[size_t(i)] = field;
        captions[i] = new QLabel(QString::fromLatin1(texts[i].Caption), this);
        captions[i]->setBuddy(field);
        units[i] = new QLabel(m_controller.UnitCaption(), this);
        units[i]->setObjectName(QStringLiteral("LUnit%1").arg(i));
    }
    auto* margins = new QGroupBox(QStringLiteral("Margins "), this);
    margins->setObjectName(QStringLiteral("GBMargins"));
    auto* marginGrid = new QGridLayout(margins);
    for (int i = pfTop; i <= pfRight; ++i) {
        // Each column pair of the form takes two fields, and each field takes three grid columns.
        // Bottom, at index 2, lands in row 0 from column 3; Right, at index 3, lands in row 1 from
        // column 3.
        const int row = i % 2;
        const int col = (i / 2) * 3;
        marginGrid->addWidget(captions[i], row, col);
        marginGrid->addWidget(m_fields[size_t(i)], row, col + 1);
        marginGrid->addWidget(units[i], row, col + 2);
    }
    auto* spaces = new QGroupBox(QStringLiteral(" Headers and Footers "), this);
    spaces->setObjectName(QStringLiteral("GBHeadersFooters"));
    auto* spaceGrid = new QGridLayout(spaces);
    auto* distance = new QLabel(QStringLiteral("Distance from Header/ Footer to Print Area:"), spaces);
    spaceGrid->addWidget(distance, 0, 0, 1, 6);
    for (int i = pfHeader; i <= pfFooter; ++i) {
        // Header starts at column 0 and Footer at column 3, both below the caption that spans all
        // six columns.
        const int col = (i - pfHeader) * 3;
        spaceGrid->addWidget(captions[i], 1, col);
        spaceGrid->addWidget(m_fields[size_t(i)], 1, col + 1);
        spaceGrid->addWidget(units[i], 1, col + 2);
    }

    QPushButton* ok = button(this, "BOK", "&OK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OkClick(); });
    QPushButton* cancel = button(this, "BCancel", "&Cancel");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QPushButton* help = button(this, "BHelp", "&Help");
    connectHelp(help, PageSetupHelpContext);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(margins);
    layout->addWidget(spaces);
    layout->addLayout(buttons);
    // The window follows the size hint of its contents and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Set once the layouts have put all widgets into this window, since setTabOrder needs both
    // widgets in the same window.
    QWidget* order[] = {m_fields[pfTop], m_fields[pfLeft], m_fields[pfBottom], m_fields[pfRight], m_fields[pfHeader],
        m_fields[pfFooter], ok, cancel, help};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    ShowValues();
}

void TPageSetupDialog::ShowValues()
{
    for (int i = 0; i < pfCount; ++i)
        m_fields[size_t(i)]->SetValue(m_controller.Value(i));
}

TPageSetupEntries TPageSetupDialog::Entries() const
{
    TPageSetupEntries entries;
    for (int i = 0; i < pfCount; ++i) {
        const TZEPNumberEntryField* field = m_fields[size_t(i)];
        // A separate rule checks the text as it stands now instead of relying on the field's
        // stored value. Its limits of 0 to 9999 repeat those given to the fields in the
        // constructor, so the two places must change together.
        TNumberEntryRule rule(field->DecimalSeparator());
        rule.SetAllowFloat(true);
        rule.SetMinimumValue(0.0);
        rule.SetMaximumValue(9999.0);
        // The rule starts without a value, so nothing but the text checked below can supply one.
        rule.SetValue(QVariant());
        const QString text = field->text().trimmed();
        // Text that fails a check leaves its entry without a value rather than with 0, so the
        // controller can tell it from a typed zero. A field holding just blanks is trimmed to
        // empty and ends up the same way.
        if (!text.isEmpty() && !rule.Validate(text).Refused && rule.IsValid())
            entries[size_t(i)] = rule.FloatValue();
    }
    return entries;
}

void TPageSetupDialog::OkClick()
{
    // For a result other than Close all six fields are filled again from the controller, which
    // overwrites what was typed.
    if (m_controller.Confirm(Entries(), this) == TPageSetupController::TOkResult::Close) {
        accept();
        return;
    }
    ShowValues();
}

bool ExecutePageSetup(QWidget* owner)
{
    TPageSetupDialog form(owner);
    return form.exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------------------------------------------------------
// Preview

TFormBounds& PreviewBounds()
{
    // The key must match the one the preview's constructor passes to RestoreBounds, or the two
    // would refer to different bounds.
    return KeptBounds(QStringLiteral("PrintPreview"));
}

// The current page centred and scaled proportionally to fit.
class TPagePreviewImage : public QWidget {
public:
    explicit TPagePreviewImage(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("PageImage"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    // Borrowed from the dialog's page array: ShowPage sets it, and done clears it before the array
    // is freed.
    const TZEPBitmap* Page = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The whole widget is filled first, so the area beside the page is dark and an absent page
        // leaves a plain dark surface.
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        if (!Page || Page->isNull())
            return;
        // A page of 1000 x 1400 in a widget of 500 x 500 is scaled to 357 x 500 and drawn from x =
        // 71, y = 0.
        const QSize size = Page->size().scaled(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, *Page);
    }
};

// The navigator's count is taken from m_pages, not from the parameter, which has been moved from
// by then. This relies on m_pages being declared before m_navigator in the class.
TKivoPrintPrevDialog::TKivoPrintPrevDialog(TZepBmpArray pages, TZEPPrintDialog* printDlg)
    : QDialog(printDlg)
    , m_pages(std::move(pages))
    , m_printDlg(printDlg)
    , m_navigator(int(m_pages.size()))
{
    setObjectName(QStringLiteral("KivoPrintPrev"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setProperty("HelpContext", PrintPreviewHelpContext);
    // The dialog deletes itself after closing, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(525, 640);

    m_image = new TPagePreviewImage(this);
    auto* pageCaption = new QLabel(QStringLiteral("Page: "), this);
    m_pageNo = new QLabel(this);
    m_pageNo->setObjectName(QStringLiteral("LPageNo"));
    auto* of = new QLabel(QStringLiteral("of"), this);
    m_pageCount = new QLabel(QString::number(m_pages.size()), this);
    m_pageCount->setObjectName(QStringLiteral("LPageCount"));
    m_prev = button(this, "BPrev", "< Prev Page");
    connect(m_prev, &QPushButton::clicked, this, [this] { PrevClick(); });
    m_next = button(this, "BNext", "Next Page >");
    connect(m_next, &QPushButton::clicked, this, [this] { NextClick(); });
    m_print = button(this, "BPrint", "&Print");
    m_print->setDefault(true);
    m_print->setVisible(m_printDlg != nullptr);
    connect(m_print, &QPushButton::clicked, this, [this] {
        // Tested again at the click because the guarded pointer turns null if the print dialog is
        // destroyed in the meantime.
        if (m_printDlg)
            m_printDlg->Print(this);
    });
    QPushButton* close = button(this, "BClose", "&Close");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    QPushButton* help = button(this, "BHelp", "&Help");
    connectHelp(help, PrintPreviewHelpContext);

    auto* row = new QHBoxLayout;
    row->addWidget(pageCaption);
    row->addWidget(m_pageNo);
    row->addWidget(of);
    row->addWidget(m_pageCount);
    row->addSpacing(12);
    row->addWidget(m_prev);
    row->addWidget(m_next);
    row->addStretch();
    row->addWidget(m_print);
    row->addWidget(close);
    row->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_image, 1);
    layout->addLayout(row);
    resize(minimumSize());

    // Page keys count wherever they are released in the window.
    installEventFilter(this);
    // Runs after the last child was created; a widget added later would need the filter installed
    // separately.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    ShowPage();
    RestoreBounds(this, QStringLiteral("PrintPreview"));
}

TKivoPrintPrevDialog::~TKivoPrintPrevDialog() = default;

// Page numbers start at 1 and the array at 0, so page 1 is m_pages[0]. The range check also covers
// a preview without pages and one whose pages were freed on closing, while the navigator still
// holds its old page.
const TZEPBitmap* TKivoPrintPrevDialog::ShownPage() const
{
    const int page = m_navigator.CurrentPage();
    return page >= 1 && page <= int(m_pages.size()) ? &m_pages[size_t(page - 1)] : nullptr;
}

// Brings the number, the buttons and the image in line with the navigator, so it must follow each
// page change. The repaint is only scheduled here, which is why the page pointer has to stay valid
// after the return.
void TKivoPrintPrevDialog::ShowPage()
{
    m_pageNo->setText(QString::number(m_navigator.CurrentPage()));
    m_prev->setEnabled(m_navigator.PrevEnabled());
    m_next->setEnabled(m_navigator.NextEnabled());
    m_image->Page = ShownPage();
    m_image->update();
}

void TKivoPrintPrevDialog::PrevClick()
{
    // The page is redrawn only if the navigator reports success, so a refused step leaves the
    // display alone.
    if (m_navigator.PrevEnabled() && m_navigator.Prev())
        ShowPage();
}

void TKivoPrintPrevDialog::NextClick()
{
    if (m_navigator.NextEnabled() && m_navigator.Next())
        ShowPage();
}

bool TKivoPrintPrevDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Taken where it is released first, so that it does not reach the window a second time.
    if (event->type() == QEvent::KeyRelease && m_navigator.KeyReleased(static_cast<QKeyEvent*>(event)->key())) {
        ShowPage();
        return true;
    }
    // Other events, and keys the navigator does not take, go on to the widget they were meant for.
    return QDialog::eventFilter(watched, event);
}

void TKivoPrintPrevDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_pages.empty())
        QTimer::singleShot(0, this, [this] { reject(); });
}

// Buttons, Escape and the window's close box all end up here. The flag is set before anything
// else, so a second call, even one made from within FreeDlg, does not free the pages or notify the
// print dialog again. The image lets go of its page before the array is emptied, as a later paint
// would otherwise read freed memory. FreeDlg comes before the base call, while this dialog still
// exists.
void TKivoPrintPrevDialog::done(int result)
{
    if (!m_closed) {
        m_closed = true;
        m_image->Page = nullptr;
        // Swapping with an empty temporary releases the bitmaps at the end of this statement, not
        // when the dialog is deleted.
        TZepBmpArray().swap(m_pages);
        if (m_printDlg) {
            m_printDlg->raise();
            m_printDlg->FreeDlg(this);
        }
    }
    QDialog::done(result);
}

void ShowPrintPreview(TZepBmpArray pages, TZEPPrintDialog* printDlg)
{
    // The pointer must not be used after exec returns, because the preview has deleted itself by
    // then.
    auto* preview = new TKivoPrintPrevDialog(std::move(pages), printDlg);
    preview->exec();
}

// ---------------------------------------------------------------------------------------------------------------
// Print options

TPrintSettingsDialog::TPrintSettingsDialog(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("PrintSettingsForm"));
    setWindowTitle(QStringLiteral("Print Settings"));
    setProperty("HelpContext", PrintSettingsHelpContext);
    auto* group = new QGroupBox(QStringLiteral(" Print Settings "), this);
    group->setObjectName(QStringLiteral("GBPrintSettings"));
    m_blackWhite = new QCheckBox(QStringLiteral("Print black/white"), group);
    m_blackWhite->setObjectName(QStringLiteral("CBBlackWhite"));
    m_plates384 = new QComboBox(group);
    m_plates384->setObjectName(QStringLiteral("CBPlates384"));
    // The item index is itself the option value: 0 for one table, 1 for four and, in the list
    // below, 2 for 16. Reordering the items would change the meaning of stored options.
    m_plates384->addItems({QStringLiteral("one table"), QStringLiteral("four tables")});
    m_plates1536 = new QComboBox(group);
    m_plates1536->setObjectName(QStringLiteral("CBPlates1536"));
    m_plates1536->addItems({QStringLiteral("one table"), QStringLiteral("four tables"), QStringLiteral("16 tables")});
    const TPrintOptions& options = m_controller.Options();
    // The widgets are filled before the signals are connected, so showing the current options does
    // not report them to the controller as changes.
    m_blackWhite->setChecked(options.PrintBlackWhite);
    m_plates384->setCurrentIndex(options.PrintMicroplates16To384Pages);
    m_plates1536->setCurrentIndex(options.PrintMicroplates1536Pages);
    connect(m_blackWhite, &QCheckBox::toggled, this, [this](bool on) { m_controller.SetBlackWhite(on); });
    connect(m_plates384, &QComboBox::activated, this, [this](int index) { m_controller.SetPlates16To384(index); });
    connect(m_plates1536, &QComboBox::activated, this, [this](int index) { m_controller.SetPlates1536(index); });

    auto* grid = new QGridLayout(group);
    grid->addWidget(m_blackWhite, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Print Microplates from 24 wells up to 384 wells in "), group), 1, 0);
    grid->addWidget(m_plates384, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Print Microplates with 1536 wells in "), group), 2, 0);
    grid->addWidget(m_plates1536, 2, 1);

    QPushButton* close = button(this, "BClose", "&Close");
    close->setDefault(true);
    // Rejecting discards nothing, since each change has already gone to the controller.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    QPushButton* help = button(this, "BHelp", "&Help");
    connectHelp(help, PrintSettingsHelpContext);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(m_blackWhite, m_plates384);
    setTabOrder(m_plates384, m_plates1536);
    setTabOrder(m_plates1536, close);
    setTabOrder(close, help);
}

// Overridden here so that the controller is closed however the window is dismissed, by button or
// by Escape.
void TPrintSettingsDialog::done(int result)
{
    m_controller.Close();
    QDialog::done(result);
}

void ExecutePrintSettings(QWidget* owner, const std::function<void()>& onChanged)
{
    TPrintSettingsDialog form(owner);
    // Both events get the same function, so the caller cannot tell which of them fired. They are
    // set after construction and before exec, in time for the first change by the user.
    form.Controller().OnBWPrintChanged = onChanged;
    form.Controller().OnMicroplateSettingsChanged = onChanged;
    form.exec();
}

} // namespace kivo
