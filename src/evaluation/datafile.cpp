#include "datafile.h"
#include <QFile>
#include <QList>
#include <algorithm>
#include <cmath>

CellSeparator CellSeparatorOf(const QByteArray& line)
{
    if (line.contains('\t'))
        return CellSeparator::Tab;
    if (line.contains(';'))
        return CellSeparator::Semicolon;
    return CellSeparator::Comma;
}

char CellSeparatorChar(CellSeparator sep)
{
    return sep == CellSeparator::Tab ? '\t' : sep == CellSeparator::Semicolon ? ';' : ',';
}

bool CellNumber(QByteArray cell, CellSeparator sep, double& out)
{
    if (sep != CellSeparator::Comma)
        cell.replace(',', '.');
    bool ok = false;
    out = cell.toDouble(&ok);
    return ok && std::isfinite(out);
}

namespace {

QList<QByteArray> Cells(const QByteArray& line, CellSeparator sep)
{
    QList<QByteArray> cells = line.split(CellSeparatorChar(sep));
    for (QByteArray& c : cells) {
        c = c.trimmed();
        if (c.size() >= 2 && c.startsWith('"') && c.endsWith('"'))
            c = c.mid(1, c.size() - 2).trimmed();
    }
    return cells;
}

}  // namespace

ColumnsRead ReadColumns(const QByteArray& text, int yColumn, double from, double to)
{
    ColumnsRead r;
    bool headerAllowed = true;  // only the first line may be a header
    bool sepKnown = false;      // from the first line of numbers
    CellSeparator sep = CellSeparator::Tab;
    // Line by line through the text, each line looked at only when it is of a sensible length
    // (a line of megabytes would otherwise split into millions of cells).
    qsizetype start = 0;
    for (int lineNo = 1; start < text.size(); ++lineNo) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const qsizetype length = end - start;
        const qsizetype lineStart = start;
        start = end + 1;
        if (length > kMaxColumnsLineBytes) {
            r.badLine = lineNo;
            r.error = QStringLiteral("Zeile %1: länger als %2 Zeichen").arg(lineNo).arg(kMaxColumnsLineBytes);
            return r;
        }
        QByteArray line = text.mid(lineStart, length);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        if (!sepKnown)
            sep = CellSeparatorOf(line);
        const QList<QByteArray> cells = Cells(line, sep);
        double x = 0, y = 0;
        const bool xOk = CellNumber(cells.value(0), sep, x);
        const bool yOk = cells.size() >= yColumn && CellNumber(cells.value(yColumn - 1), sep, y);
        if (!xOk || !yOk) {
            // A header names the columns: a first line with a cell of text.
            const bool text = std::any_of(cells.begin(), cells.end(), [&](const QByteArray& c) {
                double v;
                return !c.isEmpty() && !CellNumber(c, sep, v);
            });
            if (headerAllowed && text) {
                headerAllowed = false;
                continue;
            }
            r.badLine = lineNo;
            if (cells.size() < yColumn || cells.value(yColumn - 1).isEmpty())
                r.error = QStringLiteral("Zeile %1: Spalte %2 fehlt").arg(lineNo).arg(xOk ? yColumn : 1);
            else
                r.error = QStringLiteral("Zeile %1: „%2“ ist keine Zahl")
                              .arg(lineNo)
                              .arg(QString::fromUtf8(xOk ? cells.value(yColumn - 1) : cells.value(0)));
            return r;
        }
        headerAllowed = false;
        sepKnown = true;
        if (x >= from && x <= to) {
            r.data.x.push_back(x);
            r.data.y.push_back(y);
        }
    }
    r.ok = true;
    return r;
}

ColumnsRead ReadColumnsFile(const QString& path, int yColumn, double from, double to)
{
    ColumnsRead r;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("ist nicht lesbar: ") + file.errorString();
        return r;
    }
    // One byte more than allowed tells a file that is too large, also where no size is known
    // beforehand (a pipe, a device).
    const QByteArray text = file.read(kMaxColumnsFileBytes + 1);
    if (text.size() > kMaxColumnsFileBytes) {
        r.error = QStringLiteral("ist größer als %1 MB").arg(kMaxColumnsFileBytes / (1024 * 1024));
        return r;
    }
    if (file.error() != QFileDevice::NoError) {
        r.error = QStringLiteral("ist nicht lesbar: ") + file.errorString();
        return r;
    }
    return ReadColumns(text, yColumn, from, to);
}
