#include "keptruns.h"
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include "bitrecorder.h"
#include "measurementexport.h"
#include "recordertables.h"
#include "ytrecorder.h"
#include <cmath>

namespace {

const QString kTimeColumn = QStringLiteral("t in s");
const QString kAColumn = QStringLiteral("A in V");
const QString kBColumn = QStringLiteral("B in V");
const QString kInputsColumn = QStringLiteral("Eingänge");
const QString kGroupSeparator = QStringLiteral(": ");
// A runs file is a few hundred kilobytes; anything far larger is not one.
constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;
constexpr int kMaxRows = 200000;

QString Decimal(double value, int decimals)
{
    return QString::number(value, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString CsvCell(const QString& text)
{
    const bool quote = text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
                       text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '));
    if (!quote)
        return text;
    QString q = text;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

int GroupWidth(const Run& run)
{
    return run.kind == Run::Bits ? 2 : run.hasB ? 3 : 2;
}

// One record of the CSV: its cells and the line it starts on.
struct Record {
    QStringList cells;
    int line = 0;
};

// Splits the text into records at CR LF or LF outside quotes; a quoted cell may hold ';', quotes
// (doubled) and line breaks. False with `error` for a quote that is never closed.
bool SplitCsv(const QString& text, QVector<Record>& records, QString& error)
{
    Record rec;
    QString cell;
    int line = 1;
    rec.line = 1;
    bool quoted = false, wasQuoted = false;
    int quoteLine = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                cell += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && cell.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
            quoteLine = line;
        } else if (c == QLatin1Char(';')) {
            rec.cells << cell;
            cell.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            continue;  // the LF ends the record
        } else if (c == QLatin1Char('\n')) {
            rec.cells << cell;
            records << rec;
            rec = Record();
            cell.clear();
            wasQuoted = false;
            rec.line = ++line;
        } else {
            cell += c;
        }
    }
    if (quoted) {
        error = QStringLiteral("Zeile %1: ein Anführungszeichen wird nicht geschlossen").arg(quoteLine);
        return false;
    }
    if (!cell.isEmpty() || !rec.cells.isEmpty() || wasQuoted) {
        rec.cells << cell;
        records << rec;
    }
    return true;
}

// A number as a spreadsheet writes it: decimal comma (or point), optional sign and exponent.
bool ParseNumber(const QString& cell, double& value)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?$"));
    const QString s = cell.trimmed();
    if (!form.match(s).hasMatch())
        return false;
    bool ok = false;
    value = QString(s).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(value);
}

QString NotANumber(int line, const QString& cell)
{
    return QStringLiteral("Zeile %1: „%2“ ist keine Zahl").arg(line).arg(cell.left(40));
}

QString KindName(Run::Kind kind)
{
    return kind == Run::Bits ? QStringLiteral("Bit-Schreibers") : QStringLiteral("TY-Schreibers");
}

bool AllEmpty(const QStringList& cells, int from, int count)
{
    for (int i = from; i < from + count && i < cells.size(); ++i)
        if (!cells.at(i).trimmed().isEmpty())
            return false;
    return true;
}

RunsRead Refused(const QString& error)
{
    RunsRead r;
    r.error = error;
    return r;
}

// The runs CSV: a header of groups, then rows of numbers.
RunsRead ReadRunsCsv(const QVector<Record>& records, Run::Kind kind)
{
    struct Group {
        int column;
        int width;
    };
    QVector<Group> groups;
    QVector<Run> runs;
    const QStringList& header = records.first().cells;
    const QString timeSuffix = kGroupSeparator + kTimeColumn;
    for (int c = 0; c < header.size();) {
        const QString& cell = header.at(c);
        if (cell.trimmed().isEmpty() && AllEmpty(header, c, int(header.size()))) {
            break;  // a spreadsheet's trailing empty cells
        }
        if (!cell.endsWith(timeSuffix))
            return Refused(QStringLiteral("Zeile 1: „%1“ ist keine Spalte „Name: t in s“").arg(cell.left(60)));
        Run run;
        run.kind = kind;
        run.hasB = false;
        run.name = cell.left(cell.size() - timeSuffix.size());
        const QString next = header.value(c + 1);
        int width = 2;
        if (next == kInputsColumn) {
            if (kind != Run::Bits)
                return Refused(QStringLiteral("Zeile 1: Messungen des Bit-Schreibers, nicht des TY-Schreibers"));
        } else if (next == kAColumn) {
            if (kind != Run::Yt)
                return Refused(QStringLiteral("Zeile 1: Messungen des TY-Schreibers, nicht des Bit-Schreibers"));
            run.hasB = header.value(c + 2) == kBColumn;
            width = run.hasB ? 3 : 2;
        } else {
            return Refused(QStringLiteral("Zeile 1: nach „%1“ fehlt „%2“")
                               .arg(cell.left(60), kind == Run::Bits ? kInputsColumn : kAColumn));
        }
        groups << Group{int(c), width};
        runs << run;
        c += width;
    }
    if (groups.isEmpty())
        return Refused(QStringLiteral("Zeile 1: keine Messung"));
    const int used = groups.last().column + groups.last().width;
    QVector<bool> ended(groups.size(), false);
    for (int r = 1; r < records.size(); ++r) {
        const Record& rec = records.at(r);
        if (rec.cells.size() == 1 && rec.cells.first().isEmpty())
            continue;  // an empty line
        if (!AllEmpty(rec.cells, used, int(rec.cells.size())))
            return Refused(QStringLiteral("Zeile %1: mehr Spalten als die Kopfzeile nennt").arg(rec.line));
        for (int g = 0; g < groups.size(); ++g) {
            const Group& grp = groups.at(g);
            Run& run = runs[g];
            if (AllEmpty(rec.cells, grp.column, grp.width)) {
                ended[g] = true;
                continue;
            }
            if (ended[g])
                return Refused(QStringLiteral("Zeile %1: „%2“ hat eine Lücke").arg(rec.line).arg(run.name.left(40)));
            double v[3] = {0, 0, 0};
            for (int k = 0; k < grp.width; ++k) {
                const QString cell = rec.cells.value(grp.column + k);
                if (!ParseNumber(cell, v[k]))
                    return Refused(NotANumber(rec.line, cell));
            }
            if (run.size() >= kMaxRows)
                return Refused(QStringLiteral("Zeile %1: mehr als %2 Messwerte").arg(rec.line).arg(kMaxRows));
            run.t << v[0];
            run.a << v[1];
            if (run.kind == Run::Yt && run.hasB)
                run.b << v[2];
        }
    }
    RunsRead result;
    result.runs = runs;
    return result;
}

// A recorder's own export: TAB between cells, no header; Y-t lines have three cells (the third
// empty for a single channel), bit lines two (time and input byte).
RunsRead ReadExportFile(const QString& text, Run::Kind kind, const QString& name)
{
    Run run;
    run.kind = kind;
    run.hasB = false;
    run.name = name;
    const QStringList lines = text.split(QLatin1Char('\n'));
    int filledB = 0;
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() && n == lines.size() - 1)
            break;  // after the last line's end
        const QStringList cells = line.split(QLatin1Char('\t'));
        const int want = kind == Run::Yt ? 3 : 2;
        if (cells.size() != want) {
            const bool other = cells.size() == (kind == Run::Yt ? 2 : 3);
            if (n == 0 && other)
                return Refused(QStringLiteral("Zeile 1: eine Datei des %1, nicht des %2")
                                   .arg(KindName(kind == Run::Yt ? Run::Bits : Run::Yt), KindName(kind)));
            return Refused(QStringLiteral("Zeile %1: %2 Spalten erwartet, %3 gefunden").arg(n + 1).arg(want).arg(cells.size()));
        }
        double t = 0, a = 0, b = 0;
        if (!ParseNumber(cells.at(0), t))
            return Refused(NotANumber(n + 1, cells.at(0)));
        if (!ParseNumber(cells.at(1), a))
            return Refused(NotANumber(n + 1, cells.at(1)));
        if (kind == Run::Bits && (a != std::floor(a) || a < 0 || a > 255))
            return Refused(QStringLiteral("Zeile %1: „%2“ ist kein Wert der Eingänge (0 bis 255)").arg(n + 1).arg(cells.at(1)));
        if (kind == Run::Yt) {
            const bool hasB = !cells.at(2).isEmpty();
            if (hasB && !ParseNumber(cells.at(2), b))
                return Refused(NotANumber(n + 1, cells.at(2)));
            if (n > 0 && hasB != (filledB > 0))
                return Refused(QStringLiteral("Zeile %1: die dritte Spalte ist hier %2, davor nicht")
                                   .arg(n + 1)
                                   .arg(hasB ? QStringLiteral("gefüllt") : QStringLiteral("leer")));
            filledB += hasB ? 1 : 0;
            run.b << b;
        }
        if (run.size() >= kMaxRows)
            return Refused(QStringLiteral("Zeile %1: mehr als %2 Messwerte").arg(n + 1).arg(kMaxRows));
        run.t << t;
        run.a << a;
    }
    if (run.size() == 0)
        return Refused(QStringLiteral("Zeile 1: die Datei ist leer"));
    if (kind == Run::Yt) {
        run.hasB = filledB > 0;
        if (!run.hasB)
            run.b.clear();
    }
    RunsRead result;
    result.runs << run;
    return result;
}

}  // namespace

bool Run::sameAs(const Run& other) const
{
    return name == other.name && kind == other.kind && hasB == other.hasB && t == other.t && a == other.a &&
           b == other.b;
}

Run YtRunFrom(const YtRecorder& recorder, double voltsDivisor)
{
    Run run;
    run.kind = Run::Yt;
    const int n = recorder.count();
    run.t.reserve(n);
    run.a.reserve(n);
    run.b.reserve(n);
    for (int i = 0; i < n; ++i) {
        const YtRecorder::YTSample& s = recorder.samples()[size_t(i)];
        run.t << s.Time / 1000.0;
        run.a << s.A / voltsDivisor;
        run.b << s.B / voltsDivisor;
    }
    return run;
}

Run BitRunFrom(const BitRecorder& recorder)
{
    Run run;
    run.kind = Run::Bits;
    run.hasB = false;
    const int n = recorder.count();
    for (int i = 0; i < n; ++i) {
        run.t << recorder.samples()[size_t(i)].Time / 1000.0;
        run.a << recorder.samples()[size_t(i)].Inputs;
    }
    return run;
}

bool RunChannelValue(const Run& run, int channel, int i, double& value)
{
    const double a = run.a.at(i);
    if (channel == ChA || channel == ChAB) {
        value = a;
        return true;
    }
    if (!run.hasB || i >= run.b.size())
        return false;
    const double b = run.b.at(i);
    switch (channel) {
    case ChB: value = b; break;
    case ChAminusB: value = a - b; break;
    case ChBminusA: value = b - a; break;
    case ChAplusB: value = a + b; break;
    case ChAtimesB: value = a * b; break;
    default: return false;
    }
    return true;
}

QByteArray RunsCsv(const QVector<Run>& runs)
{
    QString text(QChar(0xFEFF));
    QStringList header;
    int rows = 0;
    for (const Run& run : runs) {
        header << CsvCell(run.name + kGroupSeparator + kTimeColumn);
        if (run.kind == Run::Bits) {
            header << kInputsColumn;
        } else {
            header << kAColumn;
            if (run.hasB)
                header << kBColumn;
        }
        rows = std::max(rows, run.size());
    }
    text += header.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    QStringList cells;
    for (int i = 0; i < rows; ++i) {
        cells.clear();
        for (const Run& run : runs) {
            if (i >= run.size()) {
                for (int k = 0; k < GroupWidth(run); ++k)
                    cells << QString();
                continue;
            }
            cells << Decimal(run.t.at(i), 3);  // the recorders' milliseconds exactly
            if (run.kind == Run::Bits) {
                cells << QString::number(qRound(run.a.at(i)));
            } else {
                cells << Decimal(run.a.at(i), 2);
                if (run.hasB)
                    cells << Decimal(run.b.at(i), 2);
            }
        }
        text += cells.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

bool SaveRunsFile(const QString& path, const QVector<Run>& runs)
{
    // As the auto-saves: unbuffered, so that a short write shows in write()'s result, and the
    // old file replaced only by a complete new one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = RunsCsv(runs);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

RunsRead ReadRuns(const QByteArray& bytes, Run::Kind kind, const QString& fileRunName)
{
    // UTF-8 with or without its byte order mark; a spreadsheet that saved "ANSI" wrote Latin-1.
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (utf8.hasError())
        text = QString::fromLatin1(data);
    if (text.trimmed().isEmpty())
        return Refused(QStringLiteral("Zeile 1: die Datei ist leer"));
    const int firstLineEnd = text.indexOf(QLatin1Char('\n'));
    const QString firstLine = text.left(firstLineEnd < 0 ? text.size() : firstLineEnd);
    if (!firstLine.contains(QLatin1Char('\t')) && firstLine.contains(kGroupSeparator + kTimeColumn)) {
        QVector<Record> records;
        QString error;
        if (!SplitCsv(text, records, error))
            return Refused(error);
        return ReadRunsCsv(records, kind);
    }
    return ReadExportFile(text, kind, fileRunName);
}

RunsRead ReadRunsFile(const QString& path, Run::Kind kind)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Refused(QStringLiteral("die Datei lässt sich nicht lesen"));
    if (file.size() > kMaxFileBytes)
        return Refused(QStringLiteral("Zeile 1: die Datei ist zu groß für Messungen"));
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    return ReadRuns(bytes, kind, QFileInfo(path).completeBaseName());
}

KeptRuns::KeptRuns(Run::Kind kind, QObject* parent) : QObject(parent), m_kind(kind) {}

const Run* KeptRuns::find(int id) const
{
    const int i = indexOf(id);
    return i < 0 ? nullptr : &m_runs.at(i);
}

int KeptRuns::indexOf(int id) const
{
    for (int i = 0; i < m_runs.size(); ++i)
        if (m_runs.at(i).id == id)
            return i;
    return -1;
}

QString KeptRuns::dropOldest()
{
    QStringList dropped;
    while (m_runs.size() > kMaxRuns) {
        const Run old = m_runs.takeFirst();
        dropped << old.name;
        if (m_storeRun == old.id)
            m_storeRun = -1;
        if (m_selected == old.id) {
            m_selected = -1;
            emit selectedChanged();
        }
    }
    if (dropped.isEmpty())
        return QString();
    return QStringLiteral(" Höchstens %1 Messungen: %2 entfernt").arg(kMaxRuns).arg(dropped.join(QStringLiteral(", ")));
}

QString KeptRuns::keepRecording(Run run)
{
    run.id = m_nextId++;
    run.kind = m_kind;
    run.name = QStringLiteral("Messung %1").arg(++m_recordings);
    m_storeRun = run.id;
    m_runs << run;
    const QString status = dropOldest();
    emit changed();
    return status;
}

QString KeptRuns::addOpened(QVector<Run> runs)
{
    for (Run& run : runs) {
        run.id = m_nextId++;
        m_runs << run;
    }
    const QString status = dropOldest();
    emit changed();
    return status;
}

bool KeptRuns::rename(int id, const QString& name)
{
    const int i = indexOf(id);
    // One line: the name heads a column of the CSV and a legend entry.
    QString clean = name;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    clean = clean.trimmed();
    if (i < 0 || clean.isEmpty())
        return false;
    m_runs[i].name = clean;
    emit changed();
    return true;
}

void KeptRuns::remove(int id)
{
    const int i = indexOf(id);
    if (i < 0)
        return;
    m_runs.removeAt(i);
    if (m_storeRun == id)
        m_storeRun = -1;
    if (m_selected == id) {
        m_selected = -1;
        emit selectedChanged();
    }
    emit changed();
}

void KeptRuns::storeOverwritten()
{
    m_storeRun = -1;
    if (m_selected != -1) {
        m_selected = -1;
        emit selectedChanged();
    }
    emit changed();
}

void KeptRuns::select(int id)
{
    if (id != -1 && indexOf(id) < 0)
        return;
    if (id == m_storeRun)
        id = -1;  // the store itself
    if (id == m_selected)
        return;
    m_selected = id;
    emit selectedChanged();
}
