/*
 * Shows the plate of the current run in a window, with check boxes for the rows shown in each well
 * and buttons for zooming and editing the layout. The window reads the run once, in its
 * constructor, and afterwards compares that chain with the engine's current one before it allows
 * an edit. Clicks go to the view controller first, and the plate view and the buttons are then
 * brought in line with it. A small owner object opens and closes the window and remembers whether
 * editing is allowed, even while no window exists.
 */
#include "settings/widgets/MicroplateViewWindow.h"

#include "core/ProgramServices.h"
#include "core/users/UserManager.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/GuiRegistry.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "model/PlateLayout.h"
#include "settings/HeadlessSettings.h"
#include "settings/layouts/LayoutManager.h"
#include "settings/widgets/ChangeLayoutDialog.h"
#include "views/plate/PlateGridLayout.h"
#include "views/plate/PlateViewController.h"
#include "views/widgets/PlateGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace kivo {

namespace {

constexpr int HeaderHeight = 50;

// The check boxes' accelerators; volume boxes show their number.
QString boxText(const TLayoutRowBox& box)
{
    // The texts stand in the order of LayoutViewRowNames and are picked by the same index, so a
    // name added there needs its text here. Other captions get the accelerator in front: 3 becomes
    // &3.
    static const char* const texts[] = {"&Layout", "&Standard Concentrations", "&Dilutions", "Sa&mple IDs"};
    for (size_t i = 0; i < std::size(LayoutViewRowNames); ++i)
        if (box.Caption == QLatin1String(LayoutViewRowNames[i]))
            return QString::fromLatin1(texts[i]);
    return QLatin1Char('&') + box.Caption;
}

bool executeOnlyUser()
{
    // Without a user manager or a current user the answer is false.
    const IUserManager* users = GetUserManager();
    const TUser* user = users ? users->GetUser() : nullptr;
    return user && user->IsExecuteOnly();
}

} // namespace

TMicroplateViewWindow::TMicroplateViewWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("MicroplateViewForm"));
    setWindowTitle(QStringLiteral("Microplate Layout"));
    // Closing destroys the window, so the next opening builds a new one and reads the run again.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setProperty("HelpContext", LayoutViewHelpContext);
    m_provider = std::make_unique<TLayoutValueProvider>(m_controller.Rows());
    m_plate = std::make_unique<TPlateViewController>(QStringLiteral("MicroplateLayout"));

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("RowBoxes"));
    m_header->setFixedHeight(HeaderHeight);
    m_volumeGroup = new QGroupBox(QStringLiteral(" Volume Groups "), m_header);
    m_volumeGroup->setObjectName(QStringLiteral("GBVolume"));
    // The group stays hidden until BuildBoxes asks the controller whether it is needed.
    m_volumeGroup->hide();
    m_panel = new TPlateGridPanel(*m_plate, this);
    m_panel->setObjectName(QStringLiteral("Microplate"));
    auto button = [this](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setAutoDefault(false);
        return b;
    };
    m_zoomIn = button("BZoomIn", QStringLiteral("Zoom &In"), QStringLiteral("Zoom into the plate"));
    m_zoomOut = button("BZoomOut", QStringLiteral("Zoom &Out"), QStringLiteral("Zoom out of the plate"));
    m_wholePlate = button("BWholePlate", QStringLiteral("&Whole Plate"), QStringLiteral("Zoom to whole plate"));
    m_changeLayout
        = button("BChangeLayout", QStringLiteral("&Edit Layout"), QStringLiteral("Edit micro plate layout..."));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(m_header);
    layout->addWidget(m_panel, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_zoomIn);
    buttons->addWidget(m_zoomOut);
    buttons->addWidget(m_wholePlate);
    buttons->addStretch(1);
    buttons->addWidget(m_changeLayout);
    layout->addLayout(buttons);

    connect(m_zoomIn, &QPushButton::clicked, this, [this] {
        m_controller.BZoomInClick(*m_plate);
        ApplyZoomButtons();
    });
    connect(m_zoomOut, &QPushButton::clicked, this, [this] {
        m_controller.BZoomOutClick(*m_plate);
        ApplyZoomButtons();
    });
    connect(m_wholePlate, &QPushButton::clicked, this, [this] {
        m_controller.BWholePlateClick(*m_plate);
        ApplyZoomButtons();
    });
    connect(m_changeLayout, &QPushButton::clicked, this, [this] { ChangeLayoutClick(); });
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { ShowHelpTopic(LayoutViewHelpContext); });

    TProcessChain* chain = GetEngineProcessManager()->GetChain();
    const TLayoutViewRun run = LayoutViewRun(chain);
    if (run.Plate) {
        // The chain is kept to tell whether the window has a run and whether that run is still the
        // current one; it is not called through this pointer. Without a plate it stays null, which
        // keeps zooming and editing disabled.
        m_chain = chain;
        // A box is its caption plus 25 pixels, or what the style needs for it when that is more.
        m_controller.BuildRows(run, [this](const QString& text) {
            // The probe is a child of the window so that it measures with the window's font and
            // style. For a text of 60 and a hint of 90 it gives max(60, 90 - 25) = 65, and 65 + 25
            // is again the 90 the style needs.
            QCheckBox probe(text, this);
            return std::max(probe.fontMetrics().horizontalAdvance(text), probe.sizeHint().width() - 25);
        });
        BuildBoxes();
        m_plate->Attach(m_provider.get(), &m_controller.Rows());
        m_plate->SetColorSettings(TPlateColorSettings {});
        m_plate->SetPlate(run.Plate);
        m_plate->SetGridSize(run.Plate->ColumnCount(), run.Plate->RowCount(), true);
        const TQuadrantLines separators = QuadrantLines(run.Plate->ColumnCount(), run.Plate->RowCount());
        Grid()->SetQuadrantLines(separators.AfterColumns, separators.AfterRows);
        Grid()->SetPlateSize(run.Plate->ColumnCount(), run.Plate->RowCount());
        m_plate->SetPlate(run.Plate);
    }
    const QSize smallest = m_controller.SmallestSize();
    setMinimumSize(smallest);
    // The start size does not go below the smallest one: a smallest width of 800 opens at 800, one
    // of 400 at 720. RestoreBounds comes afterwards so that this size does not replace restored
    // bounds.
    resize(std::max(smallest.width(), 720), std::max(smallest.height(), 520));
    RestoreBounds(this, QStringLiteral("MicroplateViewForm"));
    ApplyZoomButtons();
}

TMicroplateViewWindow::~TMicroplateViewWindow()
{
    // The grid draws through the controller: it goes first.
    delete m_panel;
}

TPlateGrid* TMicroplateViewWindow::Grid() const
{
    return m_panel->Grid();
}

void TMicroplateViewWindow::BuildBoxes()
{
    const QString hint = TMicroplateViewController::BoxHint(windowTitle());
    const std::vector<TLayoutRowBox>& boxes = m_controller.Boxes();
    QWidget* previous = nullptr;
    // The index ties a check box to its entry in the controller's Boxes. It is captured for the
    // click and matches the place in m_boxes, so both must keep the same order.
    for (size_t i = 0; i < boxes.size(); ++i) {
        const TLayoutRowBox& b = boxes[i];
        auto* box = new QCheckBox(boxText(b), b.Volume ? static_cast<QWidget*>(m_volumeGroup) : m_header);
        box->setObjectName(b.Volume ? QStringLiteral("CBVolume") + b.Caption : QStringLiteral("CBRow%1").arg(i));
        // The state is set before the signal is connected; otherwise building the boxes would
        // already run RowBoxClicked.
        box->setChecked(b.Checked);
        box->setToolTip(hint);
        // The position counts from the box's parent, which is the volume group for volume boxes
        // and the header for the others.
        box->setGeometry(b.Geometry);
        box->setVisible(b.Shown);
        connect(box, &QCheckBox::toggled, this, [this, i](bool checked) { RowBoxClicked(int(i), checked); });
        if (previous)
            QWidget::setTabOrder(previous, box);
        previous = box;
        m_boxes.push_back(box);
    }
    m_volumeGroup->setGeometry(m_controller.VolumeGroup());
    m_volumeGroup->setVisible(m_controller.VolumeGroupShown());
}

void TMicroplateViewWindow::RowBoxClicked(int box, bool checked)
{
    // The controller takes the new state first. The cache is dropped before the layout and the
    // drawing, so that neither works with contents made for the old rows.
    m_controller.RowCheckBoxClick(box, checked);
    m_plate->InvalidateCache();
    m_plate->UpdateLayout();
    m_plate->Redraw();
}

void TMicroplateViewWindow::ApplyZoomButtons()
{
    const TMicroplateViewController::TZoomButtons& b = m_controller.ZoomButtons();
    // The controller alone does not decide: without a run all three buttons stay off.
    m_zoomIn->setEnabled(b.ZoomIn && m_chain);
    m_zoomOut->setEnabled(b.ZoomOut && m_chain);
    m_wholePlate->setEnabled(b.WholePlate && m_chain);
}

void TMicroplateViewWindow::SetChangeLayoutAllowed(bool allowed)
{
    // The permission is stored because showEvent evaluates it again later, together with the state
    // of the run.
    m_changeLayoutAllowed = allowed;
    ApplyChangeLayoutState();
}

void TMicroplateViewWindow::ApplyChangeLayoutState()
{
    // Editing needs the owner's permission, a run in this window that is still the engine's
    // current one, and the controller's consent for the signed state and the kind of user. A
    // window left open over a change of run therefore cannot edit the new run.
    TProcessChain* chain = GetEngineProcessManager()->GetChain();
    const bool signedRun = chain && chain->IsSigned();
    m_changeLayout->setEnabled(m_changeLayoutAllowed && m_chain && chain == m_chain
        && TMicroplateViewController::ChangeLayoutAllowed(signedRun, executeOnlyUser()));
}

void TMicroplateViewWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The run may have been signed or replaced since the last look, so the edit button is judged
    // again at each show. The zoom also goes back to the whole plate.
    ApplyChangeLayoutState();
    if (m_chain) {
        m_controller.BWholePlateClick(*m_plate);
        ApplyZoomButtons();
    }
}

void TMicroplateViewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_chain)
        m_plate->UpdateLayout();
}

void TMicroplateViewWindow::ChangeLayoutClick()
{
    TProcessChain* chain = GetEngineProcessManager()->GetChain();
    TLayoutManager* manager = GetLayoutManager();
    // The window goes first: the editor must not open as a child of a window that is closing.
    hide();
    if (QWidget* owner = parentWidget(); owner && owner->isVisible())
        QApplication::setActiveWindow(owner);
    // If the run was replaced or is not ready, the window just closes and no editor opens.
    if (manager && chain && chain == m_chain && chain->IsReady()) {
        manager->ApplyUserLayout(chain, false);
        manager->ShowChangeLayoutDialog(false);
        // An editor that still became a child of this window would be destroyed with it on
        // closing, so it moves to the owner. setParent hides a widget and needs the flags passed
        // again to keep it a window, hence the second show.
        if (TChangeLayoutDialog* editor = OpenLayoutEditor(); editor && editor->parentWidget() == this) {
            editor->setParent(parentWidget(), editor->windowFlags());
            editor->show();
        }
    }
    close();
}

// ---- TMicroplateViewDialog

TMicroplateViewDialog::~TMicroplateViewDialog()
{
    Close();
}

void TMicroplateViewDialog::SetChangeLayoutEnabled(bool enabled)
{
    // The value is kept here because it may be set before a window exists; Show passes it on to
    // the one it opens.
    m_changeLayoutEnabled = enabled;
    if (m_form)
        m_form->SetChangeLayoutAllowed(enabled);
}

void TMicroplateViewDialog::Show()
{
    // A window that is already open is only brought to the front and keeps the run it was built
    // with.
    if (!m_form)
        m_form = new TMicroplateViewWindow(QApplication::activeWindow());
    m_form->SetChangeLayoutAllowed(m_changeLayoutEnabled);
    m_form->show();
    m_form->raise();
    m_form->activateWindow();
}

void TMicroplateViewDialog::Close()
{
    if (m_form)
        m_form->close();
}

void InstallMicroplateView()
{
    // Each call hands the caller a new owner object, whose destructor closes its window, so the
    // caller must keep it as long as the window should stay.
    Gui().MicroplateViewDialog = [] { return std::make_unique<TMicroplateViewDialog>(); };
}

} // namespace kivo
