#include "hex2pas.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

namespace {
// The lines of a text, without their line ends (LF or CR LF; a CR right before the end of the
// text counts as the start of a line end too). A line end after the last line does not start
// another line, so an empty text has no lines.
QList<QByteArray> splitLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArray line = text.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
        start = end + 1;
    }
    return lines;
}
}  // namespace

QByteArray hexToSource(const QByteArray& hexText)
{
    const QList<QByteArray> lines = splitLines(hexText);
    QByteArray out;
    out += "Const lines: Array[0..";
    out += QByteArray::number(lines.size() - 1);
    out += "] of String = (\r\n";
    for (qsizetype j = 0; j < lines.size(); ++j) {
        // No escaping: a quote inside a line would end the string, but HEX records hold none.
        out += '\'';
        out += lines.at(j);
        out += '\'';
        out += j < lines.size() - 1 ? "," : ");";
        out += "\r\n";
    }
    return out;
}

HexToSourceResult writeHexSourceFile(const QString& hexPath)
{
    HexToSourceResult result;
    result.outputPath = hexPath + QStringLiteral(".pas");

    QByteArray text;
    {
        QFile in(hexPath);
        if (!in.open(QIODevice::ReadOnly)) {
            result.error = QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                               .arg(hexPath, in.errorString());
            return result;
        }
        text = in.readAll();
        if (in.error() != QFileDevice::NoError) {
            result.error = QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                               .arg(hexPath, in.errorString());
            return result;
        }
    }  // the input is closed before the output is written

    const QByteArray source = hexToSource(text);
    result.lineCount = int(splitLines(text).size());

    // Written to a temporary file that replaces the output only when complete.
    QSaveFile out(result.outputPath);
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly) || out.write(source) != source.size() || !out.commit()) {
        result.error = QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                           .arg(result.outputPath, out.errorString());
        out.cancelWriting();
        return result;
    }
    result.ok = true;
    return result;
}
