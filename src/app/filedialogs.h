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

// The folder the program dialogs start in; RememberProgramFolder keeps a program's folder in the
// program's own settings for the next dialog and the next run.
QString ProgramFolder();
void RememberProgramFolder(const QString& filePath);

// A dialog with Qt's own widgets (German with the loaded translation), the safe icons and `folder`
// as its start.
QFileDialog* MakeFileDialog(QWidget* parent, const QString& title, const QString& folder);
