#pragma once
#include <QString>
#include <QStringList>

// The port list as the I/O tab shows it: the lines of a scan, sorted in text order (COM10 before COM3).
QStringList SortedPortNames(const QString& scan);

// The refresh rule of the port list: the shown list is replaced only when the number of entries
// changed. Returns true when `shown` was replaced by `scanned` (which must already be sorted).
bool RefreshPortList(QStringList& shown, const QStringList& scanned);
