/*
 * Checks the path by name, opens it with O_NONBLOCK, checks the descriptor again, then hands the
 * descriptor to QFile, which closes it from then on.
 */
#include "plainfile.h"
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PlainFileOpen OpenPlainFile(const QString& path, QFile& file)
{
    const QFileInfo info(path);
    if (!info.exists())
        return PlainFileOpen::Missing;
    if (!info.isFile())
        return PlainFileOpen::NotPlain;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return PlainFileOpen::Unreadable;
    struct stat st;
    // Checking the descriptor rather than the name catches a path replaced between the two checks.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return PlainFileOpen::NotPlain;
    }
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return PlainFileOpen::Unreadable;
    }
    return PlainFileOpen::Opened;
}
