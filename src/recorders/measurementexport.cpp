/*
 * Formats export rows either as tab-separated text with CR LF line ends or as an HTML table, and
 * writes the text as UTF-8 through QSaveFile, so the target file is replaced only once every byte
 * is written. It also keeps one save folder that all callers share.
 */
#include "measurementexport.h"
#include <QSaveFile>

namespace {
// Either empty, or the folder with a trailing '/', so a file name can be appended to it directly.
QString g_saveFolder;
}

QString ExportNumber(double value)
{
    // asprintf always writes '.' as the decimal point, whatever the locale, so swapping it gives a
    // decimal comma: 1.5 becomes "1,50".
    return QString::asprintf("%.2f", value).replace(QLatin1Char('.'), QLatin1Char(','));
}

void AppendExportLine(QString& text, const QStringList& cells)
{
    text += cells.join(QLatin1Char('\t'));
    text += QLatin1String("\r\n");
}

QString ExportText(const ExportRows& rows)
{
    QString text;
    for (const QStringList& row : rows)
        AppendExportLine(text, row);
    return text;
}

QString ExportHtml(const ExportRows& rows)
{
    QString html = QStringLiteral("<table>");
    for (const QStringList& row : rows) {
        html += QLatin1String("<tr>");
        for (const QString& cell : row)
            html += QLatin1String("<td>") + cell.toHtmlEscaped() + QLatin1String("</td>");
        html += QLatin1String("</tr>\n");
    }
    html += QLatin1String("</table>");
    return html;
}

QString SaveFolder()
{
    return g_saveFolder;
}

void SetSaveFolder(const QString& folder)
{
    g_saveFolder = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
}

bool SaveExportFile(const QString& path, const QString& text)
{
    QSaveFile file(path);
    // Unbuffered, so that a short write (disk full, file size limit) shows in write()'s result:
    // through the buffer, Qt's flush at commit loses it and would put a cut-off file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        // Drops the temporary file, so the existing file at path stays as it was.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString TimestampedFileName(const QString& prefix, const QDateTime& time)
{
    // The name is the prefix followed by fourteen digits (day, month, four-digit year, hour,
    // minute, second) with no separators.
    return prefix + time.toString(QStringLiteral("ddMMyyyyhhmmss")) + QStringLiteral(".txt");
}
