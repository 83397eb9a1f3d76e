#pragma once
#include <QFile>
#include <QString>

// Opens a file for reading only when it is a plain file. A pipe, a device or a socket would keep
// the window waiting in open() or read(), so they are refused before, and the file is opened
// without waiting in case it was swapped for one meanwhile.
enum class PlainFileOpen { Opened, Missing, NotPlain, Unreadable };
PlainFileOpen OpenPlainFile(const QString& path, QFile& file);
