/*
 * Lets the user pick a row of a shared reader list and reports when the window has ended. OK and a
 * double click both ask the model to choose the row and accept the dialog only if it agrees.
 * Accepting and rejecting meet in done, which settles the choice in the model, closes the dialog
 * and then queues the callback.
 */
#include "app/widgets/startup/FSelReaderDialog.h"

#include "app/startup/ReaderListModel.h"
#include "core/ProgramServices.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kivo {

TFSelReaderDialog::TFSelReaderDialog(TReaderListModel& readers, std::function<void()> closed, QWidget* parent)
    : QDialog(parent)
    , m_readers(readers)
    , m_closed(std::move(closed))
{
    setObjectName(QStringLiteral("FSelReader"));
    setWindowTitle(QStringLiteral("Select a Reader"));

    auto* prompt = new QLabel(QStringLiteral("Please select the reader you want to work with:"), this);
    prompt->setObjectName(QStringLiteral("Label1"));
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("StringGrid1"));
    // The view does not take ownership of the model; it stays with the caller.
    m_grid->setModel(&m_readers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab then leaves the grid for the buttons instead of walking from cell to cell.
    m_grid->setTabKeyNavigation(false);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Needs the model in place, and must come before the width calculation below, which adds up
    // these column sizes.
    m_grid->resizeColumnsToContents();
    m_grid->setAccessibleName(prompt->text());
    prompt->setBuddy(m_grid);
    if (m_readers.SelectedRow() >= 0)
        m_grid->setCurrentIndex(m_readers.index(m_readers.SelectedRow(), TReaderListModel::rcName));

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("BOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("BCancel"));
    m_help = new QPushButton(QStringLiteral("&Help"), this);
    m_help->setObjectName(QStringLiteral("BHelp"));
    connect(m_ok, &QPushButton::clicked, this, &TFSelReaderDialog::ChooseCurrent);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, [] { ShowHelpTopic(HelpContext); });
    // Enter reaches the default button; only a double click chooses from the grid itself.
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (m_readers.Choose(index.row()))
            accept();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    // Wide enough for the longest control software path, within the screen.
    int gridWidth = 2 * m_grid->frameWidth() + m_grid->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < m_readers.columnCount(); ++column)
        gridWidth += m_grid->horizontalHeader()->sectionSize(column);
    const QMargins margins = layout->contentsMargins();
    // The screen limit comes last and wins over the minimum of 560. Columns of 700 with a frame of
    // 1, a scroll bar of 17 and margins of 9 give 737; on a screen 1280 wide the limit is 1152,
    // and on one 600 wide it is 540.
    int width = std::max(560, gridWidth + margins.left() + margins.right());
    if (const QScreen* screen = this->screen())
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    resize(width, 260);

    setTabOrder(m_grid, m_ok);
    setTabOrder(m_ok, m_cancel);
    setTabOrder(m_cancel, m_help);
    m_grid->setFocus();
}

TFSelReaderDialog::~TFSelReaderDialog() = default;

// Without a current row, or when the model refuses it, the dialog simply stays open.
void TFSelReaderDialog::ChooseCurrent()
{
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid() && m_readers.Choose(current.row()))
        accept();
}

void TFSelReaderDialog::done(int result)
{
    // Every way but OK and a double click, the close button included, is Cancel.
    if (result != Accepted)
        m_readers.ChooseNone();
    QDialog::done(result);
    if (!m_closed)
        return;
    // The exchange empties m_closed, so a second call of done stops at the test above and the
    // callback runs once. The application object is the context rather than the dialog, so the
    // queued call still runs if the dialog is deleted first.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::exchange(m_closed, nullptr), Qt::QueuedConnection);
}

} // namespace kivo
