#pragma once
#include <QByteArray>
#include <QString>
#include <cmath>
#include "fitmodels.h"

// Two columns of numbers from a text file: the recorders' export (TAB between cells, decimal
// comma, CR LF) or CSV (';' or ',' between cells, decimal point or comma with ';', an optional
// header line). Empty lines are skipped; a line with a cell that is no number fails, named by its
// line number.
struct ColumnsRead {
    bool ok = false;
    QString error;     // "Zeile 7: „abc“ ist keine Zahl"
    int badLine = 0;   // 1-based, counting every line of the file
    FitData data;
};
// Bounds on what is read: a line longer than kMaxColumnsLineBytes is refused with its number,
// a file larger than kMaxColumnsFileBytes as a whole (far more than ten runs of a recorder).
constexpr qsizetype kMaxColumnsLineBytes = 64 * 1024;
constexpr qint64 kMaxColumnsFileBytes = 64 * 1024 * 1024;

// x from column 1, y from column `yColumn` (1-based); only x in [from, to] is kept.
ColumnsRead ReadColumns(const QByteArray& text, int yColumn, double from = -INFINITY, double to = INFINITY);
// The same from a file; a file that cannot be read or is too large gives an error without a
// line ("ist nicht lesbar: …", "ist größer als 64 MB"); the file's name is the caller's to add.
ColumnsRead ReadColumnsFile(const QString& path, int yColumn, double from = -INFINITY, double to = INFINITY);

// How ReadColumns reads a line, for the other readers of such files (the kept runs'): the cells'
// separator a line shows (TAB when it holds one, else ';' when it holds one, else ','), and a cell
// as a finite number with a decimal point or, unless commas separate the cells, a decimal comma.
enum class CellSeparator { Tab, Semicolon, Comma };
CellSeparator CellSeparatorOf(const QByteArray& line);
char CellSeparatorChar(CellSeparator sep);
bool CellNumber(QByteArray cell, CellSeparator sep, double& out);
