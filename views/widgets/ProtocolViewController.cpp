/*
 * Runs the scrollable parameter pages: it builds their tables, fits them to the box, takes comment
 * edits and writes the export. Build frees the old tables, fetches a display copy of the run's
 * list, lets the derived controller create its tables through BuildTables and sizes the scrolled
 * content. Later size changes arrive through an event filter on the viewport, which calls Resize
 * or a handler set in its place. The factory hands one shared copy holder to its three parameter
 * controllers, and CreateParamPage moves a controller's scroll box into a page that then owns it.
 */
#include "views/widgets/ProtocolViewController.h"

#include "core/ProgramState.h"
#include "core/SemaIds.h"
#include "data/rules/ParameterList.h"
#include "model/Parameter.h"
#include "views/plate/PlateViewController.h"
#include "views/table/TableViewController.h"
#include "views/widgets/AddWLDialog.h"
#include "views/widgets/ColorGradientDialog.h"
#include "views/widgets/PlateGrid.h"
#include "views/widgets/WellDetailsWindow.h"
#include "views/widgets/WellStatDialog.h"

#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kivo {

namespace {

// Resizing a page re-lays out its tables: the box's viewport has its new size here, its page's layout ran.
class TParamPageResizeFilter : public QObject {
public:
    // Keeps a plain reference, so the filter must be deleted before the controller;
    // TViewController's destructor does that first.
    TParamPageResizeFilter(IParamViewController& controller, QObject* parent)
        : QObject(parent)
        , m_controller(controller)
    { }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            // A handler replaces the call to Resize; it does not run in addition to it.
            if (OnResized)
                OnResized();
            else
                m_controller.Resize();
        }
        // The base implementation returns false, so the viewport still handles the event itself.
        return QObject::eventFilter(watched, event);
    }
    std::function<void()> OnResized;

private:
    IParamViewController& m_controller;
};

} // namespace

// Keeps one copy for the run last asked for, recognised by its address. Changes made inside the
// same run go unnoticed unless refresh is set. A new copy replaces the stored one, while holders
// of the earlier copy keep theirs alive. A null run gives null and leaves the stored copy in
// place.
std::shared_ptr<TParameterList> TParamDisplayCopy::Get(const TParameterList* run, bool refresh)
{
    if (!run)
        return nullptr;
    if (run != m_run || refresh || !m_copy) {
        m_run = run;
        m_copy = CopyParameterList(*run);
    }
    return m_copy;
}

// ---- TViewController

TViewController::TViewController(const QString& boxName, std::shared_ptr<TParamDisplayCopy> copies)
    : m_box(new QScrollArea)
    , m_copies(copies ? std::move(copies) : std::make_shared<TParamDisplayCopy>())
{
    ParamViewPaintSuspended = false;
    m_box->setObjectName(boxName);
    m_box->setFrameShape(QFrame::NoFrame);
    // Build and FitContent set the content's size themselves; a resizable widget would be
    // stretched by the scroll area instead.
    m_box->setWidgetResizable(false);
    // The page scrolls by the arrow and page keys.
    m_box->setFocusPolicy(Qt::StrongFocus);
    auto* content = new QWidget;
    content->setObjectName(boxName + QStringLiteral("Content"));
    m_box->setWidget(content);
    // The tables follow the box's size.
    m_resizeFilter = new TParamPageResizeFilter(*this, m_box->viewport());
    // The filter is a child of the viewport, so it goes with the box if a page frees that first,
    // and the destructor then finds a null pointer.
    m_box->viewport()->installEventFilter(m_resizeFilter);
}

TViewController::~TViewController()
{
    // A page keeps the box after the controller is gone; it must not call back.
    delete m_resizeFilter.data();
    // The derived controller is already destroyed at this point, so the base version of FreeTables
    // is the one that runs.
    FreeTables();
    // A box no page took is ours to free.
    if (m_box && !m_box->parent())
        delete m_box.data();
}

// Null once the box has been freed by its page; callers test for that.
QWidget* TViewController::Content() const
{
    return m_box ? m_box->widget() : nullptr;
}

// Space kept free at the right: 15, plus the scroll bar's extent while it shows. It is needed
// because the widths below start from the box's outer width, which includes the bar. On a page not
// yet visible the bar does not count.
int TViewController::RightReserve() const
{
    int reserve = 15;
    if (m_box && m_box->verticalScrollBar()->isVisible())
        reserve += m_box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_box);
    return reserve;
}

int TViewController::FullWidth() const
{
    return (m_box ? m_box->width() : 0) - RightReserve();
}

int TViewController::HalfWidth() const
{
    return (m_box ? m_box->width() : 0) / 2 - RightReserve();
}

int TViewController::LeftHalfWidth() const
{
    return (m_box ? m_box->width() : 0) / 2 - 5;
}

// In a box 800 wide without a scroll bar the left table is 400 - 5 = 395 wide, the right one
// starts at 406 and is 400 - 15 = 385 wide, ending at 791. A full table gets 785.
int TViewController::RightHalfLeft() const
{
    return LeftHalfWidth() + 11;
}

// The same list is skipped by pointer, so a run whose values changed in place needs force, which
// also renews the display copy. A null list leaves the page without tables.
void TViewController::Build(const TParameterList* parameters, bool force)
{
    if (parameters == m_runList && !force)
        return;
    m_runList = parameters;
    // The tables go before m_display is replaced, because they were built from the list it still
    // holds.
    FreeTables();
    m_display = m_copies->Get(parameters, force);
    if (!m_box)
        return;
    // The content gets its width before BuildTables, since a table takes its first width from the
    // box it is created in.
    if (QWidget* content = Content())
        content->resize(m_box->viewport()->width(), content->height());
    if (m_display) {
        // Hidden boxes paint nothing while the tables come and go.
        m_box->setUpdatesEnabled(false);
        BuildTables();
        m_box->setUpdatesEnabled(true);
    }
    FitContent();
}

// Hands the table to m_tables, which FreeTables deletes. The order of the calls is also the order
// of the blocks in the protocol export.
void TViewController::AddTable(TParamTable* table)
{
    m_tables.push_back(table);
}

// For a table that has not been added; one already in m_tables would be deleted again by
// FreeTables.
void TViewController::Drop(TParamTable*& table)
{
    delete table;
    table = nullptr;
}

void TViewController::FreeTables()
{
    // Without the box the page has freed them with it.
    if (Content())
        for (TParamTable* table : m_tables)
            delete table;
    m_tables.clear();
}

// QRect::bottom() is top + height - 1, hence the + 1: a lowest table at 10 with height 100 ends at
// 110, and the content becomes 120 high.
void TViewController::FitContent()
{
    QWidget* content = Content();
    if (!content)
        return;
    int bottom = 0;
    for (const TParamTable* table : m_tables)
        bottom = std::max(bottom, table->geometry().bottom() + 1);
    content->resize(m_box->viewport()->width(), bottom + 10);
}

// ---- TProtocolViewController

TProtocolViewController::TProtocolViewController(std::shared_ptr<TParamDisplayCopy> copies)
    : TViewController(QStringLiteral("ProtocollScrollBox"), std::move(copies))
{ }

// Places the tables from top to bottom, with y as the top of the next one. A table that turns out
// empty is dropped and leaves y alone, so no gap remains. Build calls this only with a display
// copy present.
void TProtocolViewController::BuildTables()
{
    ScrollToTopPending = false;
    ShakingTable = nullptr;
    PauseTable = nullptr;
    TParameterList& list = *m_display;
    QWidget* box = Content();
    int y = 10;
    // Sets the full width, registers the table and moves y past it plus a gap of 10: a table 200
    // high at 10 puts the next at 220.
    auto place = [&](TParamTable* table) {
        table->resize(FullWidth(), table->height());
        AddTable(table);
        y += table->height() + 10;
    };
    place(new TBasicsParamTable(box, list, LeftMargin, y));
    TParamTable* kinetic = new TKineticTable(box, list, LeftMargin, y);
    if (kinetic->IsEmpty())
        Drop(kinetic);
    else
        place(kinetic);
    place(new TOpticTable(box, list, LeftMargin, y));

    TParamTable* shaking = new TShakingTable(box, list, LeftMargin, y);
    if (shaking->IsEmpty())
        Drop(shaking);
    else {
        ShakingTable = static_cast<TShakingTable*>(shaking);
        // Added without moving y, because the pause table may share this row and the row's height
        // is not known yet.
        AddTable(shaking);
    }
    int32_t pauseCycle = 0;
    const int mode = MeasurementModeOf(list);
    // The pause table needs one of these five modes and a stored pause cycle above 0; a failed
    // read skips it as well.
    if ((mode == 10 || mode == 12 || mode == 15 || mode == 20 || mode == 25)
        && list.GetIntValue(SP_PauseCycle, 0, pauseCycle) && pauseCycle > 0) {
        TParamTable* pause = new TPauseSettingTable(box, list, ShakingTable ? RightHalfLeft() : LeftMargin, y);
        if (pause->IsEmpty())
            Drop(pause);
        else {
            PauseTable = static_cast<TPauseSettingTable*>(pause);
            AddTable(pause);
        }
    }
    // Moves y past the shaking and pause row. With neither table, the 10 taken off here cancels
    // the 10 added after the switch. With both, the lower one is raised to the taller: 90 and 120
    // both become 120.
    switch (GetPairLayout()) {
    case 0:
        y -= 10;
        break;
    case 1:
        y += ShakingTable->height();
        break;
    case 2:
        y += PauseTable->height();
        break;
    default: {
        const int height = std::max(ShakingTable->height(), PauseTable->height());
        ShakingTable->setFixedHeight(height);
        PauseTable->setFixedHeight(height);
        y += height;
        break;
    }
    }
    // Comes after the heights are settled, since ArrangePair carries over the height a table has.
    ArrangePair();
    y += 10;

    // The cast gives both branches the common type TParamTable, which the conditional expression
    // needs.
    TParamTable* injection = GetReaderTypeCode(&list) == QLatin1String("CN")
        ? static_cast<TParamTable*>(new TCorvinInjectionTable(box, list, LeftMargin, y))
        : new TInjectionTable(box, list, LeftMargin, y);
    if (injection->IsEmpty())
        Drop(injection);
    else
        place(injection);
    place(new TGeneralSettingTable(box, list, LeftMargin, y));
    TParamMemoOptions memo;
    // The memo reports edits and focus changes back to this controller through CommentEdited and
    // MemoFocusChanged.
    memo.Events = this;
    // The lock is asked of the run's own list, not of the display copy the tables are built from.
    memo.CommentLocked = IsCommentLocked(m_runList);
    // Stays last on the page: its height can change with its width, and Resize moves no table up
    // or down.
    auto* comment = new TCommTable(box, list, LeftMargin, y, memo);
    comment->resize(FullWidth(), comment->height());
    AddTable(comment);
}

// A bit sum: 0 for neither table, 1 for shaking alone, 2 for pause alone, 3 for both side by side.
int TProtocolViewController::GetPairLayout() const
{
    return (ShakingTable ? 1 : 0) + (PauseTable ? 2 : 0);
}

// Sets left and width and keeps top and height, so it serves both the build and later size
// changes. A table alone in the row takes the full width.
void TProtocolViewController::ArrangePair()
{
    auto place
        = [](TParamTable* table, int left, int width) { table->setGeometry(left, table->y(), width, table->height()); };
    switch (GetPairLayout()) {
    case 1:
        place(ShakingTable, LeftMargin, FullWidth());
        break;
    case 2:
        place(PauseTable, LeftMargin, FullWidth());
        break;
    case 3:
        place(ShakingTable, LeftMargin, LeftHalfWidth());
        place(PauseTable, RightHalfLeft(), HalfWidth());
        break;
    default:
        break;
    }
}

// Adjusts widths without building anything anew. The shaking and pause tables are left to
// ArrangePair, as their width depends on whether the other one exists.
void TProtocolViewController::Resize()
{
    if (m_tables.empty())
        return;
    // The tables follow the box's width as their anchors would.
    for (TParamTable* table : m_tables)
        if (table != ShakingTable && table != PauseTable)
            table->resize(FullWidth(), table->height());
    ArrangePair();
    // Runs last because the comment table may have changed its height while being resized.
    FitContent();
}

// With a handler set, Resize runs only if that handler calls it; an empty function brings the
// direct call back. The cast relies on the constructor being the place where the filter is
// created. Without a filter the call does nothing.
void TViewController::SetOnBoxResized(std::function<void()> handler)
{
    if (auto* filter = static_cast<TParamPageResizeFilter*>(m_resizeFilter.data()))
        filter->OnResized = std::move(handler);
}

void TProtocolViewController::SetOnCommentChanged(std::function<void(const QString&)> handler)
{
    m_onCommentChanged = std::move(handler);
}

// Stores the edited text in the display copy and passes it to the handler, which has to carry it
// to the run. Texts that differ in outer blanks alone count as unchanged: "abc " against a stored
// "abc" stops here. A real change is stored with its blanks.
void TProtocolViewController::CommentEdited(TParameterMemo* sender)
{
    TParameter* comment = m_display ? m_display->GetParameter(SP_Comment) : nullptr;
    if (!comment || !sender)
        return;
    QString stored;
    comment->GetValueText(stored, 0);
    const QString text = sender->GetMemoText();
    if (stored.trimmed() == text.trimmed())
        return;
    // Stored before the handler is called, so a repeated event with the same text ends at the
    // comparison above.
    comment->SetValueText(text, 0);
    if (m_onCommentChanged)
        m_onCommentChanged(text);
}

// Works once per request: the next focus event clears ScrollToTopPending, even when it reports a
// loss of focus and nothing is scrolled.
void TProtocolViewController::MemoFocusChanged(TParameterMemo* sender, bool focused)
{
    if (!ScrollToTopPending)
        return;
    ScrollToTopPending = false;
    if (!focused || !sender || !sender->Memo() || !sender->Memo()->hasFocus() || !m_box)
        return;
    m_box->verticalScrollBar()->setValue(0);
    // A focus moved by Tab scrolls the memo into view after its focus event: the top is set again after that.
    QTimer::singleShot(0, m_box.data(), [box = m_box] {
        // The controller is not captured, so it may be gone when the timer fires; the box is the
        // timer's context and is tested as well.
        if (box)
            box->verticalScrollBar()->setValue(0);
    });
}

// Writes one sheet with the tables in page order, leaving out empty ones such as a comment of
// blanks. A table with both a grid and a list gets its title above each of the two blocks.
void TProtocolViewController::ExportToExcel(const THeaderInfo& header)
{
    if (m_tables.empty())
        return;
    std::unique_ptr<IParamViewExportSink> sink = CreateParamExportSink(TParamExportKind::Protocol, header);
    if (!sink->AddSheet(QStringLiteral("Protocol Information")))
        return;
    sink->WriteHeaderBlock();
    for (TParamTable* table : m_tables) {
        if (table->IsEmpty())
            continue;
        std::unique_ptr<TParamListInfo> block;
        if (table->Grid && GridToParamInfo(table->Grid.get(), block)) {
            sink->WriteTitle(*block, table->title());
            sink->WriteParamTable(*block);
        }
        // The variable is used again for the list, so the grid's block is cleared first.
        block.reset();
        if (!table->List || !ListToParamInfo(*table->List, block))
            continue;
        sink->WriteTitle(*block, table->title());
        if (auto* general = dynamic_cast<TGeneralSettingTable*>(table)) {
            // Pointers to the members, because a unique_ptr cannot be copied into the list. A
            // label is null when its text was empty at layout.
            for (const std::unique_ptr<TSingleLabel>* label : {&general->PositionLabel, &general->NormLabel})
                if (*label && !(*label)->IsEmpty())
                    sink->WriteLine(*block, (*label)->GetText());
        }
        // The mode texts are not part of the list, so they go out as lines between the title and
        // the parameters.
        if (auto* shaking = dynamic_cast<TShakingTable*>(table))
            for (const QString& text : shaking->ShakeModeTexts())
                sink->WriteLine(*block, text);
        sink->WriteParamList(*block);
        if (auto* kinetic = dynamic_cast<TKineticTable*>(table); kinetic && kinetic->WellScanList) {
            std::unique_ptr<TParamListInfo> scan;
            if (!ListToParamInfo(*kinetic->WellScanList, scan))
                continue;
            scan->Captions = {QString(), QString()};
            sink->WriteParamList(*scan);
        }
        if (auto* corvin = dynamic_cast<TCorvinInjectionTable*>(table); corvin && corvin->ExtraList) {
            std::unique_ptr<TParamListInfo> extra;
            if (ListToParamInfo(*corvin->ExtraList, extra)) {
                extra->Captions = {QString(), QString(), QString(), QString(), QString()};
                sink->WriteParamTable(*extra);
            }
        }
    }
}

// Both pointers refer to tables owned by m_tables and would dangle after the base call;
// GetPairLayout takes null to mean absent.
void TProtocolViewController::FreeTables()
{
    ShakingTable = nullptr;
    PauseTable = nullptr;
    TViewController::FreeTables();
}

// ---- TTechParamViewController

TTechParamViewController::TTechParamViewController(std::shared_ptr<TParamDisplayCopy> copies)
    : TViewController(QStringLiteral("HiddenParametersViewScrollBox"), std::move(copies))
{ }

// The page holds one table or none. When it is empty the method returns early and the content
// keeps the palette it had.
void TTechParamViewController::BuildTables()
{
    TParamTable* table = new TTechOpticTable(Content(), *m_display, LeftMargin, 10);
    if (table->IsEmpty()) {
        Drop(table);
        return;
    }
    table->resize(FullWidth(), table->height());
    AddTable(table);
    // The page around the table takes its colour.
    Content()->setAutoFillBackground(true);
    Content()->setPalette(table->palette());
}

void TTechParamViewController::ExportToExcel(const THeaderInfo& header)
{
    // BuildTables adds at most one table, so the first entry is enough; without it nothing is
    // exported.
    auto* table = m_tables.empty() ? nullptr : dynamic_cast<TTechOpticTable*>(m_tables.front());
    if (!table)
        return;
    std::unique_ptr<IParamViewExportSink> sink = CreateParamExportSink(TParamExportKind::Technical, header);
    if (!sink->AddSheet(QStringLiteral("Hidden Parameters")))
        return;
    sink->WriteHeaderBlock();
    std::unique_ptr<TParamListInfo> block;
    if (table->Grid && GridToParamInfo(table->Grid.get(), block))
        sink->WriteParamTable(*block);
    block.reset();
    if (!table->List || !ListToParamInfo(*table->List, block))
        return;
    sink->WriteParamList(*block);
}

// ---- TUserParamViewController

TUserParamViewController::TUserParamViewController(std::shared_ptr<TParamDisplayCopy> copies)
    : TViewController(QStringLiteral("UserParameterScrollBox"), std::move(copies))
{ }

// The audit table starts at the first table's top of 10 plus its height plus a gap of 10: a height
// of 140 puts it at 160. That position matters already in its constructor, where the table works
// out how much height is left below it.
void TUserParamViewController::BuildTables()
{
    TParameterList& list = *m_display;
    auto* user = new TUserSettingTable(Content(), list, LeftMargin, 10);
    user->resize(FullWidth(), user->height());
    AddTable(user);
    auto* audit
        = new TAuditSignTable(Content(), list, LeftMargin, user->height() + 20, ProgramState().NoUserParameters);
    audit->resize(FullWidth(), audit->height());
    AddTable(audit);
}

// Widths come first, then the audit table is laid out for the new viewport height, and FitContent
// follows because that may change the table's height.
void TUserParamViewController::Resize()
{
    for (TParamTable* table : m_tables)
        table->resize(FullWidth(), table->height());
    for (TParamTable* table : m_tables)
        if (auto* audit = dynamic_cast<TAuditSignTable*>(table)) {
            audit->Relayout();
            break;
        }
    FitContent();
}

std::unique_ptr<IPlateViewController> TProtocolViewsFactory::CreatePlateViewController(const QString& name)
{
    return std::make_unique<TPlateViewController>(name);
}

std::unique_ptr<ITableViewController> TProtocolViewsFactory::CreateTableViewController()
{
    return std::make_unique<TTableViewController>();
}

std::unique_ptr<IColorSettingsDialog> TProtocolViewsFactory::CreateColorSettingsDialog(
    const std::vector<int32_t>& helpContexts)
{
    return std::make_unique<TColorGradientDialog>(helpContexts);
}

// The grid panel is made for a TPlateViewController; other implementations of the interface get
// the headless page.
QWidget* TProtocolViewPages::CreatePlatePage(IPlateViewController& controller, QWidget* parent)
{
    if (!dynamic_cast<TPlateViewController*>(&controller))
        return m_headless.CreatePlatePage(controller, parent);
    return new TPlateGridPanel(controller, parent);
}

QWidget* TProtocolViewPages::CreateTablePage(ITableViewController& controller, QWidget* parent)
{
    return m_headless.CreateTablePage(controller, parent);
}

std::unique_ptr<IWellStatDialog> TProtocolViewsFactory::CreateWellStatDialog()
{
    return std::make_unique<TWellStatDialog>();
}

std::unique_ptr<IAddWavelengthDialog> TProtocolViewsFactory::CreateAddWavelengthDialog()
{
    return std::make_unique<TAddWLDialog>();
}

void TProtocolViewsFactory::ShowWellDetails(const TWell* well, TRows* rows, const TPlate* plate,
    IPlateDataSource* dataSource, int32_t cycleCount, int32_t cycle)
{
    ShowWellDetailsWindow(well, rows, plate, dataSource, cycleCount, cycle);
}

void TProtocolViewsFactory::CloseWellDetails()
{
    CloseWellDetailsWindow();
}

// The three parameter controllers receive the same m_copies, so for one run they work on one
// display copy, and a comment stored by this page is in the list the others read.
std::unique_ptr<IParamViewController> TProtocolViewsFactory::CreateProtocolViewController()
{
    return std::make_unique<TProtocolViewController>(m_copies);
}

std::unique_ptr<IParamViewController> TProtocolViewsFactory::CreateTechParamViewController()
{
    return std::make_unique<TTechParamViewController>(m_copies);
}

std::unique_ptr<IParamViewController> TProtocolViewsFactory::CreateUserParamViewController()
{
    return std::make_unique<TUserParamViewController>(m_copies);
}

// Controllers that are not a TViewController, or whose box is already gone, get the headless page.
QWidget* TProtocolViewPages::CreateParamPage(IParamViewController& controller, const QString& title, QWidget* parent)
{
    auto* view = dynamic_cast<TViewController*>(&controller);
    if (!view || !view->Box())
        return m_headless.CreateParamPage(controller, title, parent);
    auto* page = new QWidget(parent);
    // The object name is the title without spaces plus a suffix: "User Data" becomes
    // "UserDataPage".
    QString name = title;
    name.remove(QLatin1Char(' '));
    page->setObjectName(name + QStringLiteral("Page"));
    page->setAccessibleName(title);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the page the box's parent, so the page frees it from now on and the
    // controller's destructor leaves it alone.
    layout->addWidget(view->Box());
    return page;
}

} // namespace kivo
