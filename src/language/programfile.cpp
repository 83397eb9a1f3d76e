#include "programfile.h"
#include <QFile>

namespace {
const char kMarker[] = "[Do";  // only these three characters of "[DoIt]" are tested
const char kProgramLine[] = "PROGRAMM";
}  // namespace

QStringList SplitProgramLines(const QByteArray& data)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(QString::fromUtf8(data.constData() + start, i - start));
        if (c == '\r' && i + 1 < n && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(QString::fromUtf8(data.constData() + start, n - start));
    return lines;
}

ProgramFileContents ReadProgramFile(const QString& path)
{
    ProgramFileContents result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = ProgramFileContents::CannotRead;
        result.error = file.errorString();
        return result;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.status = ProgramFileContents::CannotRead;
        result.error = file.errorString();
        return result;
    }
    if (!data.startsWith(kMarker)) {  // same as testing the first line: "[Do" holds no line break
        result.status = ProgramFileContents::NotProgramFile;
        return result;
    }
    QStringList lines = SplitProgramLines(data);
    const qsizetype first = lines.indexOf(QLatin1String(kProgramLine));
    if (first < 0) {
        result.status = ProgramFileContents::NoProgramLine;
        return result;
    }
    result.lines = lines.mid(first);
    result.status = ProgramFileContents::Loaded;
    return result;
}
