/*
 * Checks the directory dialog on an installation with the drives C: and D:, which stand for real
 * folders on disk. The tests cover the drive and folder it starts with, the link between drive box
 * and folder list, and the text handed back on OK, Cancel and close. A modal run blocks the test,
 * so a timer-driven helper is set up beforehand and acts on the dialog from within its event loop.
 * The dialog speaks Windows paths, while checks on disk go through native().
 */
#include "core/widgets/SelDirDialog.h"
#include "tests/support/ScopedCurrentDir.h"
#include "tests/support/TwoDriveInstallation.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace kivo;
using namespace kivo::test;

namespace {

// Acts on the directory dialog once it is shown modally; closes it when it does not show within the deadline.
class WhenShown {
public:
    // Polling starts here but needs a running event loop, so the helper is built before the modal
    // call and acts during it. The timer is a member, so its connection ends with the helper and
    // the captured this cannot be used afterwards.
    explicit WhenShown(std::function<void(TSelDirDialog&)> act)
        : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(10);
    }
    // Stays false when the dialog had to be closed by the deadline, which tells a real cancel from
    // a timeout, as both make the modal call return false.
    bool Acted() const { return m_acted; }

private:
    void poll()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TSelDirDialog*>(w);
            if (!form || !form->isVisible())
                continue;
            // Stopped before the action runs, because openRow processes events: a timer still
            // running could enter poll() again and act twice.
            m_timer.stop();
            // A dialog found too late is closed without the action, so the modal call returns and
            // the test fails on its checks instead of hanging.
            if (m_deadline.hasExpired()) {
                form->close();
                return;
            }
            m_acted = true;
            m_act(*form);
            return;
        }
        if (m_deadline.hasExpired())
            m_timer.stop();
    }

    std::function<void(TSelDirDialog&)> m_act;
    // Ten seconds in milliseconds, counted from the construction of the helper and not from the
    // moment the dialog shows.
    QDeadlineTimer m_deadline {10000};
    QTimer m_timer;
    bool m_acted = false;
};

// Looks for the exact name at any depth of the tree and emits the signal that the user's
// activation of the row would send. The name must match a single row. A failed ASSERT_EQ leaves
// only this helper, so the calling action still goes on and can end the dialog.
void openRow(TDirectoryListBox* list, const QString& name)
{
    const QList<QTreeWidgetItem*> found = list->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    emit list->activated(list->indexFromItem(found.first()));
    QCoreApplication::processEvents();
}

using SelDirDialogTest = TwoDriveInstallation;

} // namespace

TEST_F(SelDirDialogTest, TheDriveBoxListsTheDrivesAndSelectsTheStartFoldersDrive)
{
    // A drive letter in the start folder decides, also in lower case. A relative path, a path from
    // the root without a drive and an empty text give C.
    const struct {
        QString Start;
        char Drive;
    } cases[] = {
        {QStringLiteral("d:\\Exports"), 'D'},
        {QStringLiteral("Exports"), 'C'},
        {QStringLiteral("\\Users"), 'C'},
        {QString(), 'C'},
    };
    for (const auto& c : cases) {
        // The constructor alone fills the drive box and selects the drive; the dialog is not run
        // here.
        TSelDirDialog form(c.Start, nullptr);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Select Directory"));
        ASSERT_EQ(form.CBDrive->count(), 2);
        EXPECT_EQ(form.CBDrive->itemText(0), QStringLiteral("C:"));
        EXPECT_EQ(form.CBDrive->itemText(1), QStringLiteral("D:"));
        EXPECT_EQ(form.SelectedDrive(), QLatin1Char(c.Drive)) << c.Start.toStdString();
    }
}

TEST_F(SelDirDialogTest, StartFolderIsCreatedElseTheCurrentFolderIsShown)
{
    // Shown is the folder reported after the run. For d:/exports/Sub it is D:\Exports\Sub: the
    // drive letter is raised, slashes are turned and Exports takes its spelling on disk.
    const struct {
        QString Start;
        QString Current; // native
        const char* Shown;
        char Drive;
    } cases[] = {
        {QStringLiteral("C:\\New\\Deep\\er"), root, "C:\\New\\Deep\\er", 'C'},
        {QStringLiteral("d:/exports/Sub"), root, "D:\\Exports\\Sub", 'D'},
        // Below a file, or on a drive that is not mapped: the current folder.
        {QStringLiteral("C:\\afile\\sub"), native(QStringLiteral("ddrive/Exports")), "D:\\Exports", 'D'},
        {QStringLiteral("Q:\\x"), native(QStringLiteral("Users/Operator1/Data")), "C:\\Users\\Operator1\\Data", 'C'},
        // A current folder outside the drives: the root of the drive box's drive.
        {QStringLiteral("Q:\\x"), QDir::rootPath(), "C:\\", 'C'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Start.toStdString());
        // Set before the dialog is built, since the current folder is the fallback for a start
        // folder that cannot be used.
        const ScopedCurrentDir cwd(c.Current);
        TSelDirDialog form(c.Start, nullptr);
        const WhenShown cancel([](TSelDirDialog& f) { f.BCancel->click(); });
        EXPECT_FALSE(form.RunModal());
        EXPECT_TRUE(cancel.Acted());
        EXPECT_EQ(form.GetDirectory(), QLatin1String(c.Shown));
        EXPECT_EQ(form.SelectedDrive(), QLatin1Char(c.Drive));
    }
    // The missing start folders now exist with all their levels, although each run was cancelled.
    EXPECT_TRUE(QFileInfo(native(QStringLiteral("New/Deep/er"))).isDir());
    EXPECT_TRUE(QFileInfo(native(QStringLiteral("ddrive/Exports/Sub"))).isDir());
}

TEST_F(SelDirDialogTest, TheFolderListMovesOnlyToAnotherDrive)
{
    TSelDirDialog form(QStringLiteral("C:\\Users"), nullptr);
    ASSERT_TRUE(form.LBDirectory->SetDirectory(QStringLiteral("C:\\Users\\Operator1")));
    openRow(form.LBDirectory, QStringLiteral("Data"));
    EXPECT_EQ(form.GetDirectory(), QStringLiteral("C:\\Users\\Operator1\\Data"));

    // Qt sends activated only for a choice by the user, so setCurrentIndex alone would not reach
    // the dialog and the test emits the signal itself. Choosing the drive already shown keeps the
    // folder; changing to D: shows its root.
    form.CBDrive->setCurrentIndex(0);
    emit form.CBDrive->activated(0);
    EXPECT_EQ(form.GetDirectory(), QStringLiteral("C:\\Users\\Operator1\\Data"));
    form.CBDrive->setCurrentIndex(1);
    emit form.CBDrive->activated(1);
    EXPECT_EQ(form.GetDirectory(), QStringLiteral("D:\\"));
    // A folder that cannot be shown leaves the list where it is.
    EXPECT_FALSE(form.LBDirectory->SetDirectory(QStringLiteral("C:\\afile")));
    EXPECT_EQ(form.GetDirectory(), QStringLiteral("D:\\"));
}

TEST_F(SelDirDialogTest, OkGivesTheFolderInWindowsFormAndCancelLeavesTheText)
{
    // Lower case and forward slashes make a rewrite visible: OK must change the text to the
    // Windows form, the other ways out must leave it exactly like this.
    QString folder = QStringLiteral("c:/users/operator1");
    {
        const WhenShown ok([](TSelDirDialog& f) {
            openRow(f.LBDirectory, QStringLiteral("Data"));
            f.BOK->click();
        });
        EXPECT_TRUE(ExecuteSelDirDialog(folder));
    }
    EXPECT_EQ(folder, QStringLiteral("C:\\Users\\Operator1\\Data"));

    folder = QStringLiteral("c:/users/operator1");
    for (const std::function<void(TSelDirDialog&)>& leave : std::initializer_list<std::function<void(TSelDirDialog&)>> {
             [](TSelDirDialog& f) { f.BCancel->click(); }, [](TSelDirDialog& f) { f.close(); }}) {
        // Another row is opened before leaving, so the dialog holds a different folder; without
        // that, unchanged text would prove little.
        const WhenShown cancel([&](TSelDirDialog& f) {
            openRow(f.LBDirectory, QStringLiteral("Data"));
            leave(f);
        });
        EXPECT_FALSE(ExecuteSelDirDialog(folder));
        EXPECT_TRUE(cancel.Acted());
        EXPECT_EQ(folder, QStringLiteral("c:/users/operator1"));
    }
}
