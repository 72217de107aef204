#pragma once
// The real print pages dialog as the end-to-end tests drive it: its add buttons and list, a fake 300 dpi printer
// without printers (so "PDF File" is the destination) and a desktop opener that records what it was asked to open.

#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/widgets/pages/WorkingPageWidgets.h"
#include "core/ProgramServices.h"
#include "core/widgets/GuiRegistry.h"
#include "output/PageSetup.h"
#include "output/widgets/KivoPrintDialog.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/MainWindowOnRun.h"
#include "tools/harness/PrintTestSupport.h"
#include "tools/harness/TempDir.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace kivo::test {

// Runs the main window's Print command; the script drives the dialog once it shows, then it is closed.
inline bool PrintWithDialog(MainWindowOnRun& f, const std::function<void(TKivoPrintDialog&)>& script)
{
    return MainWindowOnRun::DriveDialog<TKivoPrintDialog>([&] { f.form->Shell().PrintClick(); }, script);
}

// The add control of the kind's row.
inline QToolButton* PrintKindAddButton(TKivoPrintDialog& dialog, const QString& kindName)
{
    for (const TAddRow& row : dialog.AddRows().Rows())
        if (row.Kind->Name == kindName)
            return dialog.findChild<QToolButton*>(row.ButtonName());
    return nullptr;
}

// Every entry deleted with the dialog's Delete button.
inline void ClearPrintList(TKivoPrintDialog& dialog)
{
    while (dialog.EntryCount() > 0) {
        dialog.SelectedList()->setCurrentRow(0);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BDelete")), Qt::LeftButton);
    }
}

// The table page shown with the first entry of its interval-group box ("All Cycles" or "All Intervals") ticked, by a
// click in its open list, as the user does; false when the box is not there to tick.
inline bool ShowTableOfAllCycles(MainWindowOnRun& f)
{
    f.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Table));
    QApplication::processEvents();
    auto* groups = f.form->TablePage()->findChild<QComboBox*>(QStringLiteral("CBIntervalGroup"));
    if (!groups || !groups->isVisible())
        return false;
    groups->showPopup();
    QAbstractItemView* list = groups->view();
    if (!QTest::qWaitForWindowExposed(list->window()))
        return false;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    groups->hidePopup();
    QApplication::processEvents();
    return true;
}

struct PrintDialogFixture {
    PrintDialogFixture()
    {
        SetDesktopOpener([this](const QString& path, QString*) {
            Opened << path;
            return true;
        });
        device.Names.clear();
        device.Index = -1;
    }
    ~PrintDialogFixture()
    {
        SetDesktopOpener({});
        PrintGeneratorFlags() = savedFlags;
    }
    PrintDialogFixture(const PrintDialogFixture&) = delete;
    PrintDialogFixture& operator=(const PrintDialogFixture&) = delete;

    ScopedPageSetup pageSetup;
    TPrintGeneratorFlags savedFlags = PrintGeneratorFlags();
    FakePrinterDevice device {300};
    TScopedGuiSlot<IPrinterDevice> installed {Gui().PrinterDevice, &device};
    TScopedGuiMaker<TPrintDialogFactory> printDialog {Gui().PrintDialog, Gui().PrintDialog};
    TempDir dir;
    QStringList Opened;
};

} // namespace kivo::test
