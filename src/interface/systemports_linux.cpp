#include "systemports.h"
#include "serialport.h"
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The serial ports the system reports, enumerated again only after a device node came or went in
// /dev. A full enumeration reads thousands of files under /sys; the port list asks every second.
class SystemPortCache {
public:
    SystemPortCache()
    {
        m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
        if (m_watch >= 0 && ::inotify_add_watch(m_watch, "/dev", events) < 0) {
            ::close(m_watch);
            m_watch = -1;  // without a watch, every call enumerates
        }
    }
    ~SystemPortCache()
    {
        if (m_watch >= 0)
            ::close(m_watch);
    }

    const QList<SystemPort>& ports()
    {
        // Events are read before enumerating, so a change during the enumeration is seen next time.
        const bool changed = drainEvents();
        if (!m_valid || changed || m_watch < 0) {
            m_ports.clear();
            for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
                m_ports.append({info.portName(), info.systemLocation()});
            m_valid = true;
            ++m_enumerations;
        }
        return m_ports;
    }

    int enumerations() const { return m_enumerations; }

private:
    // True when anything happened in /dev since the last call (an overflow counts as a change).
    bool drainEvents()
    {
        if (m_watch < 0)
            return true;
        bool any = false;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_watch, buffer, sizeof buffer);
            if (n > 0) {
                any = true;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return any;  // EAGAIN: nothing more queued
        }
    }

    int m_watch = -1;
    bool m_valid = false;
    int m_enumerations = 0;
    QList<SystemPort> m_ports;
};

SystemPortCache& systemPorts()
{
    static SystemPortCache cache;
    return cache;
}

}  // namespace

QList<SystemPort> SystemSerialPorts()
{
    return systemPorts().ports();
}

int SystemPortEnumerations()
{
    return systemPorts().enumerations();
}

QString ExtraSerialDevice(const QString& entry)
{
    // Listed with its absolute path: the serial layer reads a bare or relative name as one under
    // /dev. Only character devices (also behind a symbolic link) can be serial ports.
    const QFileInfo info(entry);
    const QString path = info.isRelative() ? info.absoluteFilePath() : entry;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return {};
    return path;
}
