#include "portlist.h"

QStringList SortedPortNames(const QString& scan)
{
    QStringList names = scan.split('\n', Qt::SkipEmptyParts);
    names.sort(Qt::CaseSensitive);  // plain text order, like a sorted list box
    return names;
}

bool RefreshPortList(QStringList& shown, const QStringList& scanned)
{
    if (shown.size() == scanned.size())
        return false;  // same count: nothing changes, even if names differ
    shown = scanned;
    return true;
}
