/*
 * Builds the ribbon out of the layout's tables: a top row with application menu, quick-access bar,
 * tabs and help button, above a scrolling stack of pages. The constructor does the building,
 * turning tabs into pages, groups into frames and items into buttons or special slots. Each
 * command button wraps an action from the command registry, so clicks, enabled state and
 * visibility travel through that action and the ribbon keeps little state of its own. Buttons are
 * also filed by command id, which is how later calls find them. What the user changes here, such
 * as scheme, quick access or a recent run, leaves as signals.
 */
#include "app/widgets/ribbon/RibbonBar.h"

#include "app/mainwindow/commands/TemplateButtons.h"
#include "app/mainwindow/commands/TemplateCommands.h"
#include "app/widgets/ribbon/CommandIcons.h"
#include "app/widgets/ribbon/CommandRegistry.h"
#include "app/widgets/ribbon/RibbonKeyTips.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kivo {

namespace {

// Device-independent sizes.
constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
// A group's small buttons stack this many high before a new column starts beside them.
constexpr int kSmallRows = 3;

QString Plain(const QString& caption)
{
    return PlainCaption(caption);
}

} // namespace

// The action must not be null, but def may be: the caption and hint then stay empty and Follow
// falls back to the action's own text. The default action has to be set before Follow runs,
// because Follow reads everything from it.
TRibbonButton::TRibbonButton(QAction* action, const TCommandDef* def, TRibbonButtonSize size, QWidget* parent)
    : QToolButton(parent)
    , m_designed(def ? def->Caption : QString())
    , m_ribbonCaption(def ? def->RibbonCaption : QString())
    , m_hint(def ? def->Hint : QString())
    , m_size(size)
{
    setObjectName(QStringLiteral("rb_") + action->objectName());
    setDefaultAction(action);
    setAutoRaise(true);
    const int icon = size == TRibbonButtonSize::Large ? kLargeIcon : kSmallIcon;
    setIconSize(QSize(icon, icon));
    // Never narrower than the caption: a page wider than the window scrolls instead of clipping text.
    setSizePolicy(QSizePolicy::Minimum, size == TRibbonButtonSize::Large ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    // Looked at once, during construction. BuildSlot replaces the mode afterwards for template
    // buttons, which need a click area as well as an arrow.
    if (action->menu())
        setPopupMode(QToolButton::InstantPopup);
    // The action's change event resets the text first; the ribbon's caption is put back after it.
    connect(action, &QAction::changed, this, &TRibbonButton::Follow);
    // setDefaultAction has just copied the action's text, so the ribbon's own caption must be put
    // in before the first change signal arrives.
    Follow();
}

// Only large buttons react to this, since Follow gives small ones their text beside the icon
// whatever the flag says.
void TRibbonButton::SetCaptionShown(bool shown)
{
    m_captionShown = shown;
    Follow();
}

// Recomputes the button's whole appearance from the action, so it can run after any change and in
// any order. The short ribbon caption counts only while the action still has its designed text.
// Once a command is renamed at run time, the new text is shown without its accelerator marks,
// because the ribbon caption would no longer fit it.
void TRibbonButton::Follow()
{
    QAction* action = defaultAction();
    const QString text
        = action->text() == m_designed && !m_ribbonCaption.isEmpty() ? m_ribbonCaption : Plain(action->text());
    // This sets the text of the button alone; the action and the menus showing it keep theirs.
    setText(text);
    // A tool button does not follow its action's visibility by itself.
    setVisible(action->isVisible());
    // The name is set explicitly so that a button reduced to its icon can still be announced.
    setAccessibleName(text);
    const QString greyedBecause = action->isEnabled() ? QString() : action->property(DisabledHintProperty).toString();
    // First match wins: the reason a disabled action is greyed, then the command's hint, then the
    // caption. An enabled action, or a disabled one without a stored reason, goes straight to the
    // hint.
    setToolTip(!greyedBecause.isEmpty() ? greyedBecause : m_hint.isEmpty() ? text : m_hint);
    if (m_size == TRibbonButtonSize::Small)
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    else
        setToolButtonStyle(m_captionShown && !text.isEmpty() ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

// The order of the steps matters. The quick-access menu must be in its bar before SetQuickAccess
// inserts in front of it, and the pages must exist before SetColorScheme, which also updates the
// scheme box built inside one of them. The key tips come last and receive a finished bar.
TRibbonBar::TRibbonBar(const TCommandLayout& layout, TCommandRegistry& registry, QWidget* parent)
    : QWidget(parent)
    , m_layout(layout)
    , m_registry(registry)
{
    setObjectName(QStringLiteral("RibbonBar"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    m_appButton = new QToolButton(this);
    m_appButton->setObjectName(QStringLiteral("ApplicationButton"));
    m_appButton->setText(QStringLiteral("KIVO"));
    m_appButton->setAccessibleName(QStringLiteral("KIVO"));
    m_appButton->setPopupMode(QToolButton::InstantPopup);
    m_appMenu = new QMenu(m_appButton);
    m_appMenu->setObjectName(QStringLiteral("ApplicationMenu"));
    // Ids the registry does not know are skipped, here and throughout the bar, so a layout may
    // name commands that are not registered.
    for (const QString& id : layout.ApplicationMenu) {
        if (id == QLatin1String(MenuSeparator))
            m_appMenu->addSeparator();
        else if (QAction* action = registry.Action(id))
            m_appMenu->addAction(action);
    }
    // This section has to stay the last fixed entry, because SetRecentRuns appends its actions at
    // the end of the menu.
    m_recentSection = m_appMenu->addSection(QStringLiteral("last opened test runs"));
    m_recentSection->setObjectName(QStringLiteral("RecentRunsSection"));
    m_appButton->setMenu(m_appMenu);
    top->addWidget(m_appButton);

    m_quickAccess = new QToolBar(this);
    m_quickAccess->setObjectName(QStringLiteral("QuickAccessBar"));
    m_quickAccess->setIconSize(QSize(kSmallIcon, kSmallIcon));
    m_quickAccess->setToolButtonStyle(Qt::ToolButtonIconOnly);
    top->addWidget(m_quickAccess);
    BuildQuickAccessMenu();

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("RibbonTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    // Lets eventFilter see double clicks on the tabs, which fold the pages away and bring them
    // back.
    m_tabs->installEventFilter(this);
    top->addWidget(m_tabs);
    top->addStretch(1);
    if (QAction* help = registry.Action(layout.HelpButton)) {
        m_helpButton = new QToolButton(this);
        m_helpButton->setObjectName(QStringLiteral("RibbonHelpButton"));
        m_helpButton->setDefaultAction(help);
        m_helpButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The action's changes reset the text; the button keeps its question mark.
        auto mark = [button = m_helpButton] { button->setText(QStringLiteral("?")); };
        connect(help, &QAction::changed, m_helpButton, mark);
        mark();
        m_helpButton->setAutoRaise(true);
        // A question mark says little to a screen reader, so the command's real caption is used as
        // the name.
        m_helpButton->setAccessibleName(Plain(help->text()));
        top->addWidget(m_helpButton);
    }
    column->addLayout(top);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("RibbonScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pages = new QStackedWidget(m_scroll);
    m_pages->setObjectName(QStringLiteral("RibbonPages"));
    // Page and tab are added in the same pass, so tab index and page index are always equal; the
    // currentChanged handler relies on that.
    for (const TRibbonTab& tab : layout.Tabs) {
        auto* page = new QWidget(m_pages);
        page->setObjectName(tab.Name);
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(2);
        for (const TRibbonGroup& group : tab.Groups)
            row->addWidget(BuildGroup(group, page));
        row->addStretch(1);
        m_pages->addWidget(page);
        const int index = m_tabs->addTab(tab.Caption);
        // The key tips read the designed letter from here.
        if (!tab.KeyTip.isNull())
            m_tabs->setTabData(index, QString(tab.KeyTip));
    }
    // Only the shown page counts for the width, so a wide hidden page does not make the others scroll.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // A stacked widget takes the largest size hint of its pages, but counts an ignored
        // dimension as zero. Setting the hidden pages to Ignored leaves the current page alone to
        // decide when the scroll bar appears.
        for (int i = 0; i < m_pages->count(); ++i)
            m_pages->widget(i)->setSizePolicy(i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        m_pages->setCurrentIndex(index);
        m_pages->adjustSize();
    });
    m_scroll->setWidget(m_pages);
    // As high as the tallest page and a scroll bar, so nothing is cut when the window is narrow.
    int height = 0;
    // Each page's own size hint is read, which its size policy does not alter. With pages of 90
    // and 110 and a scroll bar of 15, the area becomes 125 high.
    for (int i = 0; i < m_pages->count(); ++i)
        height = std::max(height, m_pages->widget(i)->sizeHint().height());
    m_scroll->setFixedHeight(height + m_scroll->horizontalScrollBar()->sizeHint().height());
    column->addWidget(m_scroll);
    // Adding the first tab already made it current, before the handler above was connected.
    // Emitting the signal by hand applies the size policies to the initial page.
    emit m_tabs->currentChanged(m_tabs->currentIndex());
    SetQuickAccess(layout.QuickAccess);
    SetColorScheme(QString());
    m_keyTips = new TRibbonKeyTips(*this);
}

QWidget* TRibbonBar::Page(int index) const
{
    return m_pages->widget(index);
}

QList<QWidget*> TRibbonBar::Groups(const QString& name) const
{
    return m_groups.values(name);
}

// Gathers the buttons on the pages and, if the command is on it, the one in the quick-access bar.
// For an action that is not in that bar, widgetForAction gives null and nothing is added.
QList<QToolButton*> TRibbonBar::ButtonsFor(const QString& id) const
{
    QList<QToolButton*> buttons;
    for (TRibbonButton* button : m_buttons.values(id))
        buttons << button;
    if (QAction* action = m_registry.Action(id))
        if (auto* quick = qobject_cast<QToolButton*>(m_quickAccess->widgetForAction(action)))
            buttons << quick;
    return buttons;
}

// Returns null for an unregistered id, so callers must check before adding to a layout. Every
// button made here is filed under its id, and ButtonsFor and SetCaptionsShown find only buttons
// filed this way.
TRibbonButton* TRibbonBar::AddButton(const QString& id, TRibbonButtonSize size, QWidget* parent)
{
    QAction* action = m_registry.Action(id);
    if (!action)
        return nullptr;
    auto* button = new TRibbonButton(action, m_layout.Command(id), size, parent);
    m_buttons.insert(id, button);
    return button;
}

// Lays the items out from left to right: slots and large buttons take a place of their own, small
// ones fill columns. One large, four small and one large item give a large button, a column of
// three, a column of one and a large button.
QWidget* TRibbonBar::BuildGroup(const TRibbonGroup& group, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(group.Name);
    // The style sheet selects on this property. Selecting on QFrame alone would also draw the
    // border around labels, which are frames too.
    frame->setProperty("ribbonGroup", true);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(3, 2, 3, 1);
    column->setSpacing(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    QVBoxLayout* smallColumn = nullptr;
    int inColumn = 0;
    // Ends the open column, if there is one; the stretch keeps a short column's buttons at the
    // top. Calling it with no column open changes nothing, so each branch can call it first.
    auto closeColumn = [&] {
        if (smallColumn)
            smallColumn->addStretch(1);
        smallColumn = nullptr;
        inColumn = 0;
    };
    for (const TRibbonItem& item : group.Items) {
        if (!item.Slot.isEmpty()) {
            closeColumn();
            row->addWidget(BuildSlot(item.Slot, frame));
            continue;
        }
        if (item.Size == TRibbonButtonSize::Large) {
            closeColumn();
            if (TRibbonButton* button = AddButton(item.Id, item.Size, frame))
                row->addWidget(button);
            continue;
        }
        // A fourth small button finds inColumn at 3 and opens the next column. A slot or large
        // button in between has also closed the column, so small buttons after it start a new one
        // and the designed order is kept.
        if (!smallColumn || inColumn == kSmallRows) {
            closeColumn();
            smallColumn = new QVBoxLayout;
            smallColumn->setSpacing(0);
            row->addLayout(smallColumn);
        }
        // Only buttons really created are counted, so an unregistered command leaves no gap in the
        // column.
        if (TRibbonButton* button = AddButton(item.Id, item.Size, frame)) {
            smallColumn->addWidget(button);
            ++inColumn;
        }
    }
    closeColumn();
    // The button row takes all spare height, which keeps the captions of neighbouring groups at
    // the bottom.
    column->addLayout(row, 1);
    auto* caption = new QLabel(group.Caption, frame);
    caption->setObjectName(QStringLiteral("RibbonGroupCaption"));
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    m_groups.insert(group.Name, frame);
    return frame;
}

// Builds the parts of a group that are more than one command button. The box carries the slot's
// name as its object name, and a slot name that matches none of the cases comes back as an empty
// box.
QWidget* TRibbonBar::BuildSlot(const QString& slot, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(slot);
    if (slot == QLatin1String(TemplateButtonsSlot)) {
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        // One button per template-button row; a row's visibility decides whether its button shows.
        for (int i = 0; i < TTemplateButtons::MaxButtons; ++i) {
            if (TRibbonButton* button = AddButton(TemplateButtonId(i), TRibbonButtonSize::Large, box)) {
                // A click runs the button's template; the arrow opens its drop-down.
                button->setPopupMode(QToolButton::MenuButtonPopup);
                row->addWidget(button);
            }
        }
        // Remembered so that TemplateButtons can collect the buttons from every such slot.
        m_templateSlots << box;
        return box;
    }
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(2, 0, 2, 0);
    grid->setSpacing(2);
    if (slot == QLatin1String(ColorSchemeSlot)) {
        auto* label = new QLabel(QStringLiteral("Color scheme"), box);
        m_schemeBox = new QComboBox(box);
        m_schemeBox->setObjectName(QStringLiteral("CBColorScheme"));
        m_schemeBox->addItems(RibbonColorSchemes());
        m_schemeBox->setAccessibleName(label->text());
        label->setBuddy(m_schemeBox);
        grid->addWidget(label, 0, 0);
        grid->addWidget(m_schemeBox, 1, 0);
        grid->setRowStretch(2, 1);
        // The activated signal comes only from a user's choice, so SetColorScheme can set the box
        // from code without coming back here. The signal passes on m_scheme, the normalised name,
        // and not the raw item text.
        connect(m_schemeBox, &QComboBox::activated, this, [this](int index) {
            SetColorScheme(m_schemeBox->itemText(index));
            emit ColorSchemeChosen(m_scheme);
        });
    } else if (slot == QLatin1String(DecimalSeparatorSlot)) {
        auto* label = new QLabel(QStringLiteral("Decimal Separator"), box);
        m_decSepBox = new QComboBox(box);
        m_decSepBox->setObjectName(QStringLiteral("CBDecSep"));
        m_decSepBox->addItems({QStringLiteral(","), QStringLiteral(".")});
        m_decSepBox->setAccessibleName(label->text());
        label->setBuddy(m_decSepBox);
        grid->addWidget(label, 0, 0);
        grid->addWidget(m_decSepBox, 1, 0);
        grid->setRowStretch(2, 1);
    } else if (slot == QLatin1String(AxisSlot)) {
        m_axis = box;
        // Fills one grid row for an axis: the chooser in column 0, four toggle buttons in 1 to 4,
        // then label and edit for the minimum in 5 and 6 and for the maximum in 7 and 8. Object
        // names are prefix plus part, such as BYAxisLog or BXAxisMin, so both rows can be searched
        // by the same scheme.
        auto axisRow = [&](int row, const QString& prefix, QWidget* chooser) {
            grid->addWidget(chooser, row, 0);
            int column = 1;
            for (const auto& [name, text] : {std::pair {QStringLiteral("Lin"), QStringLiteral("Lin")},
                     {QStringLiteral("Log"), QStringLiteral("Log")},
                     {QStringLiteral("AutoScale"), QStringLiteral("Auto Scale")},
                     {QStringLiteral("StartZero"), QStringLiteral("Start with 0")}}) {
                auto* button = new QToolButton(box);
                button->setObjectName(prefix + name);
                button->setText(text);
                button->setCheckable(true);
                button->setAutoRaise(true);
                grid->addWidget(button, row, column++);
            }
            for (const auto& [name, text] : {std::pair {QStringLiteral("Min"), QStringLiteral("Min:")},
                     {QStringLiteral("Max"), QStringLiteral("Max:")}}) {
                auto* label = new QLabel(text, box);
                auto* edit = new QLineEdit(box);
                edit->setObjectName(prefix + name);
                // Takes the axis letter from the prefix and drops the colon from the label: BYAxis
                // and "Min:" give "Y Min".
                edit->setAccessibleName(prefix.mid(1, 1) + QLatin1Char(' ') + text.chopped(1));
                // Measured in the edit's own font, so a signed number with four digits and three
                // decimals fits, plus a few pixels for the frame.
                edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0000.000")) + 8);
                label->setBuddy(edit);
                grid->addWidget(label, row, column++);
                grid->addWidget(edit, row, column++);
            }
        };
        // The chooser gets a single grid cell, so label and box are wrapped in one widget. The X
        // row needs only a label there, which keeps the columns of both rows aligned.
        auto* yChooser = new QWidget(box);
        auto* yRow = new QHBoxLayout(yChooser);
        yRow->setContentsMargins(0, 0, 0, 0);
        auto* yLabel = new QLabel(QStringLiteral("Y Axis:"), yChooser);
        auto* yAxis = new QComboBox(yChooser);
        yAxis->setObjectName(QStringLiteral("CBYAxisSelect"));
        yAxis->setAccessibleName(QStringLiteral("Y Axis"));
        yAxis->setMinimumContentsLength(10);
        yLabel->setBuddy(yAxis);
        yRow->addWidget(yLabel);
        yRow->addWidget(yAxis);
        axisRow(0, QStringLiteral("BYAxis"), yChooser);
        auto* xLabel = new QLabel(QStringLiteral("X Axis"), box);
        xLabel->setObjectName(QStringLiteral("LXAxis"));
        axisRow(1, QStringLiteral("BXAxis"), xLabel);
        grid->setRowStretch(2, 1);
    }
    return box;
}

void TRibbonBar::BuildQuickAccessMenu()
{
    auto* customise = new QToolButton(this);
    customise->setObjectName(QStringLiteral("QuickAccessCustomize"));
    customise->setText(QStringLiteral("Customize Quick Access Toolbar"));
    customise->setAccessibleName(customise->text());
    customise->setToolTip(customise->text());
    customise->setArrowType(Qt::DownArrow);
    customise->setToolButtonStyle(Qt::ToolButtonIconOnly);
    customise->setPopupMode(QToolButton::InstantPopup);
    customise->setAutoRaise(true);
    m_quickAccessMenu = new QMenu(customise);
    m_quickAccessMenu->setObjectName(QStringLiteral("QuickAccessMenu"));
    customise->setMenu(m_quickAccessMenu);
    // Ticks follow the bar when the menu opens, so they never go stale.
    connect(m_quickAccessMenu, &QMenu::aboutToShow, this, [this] {
        // The ticks are actions owned by this menu, so clear deletes them. They are separate from
        // the commands, and ticking one changes the bar without running the command.
        m_quickAccessMenu->clear();
        for (const QString& id : m_layout.QuickAccessChoices) {
            QAction* command = m_registry.Action(id);
            if (!command)
                continue;
            QAction* tick = m_quickAccessMenu->addAction(Plain(command->text()));
            tick->setCheckable(true);
            // Set before toggled is connected; otherwise filling the menu would already count as a
            // user's change.
            tick->setChecked(m_quickIds.contains(id));
            connect(tick, &QAction::toggled, this, [this, id](bool on) {
                // A copy is needed because SetQuickAccess empties m_quickIds before it reads its
                // argument. With A and B on the bar, ticking C gives A, B, C, and unticking A then
                // gives B, C.
                QStringList ids = m_quickIds;
                if (on && !ids.contains(id))
                    ids << id;
                else if (!on)
                    ids.removeAll(id);
                SetQuickAccess(ids);
                emit QuickAccessChanged();
            });
        }
    });
    // The name goes to the action that addWidget returns, not to the button, which has its own.
    // SetQuickAccess treats this action as the end of the bar.
    m_quickAccess->addWidget(customise)->setObjectName(QStringLiteral("QuickAccessCustomizeItem"));
}

// Replaces the commands on the bar, keeping the given order. Ids that are not among the layout's
// choices, not registered or repeated are dropped: with choices A, B and C, the list C, X, C, A
// gives C, A. It emits nothing; the customise menu sends QuickAccessChanged itself, so restoring a
// layout does not look like an edit.
void TRibbonBar::SetQuickAccess(const QStringList& ids)
{
    for (const QString& id : m_quickIds)
        if (QAction* action = m_registry.Action(id))
            m_quickAccess->removeAction(action);
    m_quickIds.clear();
    // Read after the old commands are gone. The customise button is the last action, and inserting
    // before it keeps it at the right end.
    QAction* customise = m_quickAccess->actions().isEmpty() ? nullptr : m_quickAccess->actions().back();
    for (const QString& id : ids) {
        QAction* action = m_layout.QuickAccessChoices.contains(id) ? m_registry.Action(id) : nullptr;
        if (!action || m_quickIds.contains(id))
            continue;
        m_quickAccess->insertAction(customise, action);
        m_quickIds << id;
    }
}

// Hides only the page area. The tabs stay visible, so a double click can bring the pages back.
void TRibbonBar::SetShowTabGroups(bool show)
{
    m_showTabGroups = show;
    m_scroll->setVisible(show);
}

bool TRibbonBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tabs && event->type() == QEvent::MouseButtonDblClick)
        SetShowTabGroups(!m_showTabGroups);
    // The double click is passed on and not swallowed, so the tab bar still handles it as usual.
    return QWidget::eventFilter(watched, event);
}

// Stores the normalised name, restyles the bar and brings the box into line. It emits no signal,
// so a caller applying a stored option gets no echo. A layout without the colour-scheme slot has
// no box, hence the check.
void TRibbonBar::SetColorScheme(const QString& scheme)
{
    m_scheme = NormalizedColorScheme(scheme);
    setStyleSheet(RibbonStyleSheet(m_scheme));
    if (m_schemeBox)
        m_schemeBox->setCurrentText(m_scheme);
}

void TRibbonBar::SetRecentRuns(const QStringList& entries)
{
    // The old entries belong to this list alone, so they are deleted as well as removed. The
    // section heading above them stays.
    for (QAction* action : m_recentActions) {
        m_appMenu->removeAction(action);
        delete action;
    }
    m_recentActions.clear();
    // A first entry named "A&B" becomes "&1 A&&B" and shows as "1 A&B". The name goes in with the
    // last arg call, so a percent sign followed by a digit in it is not taken for a placeholder.
    for (int i = 0; i < entries.size(); ++i) {
        // "&&" keeps a name's own "&" from becoming an accelerator; the number gives one.
        const QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(
            QString(entries[i]).replace(QLatin1Char('&'), QStringLiteral("&&")));
        auto* action = new QAction(text, m_appMenu);
        action->setObjectName(QStringLiteral("RecentRun%1").arg(i));
        // The handler keeps the untouched entry, because the menu text has been numbered and
        // escaped and would not match it.
        const QString entry = entries[i];
        connect(action, &QAction::triggered, this, [this, entry] { emit RecentRunChosen(entry); });
        m_appMenu->addAction(action);
        m_recentActions << action;
    }
}

// Buttons come in the order of the template rows and include those hidden at the moment. Only
// direct children of the slot are taken.
QList<QToolButton*> TRibbonBar::TemplateButtons() const
{
    QList<QToolButton*> buttons;
    for (QWidget* slot : m_templateSlots)
        buttons << slot->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    return buttons;
}

// Small buttons with these ids are passed over, as their text is their main label. Ids without a
// button on the pages have no effect.
void TRibbonBar::SetCaptionsShown(const QStringList& ids, bool shown)
{
    for (const QString& id : ids)
        for (TRibbonButton* button : m_buttons.values(id))
            if (button->Size() == TRibbonButtonSize::Large)
                button->SetCaptionShown(shown);
}

QString RibbonStyleSheet(const QString& scheme)
{
    struct TColours {
        const char* Back;
        const char* Group;
        const char* Border;
        const char* Text;
        const char* Caption;
        const char* Hover;
    };
    // Normalising here lets callers pass any name. Whatever does not come out as Silver or Black
    // gets the last, blue set.
    const QString name = NormalizedColorScheme(scheme);
    const TColours c = name == QLatin1String("Silver")
        ? TColours {"#e8eaee", "#f4f5f7", "#b9bec6", "#1e1e1e", "#4a4f57", "#d6dbe3"}
        : name == QLatin1String("Black") ? TColours {"#3b3b3b", "#4a4a4a", "#232323", "#f0f0f0", "#c8c8c8", "#5e5e5e"}
                                         : TColours {"#dbe7f6", "#eef4fc", "#9ab5d8", "#15283f", "#3b5b86", "#c5d9f1"};
    // The places %1 to %6 take the colours in the order of the struct's fields. A selected tab
    // uses the group's background and border and has no bottom line, so it looks joined to the
    // page below. For Silver, the bar is #e8eaee and both groups and selected tab are #f4f5f7.
    return QStringLiteral("#RibbonBar, #RibbonScroll, #RibbonPages, #RibbonPages > QWidget { background: %1; }"
                          "#RibbonBar QFrame[ribbonGroup=\"true\"] { background: %2; border: 1px solid %3;"
                          " border-radius: 3px; }"
                          "#RibbonBar QLabel, #RibbonBar QToolButton, #RibbonBar QTabBar::tab { color: %4; }"
                          "#RibbonBar #RibbonGroupCaption { color: %5; }"
                          "#RibbonBar QToolButton:hover { background: %6; }"
                          "#RibbonBar QTabBar::tab { background: transparent; padding: 3px 10px; }"
                          "#RibbonBar QTabBar::tab:selected { background: %2; border: 1px solid %3;"
                          " border-bottom: none; }")
        .arg(QLatin1String(c.Back), QLatin1String(c.Group), QLatin1String(c.Border), QLatin1String(c.Text),
            QLatin1String(c.Caption), QLatin1String(c.Hover));
}

} // namespace kivo
