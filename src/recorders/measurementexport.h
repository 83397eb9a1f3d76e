#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The recorders' text layout: one line per sample, cells separated by TAB, every line ending in
// CR LF, numbers with two decimals and a decimal comma whatever the locale.
using ExportRows = QList<QStringList>;

QString ExportNumber(double value);  // "%f" with two decimals, "." replaced by ","
QString ExportText(const ExportRows& rows);
void AppendExportLine(QString& text, const QStringList& cells);
// The same cells as an HTML table, one table row per line (the clipboard's second format).
QString ExportHtml(const ExportRows& rows);

// The folder for recorder files, shared by the three recorders: the chosen folder followed by
// "/", empty while none was chosen (then no file is written).
QString SaveFolder();
void SetSaveFolder(const QString& folder);  // stores folder + "/"; an empty folder clears it

// Writes `text` as the whole file at `path`, atomically: the previous file stays complete until
// the new one is, so a crash or a full disk during the write never loses the data saved before.
bool SaveExportFile(const QString& path, const QString& text);

// "TY" or "DD" + DDMMYYYYhhnnss + ".txt", the name of a continuous recording started at `time`.
QString TimestampedFileName(const QString& prefix, const QDateTime& time);
