#pragma once
#include <QString>

class QFileDialog;
class QFileInfo;
class QWidget;

// The program's file dialogs. Each starts in a folder the program chooses itself (the folder of
// the last program opened or saved, else the working folder), never in the toolkit's shared
// "last visited" folder, which any Qt program may have left somewhere unsafe such as /proc.
// Their icons never come from reading a file whose read may block.

// True for a file whose content must not be read just to show it in a list: anything below /proc
// or /sys, devices, pipes and sockets.
bool ReadingMayBlock(const QFileInfo& info);

// True for a settings file that may be read and written: absent, or a plain file (as is its lock
// file). Opening a pipe or a device in its place could wait for ever.
bool SettingsFileUsable(const QString& path);

// Every file dialog reads and writes the toolkit's shared settings file (QtProject.conf in the
// user's settings folder), whatever it is given. While that is not usable, the dialogs are pointed
// at a folder of this run instead. Called before each dialog is made.
void GuardSharedDialogSettings();

// The folder the program dialogs start in; RememberProgramFolder keeps a program's folder in the
// program's own settings for the next dialog and the next run. Both leave an unusable settings file
// alone (and say so once on standard error).
QString ProgramFolder();
void RememberProgramFolder(const QString& filePath);

// A dialog with Qt's own widgets (German with the loaded translation), the safe icons, sizes and
// dates in the program's locale and `folder` as its start.
QFileDialog* MakeFileDialog(QWidget* parent, const QString& title, const QString& folder);

// "Messungen speichern …" (save) and "Messungen öffnen …": such a dialog starting in `folder`, for
// the runs' CSV (and, to open, a recorder's export). The chosen path; empty when cancelled.
QString ChooseRunsFile(QWidget* parent, bool save, const QString& folder);
