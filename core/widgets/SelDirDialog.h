#pragma once
// The directory selection dialog: a drive box with the drive letters of the installation and a folder list box
// that shows the chosen drive's folders through the path map. Folders come and go in Windows form.

#include "core/widgets/GripWindow.h"

#include <QString>
#include <QTreeWidget>

class QComboBox;
class QEventLoop;
class QPushButton;

namespace kivo {

// The path of its current folder from the drive root down, each folder one level below the last, and the
// subfolders of the current folder; activating a row (double click, Enter) makes it the current folder.
class TDirectoryListBox : public QTreeWidget {
    Q_OBJECT

public:
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    // The current folder ("C:\Users\Operator1", "C:\"); empty before one was set.
    QString Directory() const { return m_directory; }
    // Moves to an existing folder on a drive; false (and nothing moves) for any other text.
    bool SetDirectory(const QString& folder);
    // The drive letter of the current folder; a null character before one was set.
    QChar Drive() const;

private:
    QString m_directory;
};

class TSelDirDialog : public TZEPGripWindow {
    Q_OBJECT

public:
    TSelDirDialog(const QString& startFolder, QWidget* owner);

    // Shows the window modally on the start folder (created when missing; the process's current folder when it
    // cannot be). True when it was closed with OK.
    bool RunModal();
    QString GetDirectory() const;
    QString StartFolder() const { return m_startFolder; }
    // The drive box's letter; a null character when it lists no drive.
    QChar SelectedDrive() const;
    // Moves the folder list to the root of the drive box's drive unless it already shows that drive.
    void DriveChanged();

    TDirectoryListBox* LBDirectory = nullptr;
    QComboBox* CBDrive = nullptr;
    QPushButton* BOK = nullptr;
    QPushButton* BCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SelectDrive(QChar letter);
    void Finish(bool ok);

    QString m_startFolder;
    bool m_ok = false;
    QEventLoop* m_loop = nullptr;
};

// Lets the user pick a folder, starting at folder. True when confirmed; folder is then the chosen one, otherwise
// it stays as it was.
bool ExecuteSelDirDialog(QString& folder);

} // namespace kivo
