#include "core/widgets/SelDirDialog.h"

#include "core/DirectoryList.h"
#include "core/GlobalPaths.h"
#include "core/SystemUtils.h"
#include "core/widgets/WidgetServices.h"
#include "platform/InstallationRoot.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace kivo {

namespace {

constexpr int kPathRole = Qt::UserRole;

} // namespace

TDirectoryListBox::TDirectoryListBox(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(12);
    // The rows are rebuilt when a folder opens, so the move waits until the activation has been handled.
    connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        const QString path = index.data(kPathRole).toString();
        QTimer::singleShot(0, this, [this, path] { SetDirectory(path); });
    });
}

bool TDirectoryListBox::SetDirectory(const QString& folder)
{
    const QString directory = DriveFolder(folder);
    const std::vector<TDirectoryRow> rows
        = directory.isEmpty() ? std::vector<TDirectoryRow>() : DirectoryRows(directory);
    if (rows.empty())
        return false;
    m_directory = directory;
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QTreeWidgetItem* last = nullptr; // the deepest open folder so far
    for (const TDirectoryRow& row : rows) {
        auto* item = last ? new QTreeWidgetItem(last) : new QTreeWidgetItem(this);
        item->setText(0, row.Name);
        item->setData(0, kPathRole, row.Path);
        item->setIcon(0, row.Open ? open : closed);
        if (row.Open)
            last = item;
    }
    expandAll();
    setCurrentItem(last);
    return true;
}

QChar TDirectoryListBox::Drive() const
{
    return DriveLetterOf(m_directory);
}

// ---------------------------------------------------------------------------------------------------------------

TSelDirDialog::TSelDirDialog(const QString& startFolder, QWidget* owner)
    : TZEPGripWindow(owner, Qt::Dialog)
    , m_startFolder(startFolder)
{
    setWindowTitle(QStringLiteral("Select Directory"));
    LBDirectory = new TDirectoryListBox(this);
    CBDrive = new QComboBox(this);
    for (QChar letter : InstallationRoot().pathMap().driveLetters())
        CBDrive->addItem(QString(letter) + QLatin1Char(':'), QVariant(letter));
    BOK = new QPushButton(QStringLiteral("&OK"), this);
    BCancel = new QPushButton(QStringLiteral("&Cancel"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BOK);
    buttons->addWidget(BCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LBDirectory, 1);
    layout->addWidget(CBDrive);
    layout->addLayout(buttons);
    resize(300, 340);

    const QChar drive = DriveLetterOf(startFolder);
    SelectDrive(drive.isNull() ? QLatin1Char('C') : drive);
    // Activated also when the drive already shown is chosen again.
    connect(CBDrive, &QComboBox::activated, this, [this] { DriveChanged(); });
    connect(BOK, &QPushButton::clicked, this, [this] { Finish(true); });
    connect(BCancel, &QPushButton::clicked, this, [this] { Finish(false); });
}

void TSelDirDialog::SelectDrive(QChar letter)
{
    const int index = CBDrive->findData(QVariant(letter));
    if (index < 0)
        return;
    const QSignalBlocker block(CBDrive);
    CBDrive->setCurrentIndex(index);
}

QChar TSelDirDialog::SelectedDrive() const
{
    return CBDrive->currentIndex() < 0 ? QChar() : CBDrive->currentData().toChar();
}

void TSelDirDialog::DriveChanged()
{
    const QChar drive = SelectedDrive();
    if (!drive.isNull() && LBDirectory->Drive() != drive)
        LBDirectory->SetDirectory(QString(drive) + QStringLiteral(":\\"));
}

QString TSelDirDialog::GetDirectory() const
{
    return LBDirectory->Directory();
}

bool TSelDirDialog::RunModal()
{
    if (!ForceDirectory(m_startFolder))
        m_startFolder = WindowsPath(QDir::currentPath());
    // A current folder outside the drives: the root of the drive box's drive.
    if (!LBDirectory->SetDirectory(m_startFolder) && !SelectedDrive().isNull())
        LBDirectory->SetDirectory(QString(SelectedDrive()) + QStringLiteral(":\\"));
    if (!LBDirectory->Drive().isNull())
        SelectDrive(LBDirectory->Drive());

    m_ok = false;
    setWindowModality(Qt::ApplicationModal);
    move(CentredOnMainForm(size()));
    show();
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
    hide();
    return m_ok;
}

void TSelDirDialog::Finish(bool ok)
{
    m_ok = ok;
    close();
}

void TSelDirDialog::closeEvent(QCloseEvent* event)
{
    TZEPGripWindow::closeEvent(event);
    if (m_loop)
        m_loop->quit();
}

void TSelDirDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Finish(false);
        return;
    }
    TZEPGripWindow::keyPressEvent(event);
}

bool ExecuteSelDirDialog(QString& folder)
{
    TSelDirDialog form(folder, DialogOwner());
    if (!form.RunModal() || form.GetDirectory().isEmpty())
        return false;
    folder = form.GetDirectory();
    return true;
}

} // namespace kivo
