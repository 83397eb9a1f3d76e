#include "systemports.h"
#include "serialport.h"
#include <iterator>
#include <windows.h>
#include <vector>

namespace {
int g_enumerations = 0;

const wchar_t* wide(const QString& text)
{
    return reinterpret_cast<const wchar_t*>(text.utf16());
}
}  // namespace

QList<SystemPort> SystemSerialPorts()
{
    // The registry's list of serial ports, read anew on every call: one value per port, its data the
    // port name (COM3). Order, duplicates and all, as the registry reports them.
    ++g_enumerations;
    QList<SystemPort> ports;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ports;  // no key, no ports
    DWORD values = 0, longestName = 0, longestData = 0;
    if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &longestName,
                           &longestData, nullptr, nullptr) == ERROR_SUCCESS) {
        std::vector<wchar_t> name(longestName + 1);
        std::vector<wchar_t> data(longestData / sizeof(wchar_t) + 1);
        for (DWORD i = 0; i < values; ++i) {
            DWORD nameLength = DWORD(name.size());
            DWORD dataBytes = DWORD((data.size() - 1) * sizeof(wchar_t));
            DWORD type = 0;
            if (::RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type,
                                reinterpret_cast<BYTE*>(data.data()), &dataBytes) != ERROR_SUCCESS
                || type != REG_SZ)
                continue;
            // The stored string may or may not end with its terminating zero.
            QString port = QString::fromWCharArray(data.data(), int(dataBytes / sizeof(wchar_t)));
            while (port.endsWith(QChar(0)))
                port.chop(1);
            ports.append({port, QStringLiteral("\\\\.\\") + port});
        }
    }
    ::RegCloseKey(key);
    return ports;
}

int SystemPortEnumerations()
{
    return g_enumerations;
}

QString ExtraSerialDevice(const QString& entry)
{
    // A device name the system knows (COM7, also written \\.\COM7), listed as it was given.
    QString device = entry;
    if (device.startsWith(QLatin1String("\\\\.\\")))
        device.remove(0, 4);
    wchar_t target[1024];
    if (device.isEmpty() || ::QueryDosDeviceW(wide(device), target, DWORD(std::size(target))) == 0)
        return {};
    return entry;
}
