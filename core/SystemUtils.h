#pragma once
// Routines that wrap the operating system: the user's special folders, creating and deleting folders and files,
// the resolution field of bitmap files, the system and program versions, and easy values for axis limits.
// Paths are Windows-style texts; they are mapped to native paths at each call. Failures come back as values.

#include <QString>

namespace kivo {

enum TSpecialFolderId { sfLocalAppData, sfCommonAppData, sfMyDocuments };

// The special folder in Windows form, without a trailing "\"; empty when no installation root is loaded.
QString GetSpecialFolderPath(TSpecialFolderId folder);
// The same three folders, each created when missing.
QString GetLocalAppDataPath();
QString GetCommonAppDataPath();
QString GetMyDocumentsPath();

// True when the folder exists or could be created with all its parents.
bool ForceDirectory(const QString& folder);
// Deletes a file or a folder with its contents, without asking. Only paths below the program's data folders
// (the Windows-user and all-users application folders, the current user's folders) are deleted; empty, relative,
// root and home paths are refused. True when the path is gone.
bool DeleteFileSilently(const QString& path);

// The horizontal resolution of a BMP file in dots per inch (from pixels per metre at byte offset 38); 96 when the
// field is not positive. A file that cannot be read gives 96, ok false and a handled error.
int GetBitmapFileDPI(const QString& fileName, bool* ok = nullptr);
// Writes dpi as pixels per metre at offset 38 (the vertical field stays); false for a file that is no BMP.
bool SetBitmapFileDPI(const QString& fileName, int dpi);

// The value the program's version checks expect of the system it runs on: a current one.
int GetWindowsVersion();
// The program's version text (from the build: the project version, with the build's source revision as the
// "Build:" line when asked). Only the program's own file has version information; preliminary is true unless
// the build is a clean tagged release.
bool GetVersionText(const QString& fileName, QString& text, bool& preliminary, bool withBuild);
// What the start window and printed headers show when GetVersionText finds nothing.
inline constexpr const char* NoVersionInfoText = "Programm version: no version info available";
// The rule of the version text: preliminary unless the revision description is exactly the release tag.
bool IsPreliminaryBuild(const QString& describe, const QString& version);

// x rounded to an easy axis limit (mantissas 10, 15, 20, 25, 30, 40 ... 90, 100); up means towards plus infinity.
double RoundToNiceValue(bool roundUp, double x);

} // namespace kivo
