#include "plainfile.h"
#include <QFileInfo>

PlainFileOpen OpenPlainFile(const QString& path, QFile& file)
{
    // Named pipes and devices do not appear among a folder's files on Windows; the check before
    // opening is all that is needed.
    const QFileInfo info(path);
    if (!info.exists())
        return PlainFileOpen::Missing;
    if (!info.isFile())
        return PlainFileOpen::NotPlain;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? PlainFileOpen::Opened
                                                                   : PlainFileOpen::Unreadable;
}
