#include "programfile.h"
#include <QFile>
#include <QSaveFile>
#include <algorithm>

namespace {
const char kMarker[] = "[Do";  // only these three characters of "[DoIt]" are tested
const char kProgramLine[] = "PROGRAMM";

ProgramFileContents failure(ProgramFileContents::Status status, const QString& error = {})
{
    ProgramFileContents result;
    result.status = status;
    result.error = error;
    return result;
}

// Reads until `data` holds `wanted` bytes or the file ends. A pipe hands over what it has, so a
// single read may return less than is coming.
bool readUpTo(QFile& file, QByteArray& data, qint64 wanted)
{
    constexpr qint64 kChunk = 64 * 1024;
    while (data.size() < wanted) {
        const QByteArray chunk = file.read(std::min(wanted - data.size(), kChunk));
        if (chunk.isEmpty())
            return file.error() == QFileDevice::NoError;
        data += chunk;
    }
    return true;
}
}  // namespace

const QList<QByteArray>& ProgramFileHeader()
{
    static const QList<QByteArray> header{"[DoIt]",  "Datei=",       "Datum=",       "Klasse=", "Info=",
                                          "Delay=0", "Version=1.10", "Autor=Vedrak", "Line=10"};
    return header;
}

ProgramLines SplitProgramLines(const QByteArray& data)
{
    ProgramLines lines;
    qsizetype start = 0;
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(data.mid(start, i - start));
        if (c == '\r' && i + 1 < n && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(data.mid(start));
    return lines;
}

ProgramFileContents ReadProgramFile(const QString& path)
{
    // Unbuffered: a buffered read would wait for a whole buffer's worth from a pipe.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return failure(ProgramFileContents::CannotRead, file.errorString());
    // The first line decides. "[Do" holds no line break, so the line begins with it exactly when
    // the file does: the first bytes, taken one at a time, settle it as soon as they have arrived,
    // without waiting for more from a slow writer.
    QByteArray data;
    while (data.size() < qsizetype(sizeof kMarker) - 1 && QByteArray(kMarker).startsWith(data)) {
        char c = 0;
        const qint64 n = file.read(&c, 1);
        if (n < 0 && file.error() != QFileDevice::NoError)
            return failure(ProgramFileContents::CannotRead, file.errorString());
        if (n <= 0)
            break;  // the end
        data += c;
    }
    if (!data.startsWith(kMarker))
        return failure(ProgramFileContents::NotProgramFile);
    if (!readUpTo(file, data, ProgramFileMaxBytes + 1))
        return failure(ProgramFileContents::CannotRead, file.errorString());
    if (data.size() > ProgramFileMaxBytes)
        return failure(ProgramFileContents::CannotRead,
                       QStringLiteral("Die Datei ist größer als %1 MB.").arg(ProgramFileMaxBytes / (1024 * 1024)));
    ProgramLines lines = SplitProgramLines(data);
    const qsizetype first = lines.indexOf(QByteArray(kProgramLine));
    if (first < 0)
        return failure(ProgramFileContents::NoProgramLine);
    ProgramFileContents result;
    result.lines = lines.mid(first);
    result.status = ProgramFileContents::Loaded;
    return result;
}

QByteArray ProgramFileBytes(const ProgramLines& lines)
{
    QByteArray out;
    for (const QByteArray& l : ProgramFileHeader())
        out += l + "\r\n";
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    return out;
}

bool WriteProgramFile(const QString& path, const ProgramLines& lines, QString* error)
{
    // Unbuffered, so that every write reports how much really went out: a buffered write that the
    // system cuts short (a full disk, a size limit) would otherwise be committed as if whole.
    QSaveFile file(path);
    const QByteArray bytes = ProgramFileBytes(lines);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    qint64 done = 0;
    while (ok && done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        ok = n > 0;
        done += std::max<qint64>(n, 0);
    }
    if (ok)
        ok = file.commit();  // replaces the old file only now; otherwise it is left untouched
    if (!ok && error)
        *error = file.errorString();
    return ok;
}
