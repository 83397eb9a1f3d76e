#include "keptruns.h"
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <optional>
#include "bitrecorder.h"
#include "datafile.h"
#include "plainfile.h"
#include "recordertables.h"
#include "ytrecorder.h"

namespace {

const QString kTimeColumn = QStringLiteral("t in s");
// An input's column: "A in V", "B in °C".
const QString kUnitSeparator = QStringLiteral(" in ");
QString InputColumn(const QString& input, const ChannelScale& scale)
{
    return input + kUnitSeparator + scale.unit();
}
// The unit of an input's column (`header` trimmed): "A in °C" is input A in °C. False for other columns.
bool InputColumnUnit(const QString& header, const QString& input, QString& unit)
{
    const QString start = input + kUnitSeparator;
    if (!header.startsWith(start))
        return false;
    unit = header.mid(start.size()).trimmed();
    return !unit.isEmpty();
}
const QString kInputsColumn = QStringLiteral("Eingänge");
const QString kGroupSeparator = QStringLiteral(": ");
// The most a runs file holds: ten runs of a full store each, side by side (about 0.7 MB with the
// converter's volts in full), with room for columns a spreadsheet added. Larger files are refused
// before they are read.
constexpr int kMaxRunSamples = std::max(YtRecorder::kStoreSize, BitRecorder::kStoreSize);
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
constexpr int kMaxColumns = 1024;
// The largest magnitude a value of another unit may have: far beyond any sensor, and what the
// readout's cells and the chart's pixels still take.
constexpr double kMaxOtherValue = 1e6;

// The latest time a run can hold: twice the longest span, so that a last sample stamped late
// still fits.
double MaxSeconds()
{
    return 2 * TimeSpanTable.back().spanMs / 1000.0;
}

// A value as the CSV writes it: with `decimals` when that reads back as the same number (times in
// whole milliseconds, volts read from an export), else with as many as that takes (a reading of
// the converter, 2,3529411764705883 V).
QString ExactDecimal(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.toDouble() != value)
        text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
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

RunsRead Refused(const QString& error)
{
    RunsRead r;
    r.error = error;
    return r;
}

// The line (1-based) of byte `at`, counting LF, CR LF and lone CR as line ends.
int LineOfByte(const QByteArray& bytes, qsizetype at)
{
    int line = 1;
    for (qsizetype i = 0; i < at && i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')))
            ++line;
    }
    return line;
}

// Windows-1252 ("ANSI" of a German Windows): Latin-1 but for 0x80 to 0x9F; the five codes it
// leaves free stay the control characters Windows makes of them.
QString FromWindows1252(const QByteArray& bytes)
{
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes[i]);
        out[i] = c >= 0x80 && c < 0xA0 ? QChar(high[c - 0x80]) : QChar(c);
    }
    return text;
}

// UTF-16 without a byte order mark: text in Latin letters has a zero in every other byte. 1 for
// little endian, 2 for big endian, 0 for neither.
int Utf16WithoutMark(const QByteArray& bytes)
{
    const qsizetype n = std::min<qsizetype>(bytes.size() & ~qsizetype(1), 512);
    if (n < 2)
        return 0;
    int zeroEven = 0, zeroOdd = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        zeroEven += bytes[i] == 0;
        zeroOdd += bytes[i + 1] == 0;
    }
    const int pairs = int(n / 2);
    if (zeroEven == 0 && zeroOdd * 10 >= pairs * 9)
        return 1;
    if (zeroOdd == 0 && zeroEven * 10 >= pairs * 9)
        return 2;
    return 0;
}

// The text of a file in the encodings a spreadsheet saves CSV in: UTF-8 with or without its byte
// order mark, UTF-16 or UTF-32 with one (or UTF-16 without), else Windows-1252. False with `error`
// naming the encoding's fault or a NUL byte that no text holds.
bool DecodeText(const QByteArray& bytes, QString& text, QString& error)
{
    struct Mark {
        const char* bytes;
        int size;
        QStringConverter::Encoding encoding;
        const char* name;
    };
    // UTF-32 first: its little-endian mark begins with UTF-16's.
    static const Mark marks[] = {
        {"\xFF\xFE\x00\x00", 4, QStringConverter::Utf32LE, "UTF-32"},
        {"\x00\x00\xFE\xFF", 4, QStringConverter::Utf32BE, "UTF-32"},
        {"\xFF\xFE", 2, QStringConverter::Utf16LE, "UTF-16"},
        {"\xFE\xFF", 2, QStringConverter::Utf16BE, "UTF-16"},
        {"\xEF\xBB\xBF", 3, QStringConverter::Utf8, "UTF-8"},
    };
    std::optional<QStringConverter::Encoding> encoding;
    const char* name = nullptr;
    QByteArray data = bytes;
    for (const Mark& m : marks) {
        if (bytes.startsWith(QByteArray::fromRawData(m.bytes, m.size))) {
            encoding = m.encoding;
            name = m.name;
            data = bytes.mid(m.size);
            break;
        }
    }
    if (!encoding && bytes.contains('\0')) {
        const int utf16 = Utf16WithoutMark(bytes);
        if (utf16 == 0) {
            error = QStringLiteral("Zeile %1: ein Null-Byte – das ist keine Textdatei")
                        .arg(LineOfByte(bytes, bytes.indexOf('\0')));
            return false;
        }
        encoding = utf16 == 1 ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
        name = "UTF-16";
    }
    if (!encoding) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(data);
        if (utf8.hasError())
            text = FromWindows1252(data);  // a spreadsheet that saved "ANSI"
    } else {
        const int unit = *encoding == QStringConverter::Utf8 ? 1
                         : *encoding == QStringConverter::Utf16LE || *encoding == QStringConverter::Utf16BE ? 2
                                                                                                           : 4;
        QStringDecoder decoder(*encoding, QStringDecoder::Flag::Stateless);
        text = decoder.decode(data);
        if (decoder.hasError() || data.size() % unit != 0) {
            error = QStringLiteral("Zeile 1: die Datei beginnt als %1, ist aber kein gültiges %1")
                        .arg(QLatin1String(name));
            return false;
        }
    }
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) {
        error = QStringLiteral("Zeile %1: ein Null-Zeichen – das ist keine Textdatei")
                    .arg(1 + text.left(nul).count(QLatin1Char('\n')));
        return false;
    }
    return true;
}

// One record of a CSV: its cells and the line it starts on.
struct Record {
    QStringList cells;
    int line = 0;
    bool blank() const
    {
        for (const QString& c : cells)
            if (!c.trimmed().isEmpty())
                return false;
        return true;
    }
};

// The records of a CSV one after the other, in one pass. Records end at CR LF, LF or a lone CR
// outside quotes; a quoted cell may hold the separator, quotes (doubled) and line breaks.
class CsvRecords {
public:
    CsvRecords(const QString& text, QChar separator) : m_text(text), m_sep(separator) {}
    // The next record; false at the end, or on a fault that error() then names.
    bool next(Record& rec);
    // The next one that is not blank.
    bool nextFilled(Record& rec)
    {
        while (next(rec))
            if (!rec.blank())
                return true;
        return false;
    }
    const QString& error() const { return m_error; }

private:
    const QString& m_text;
    QChar m_sep;
    qsizetype m_pos = 0;
    int m_line = 1;
    QString m_error;
};

bool CsvRecords::next(Record& rec)
{
    rec = Record();
    if (m_pos >= m_text.size() || !m_error.isEmpty())
        return false;
    rec.line = m_line;
    const qsizetype n = m_text.size();
    const QChar* text = m_text.constData();
    while (true) {
        // One cell: plain text up to the separator or the line's end, or a quoted one.
        QString cell;
        qsizetype from = m_pos;
        while (m_pos < n && text[m_pos] != m_sep && text[m_pos] != QLatin1Char('\n') && text[m_pos] != QLatin1Char('\r') &&
               !(text[m_pos] == QLatin1Char('"') && m_pos == from))
            ++m_pos;
        if (m_pos < n && text[m_pos] == QLatin1Char('"') && m_pos == from) {
            const int quoteLine = m_line;
            ++m_pos;
            while (true) {
                if (m_pos >= n) {
                    m_error = QStringLiteral("Zeile %1: ein Anführungszeichen wird nicht geschlossen").arg(quoteLine);
                    return false;
                }
                const QChar c = text[m_pos++];
                if (c == QLatin1Char('"')) {
                    if (m_pos < n && text[m_pos] == QLatin1Char('"')) {
                        cell += c;
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && (m_pos >= n || text[m_pos] != QLatin1Char('\n'))))
                    ++m_line;
                cell += c;
            }
            // Text after the closing quote belongs to the cell, as spreadsheets read it.
            from = m_pos;
            while (m_pos < n && text[m_pos] != m_sep && text[m_pos] != QLatin1Char('\n') && text[m_pos] != QLatin1Char('\r'))
                ++m_pos;
            cell += m_text.mid(from, m_pos - from);
        } else {
            cell = m_text.mid(from, m_pos - from);
        }
        rec.cells << cell;
        if (m_pos >= n)
            return true;
        const QChar c = text[m_pos++];
        if (c == m_sep) {
            if (rec.cells.size() >= kMaxColumns) {
                m_error = QStringLiteral("Zeile %1: mehr als %2 Spalten").arg(m_line).arg(kMaxColumns);
                return false;
            }
            continue;
        }
        if (c == QLatin1Char('\r') && m_pos < n && text[m_pos] == QLatin1Char('\n'))
            ++m_pos;
        ++m_line;
        return true;
    }
}

// The separator as brovant-cli fit finds it: from the first line with something in it, and when
// that is a header (a cell that is no number), from the line after it.
CellSeparator SeparatorOfText(const QString& text)
{
    QString lines[2];
    int found = 0;
    qsizetype from = 0;
    while (found < 2 && from < text.size()) {
        qsizetype end = from;
        while (end < text.size() && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        // The first cells tell a header; a line of megabytes is not split whole for that.
        const QString line = text.mid(from, std::min<qsizetype>(end - from, 16 * 1024));
        if (!line.trimmed().isEmpty())
            lines[found++] = line;
        from = end + 1;
    }
    const CellSeparator first = CellSeparatorOf(lines[0].toUtf8());
    const QStringList cells = lines[0].split(QLatin1Char(CellSeparatorChar(first)));
    const bool header = std::any_of(cells.begin(), cells.end(), [&](const QString& c) {
        double v;
        return !c.trimmed().isEmpty() && !CellNumber(c.trimmed().toUtf8(), first, v);
    });
    return header && found == 2 ? CellSeparatorOf(lines[1].toUtf8()) : first;
}

bool Number(const QString& cell, CellSeparator sep, double& value)
{
    return CellNumber(cell.trimmed().toUtf8(), sep, value);
}

QString NotANumber(int line, const QString& cell)
{
    return QStringLiteral("Zeile %1: „%2“ ist keine Zahl").arg(line).arg(cell.left(40));
}

QString KindName(Run::Kind kind)
{
    return kind == Run::Bits ? QStringLiteral("Bit-Schreibers") : QStringLiteral("TY-Schreibers");
}

QString Quoted(const QString& text)
{
    return QStringLiteral("„%1“").arg(text.left(40));
}

// Checks one sample of `run` from line `line` and appends it; the refusal's text otherwise. The
// times from 0 on and never falling, the volts in the converter's range, the input byte from 0 to 255,
// and no more samples than the recorder's store holds.
QString TakeSample(Run& run, int line, const QString& tCell, const QString& aCell, const QString* bCell,
                   CellSeparator sep)
{
    if (run.size() >= kMaxRunSamples)
        return QStringLiteral("Zeile %1: %2 hat mehr als %3 Messwerte").arg(line).arg(Quoted(run.name)).arg(kMaxRunSamples);
    double t = 0, a = 0, b = 0;
    if (!Number(tCell, sep, t))
        return NotANumber(line, tCell);
    if (t < 0)
        return QStringLiteral("Zeile %1: die Zeit %2 ist negativ").arg(line).arg(Quoted(tCell.trimmed()));
    if (t > MaxSeconds())
        return QStringLiteral("Zeile %1: die Zeit %2 liegt nach jeder Aufzeichnung (bis %3 s)")
            .arg(line)
            .arg(Quoted(tCell.trimmed()))
            .arg(MaxSeconds());
    // Equal times are no fault: two samples can be stamped in one millisecond, and the export's two
    // decimals round samples less than 10 ms apart to one time.
    if (run.size() > 0 && t < run.t.last())
        return QStringLiteral("Zeile %1: die Zeit %2 ist früher als die davor in %3")
            .arg(line)
            .arg(Quoted(tCell.trimmed()), Quoted(run.name));
    if (!Number(aCell, sep, a))
        return NotANumber(line, aCell);
    if (run.kind == Run::Bits) {
        if (a != std::floor(a) || a < 0 || a > 255)
            return QStringLiteral("Zeile %1: %2 ist kein Wert der Eingänge (0 bis 255)").arg(line).arg(Quoted(aCell.trimmed()));
    } else {
        // Volts as the converter measures them on the 5-V scale (up to its top, 255 counts);
        // other units within what the readout and the chart take.
        auto outside = [&](const QString& cell, double v, const ChannelScale& scale) {
            const bool volts = scale.unit() == ChannelScale().unit();
            const double lo = volts ? 0 : -kMaxOtherValue, hi = volts ? ChannelScale().top() : kMaxOtherValue;
            if (v >= lo && v <= hi)
                return QString();
            return QStringLiteral("Zeile %1: %2 liegt außerhalb des Messbereichs (%3 bis %4 %5)")
                .arg(line)
                .arg(Quoted(cell.trimmed()), QString::number(qint64(lo)), QString::number(qint64(std::floor(hi))),
                     scale.unit());
        };
        if (const QString e = outside(aCell, a, run.scaleA); !e.isEmpty())
            return e;
        if (bCell) {
            if (!Number(*bCell, sep, b))
                return NotANumber(line, *bCell);
            if (const QString e = outside(*bCell, b, run.scaleB); !e.isEmpty())
                return e;
        }
    }
    run.t << t;
    run.a << a;
    if (bCell)
        run.b << b;
    return QString();
}

// The columns left out, for the status line: "Spalte „Ladung in mC“ übersprungen". Unnamed ones
// by their number.
class SkippedColumns {
public:
    void add(int column, const QString& name)
    {
        if (m_seen.contains(column))
            return;
        m_seen.insert(column);
        m_labels << (name.trimmed().isEmpty() ? QString::number(column + 1) : Quoted(name.trimmed()));
    }
    QString note() const
    {
        if (m_labels.isEmpty())
            return QString();
        const int shown = 3;
        QString list = QStringList(m_labels.mid(0, shown)).join(QStringLiteral(", "));
        if (m_labels.size() > shown)
            list += QStringLiteral(" und %1 weitere").arg(m_labels.size() - shown);
        return (m_labels.size() == 1 ? QStringLiteral("Spalte %1 übersprungen") : QStringLiteral("Spalten %1 übersprungen"))
            .arg(list);
    }

private:
    QSet<int> m_seen;
    QStringList m_labels;
};

// The runs CSV: a header of groups ("Name: t in s", then "A in V" and "B in V", or "Eingänge"),
// then rows of numbers. Columns the header does not name for a group are skipped.
RunsRead ReadRunsCsv(CsvRecords& records, const Record& header, Run::Kind kind, const QString& fileRunName,
                     CellSeparator sep)
{
    struct Group {
        int t = -1, a = -1, b = -1, inputs = -1;
        bool ended = false;
        Run run;
    };
    QVector<Group> groups;
    SkippedColumns skipped;
    const QString timeSuffix = kGroupSeparator + kTimeColumn;
    const int line = header.line;
    QVector<bool> named(header.cells.size(), false);
    for (int c = 0; c < header.cells.size(); ++c) {
        const QString& cell = header.cells.at(c);
        const QString h = cell.trimmed();
        if (h.isEmpty())
            continue;  // skipped, and said so where it holds values
        named[c] = true;
        if (h.endsWith(timeSuffix)) {
            if (groups.size() >= KeptRuns::kMaxRuns)
                return Refused(QStringLiteral("Zeile %1: mehr als %2 Messungen").arg(line).arg(KeptRuns::kMaxRuns));
            Group g;
            g.t = c;
            g.run.kind = kind;
            g.run.hasB = false;
            g.run.name = cell.left(cell.lastIndexOf(timeSuffix));
            if (g.run.name.trimmed().isEmpty())
                g.run.name = fileRunName;  // a name is what the legend shows
            groups << g;
            continue;
        }
        if (!groups.isEmpty()) {
            Group& g = groups.last();
            // "A in V", "B in °C" (any unit), "Eingänge".
            QString unit;
            ChannelScale* scale = nullptr;
            int* field = nullptr;
            if (h == kInputsColumn) {
                field = &g.inputs;
            } else if (InputColumnUnit(h, QStringLiteral("A"), unit)) {
                field = &g.a;
                scale = &g.run.scaleA;
            } else if (InputColumnUnit(h, QStringLiteral("B"), unit)) {
                field = &g.b;
                scale = &g.run.scaleB;
            }
            if (field && *field >= 0) {
                const QString taken = header.cells.at(*field).trimmed();
                if (taken == h)
                    return Refused(QStringLiteral("Zeile %1: %2 steht zweimal bei %3").arg(line).arg(Quoted(h), Quoted(g.run.name)));
                // The same input in a second unit (a column a spreadsheet added): the volts the
                // recorder measured are read, the other column skipped.
                const bool volts = scale && unit == ChannelScale().unit();
                if (!volts) {
                    skipped.add(c, h);
                    continue;
                }
                skipped.add(*field, taken);
            }
            if (field) {
                *field = c;
                if (scale)
                    *scale = ChannelScale::ForUnit(unit);
                continue;
            }
        }
        skipped.add(c, h);
    }
    for (Group& g : groups) {
        const QString start = Quoted(header.cells.at(g.t).trimmed());
        if (kind == Run::Yt) {
            if (g.inputs >= 0)
                return Refused(QStringLiteral("Zeile %1: Messungen des Bit-Schreibers, nicht des TY-Schreibers").arg(line));
            if (g.a < 0)
                return Refused(QStringLiteral("Zeile %1: nach %2 fehlt „%3“")
                                   .arg(line)
                                   .arg(start, InputColumn(QStringLiteral("A"), ChannelScale())));
            g.run.hasB = g.b >= 0;
        } else {
            if (g.a >= 0 || g.b >= 0)
                return Refused(QStringLiteral("Zeile %1: Messungen des TY-Schreibers, nicht des Bit-Schreibers").arg(line));
            if (g.inputs < 0)
                return Refused(QStringLiteral("Zeile %1: nach %2 fehlt „%3“").arg(line).arg(start, kInputsColumn));
        }
    }
    Record rec;
    while (records.next(rec)) {
        if (rec.blank())
            continue;
        for (int c = 0; c < rec.cells.size(); ++c) {
            if ((c >= named.size() || !named[c]) && !rec.cells.at(c).trimmed().isEmpty())
                skipped.add(c, QString());
        }
        for (Group& g : groups) {
            const QString tCell = rec.cells.value(g.t);
            const QString aCell = rec.cells.value(kind == Run::Bits ? g.inputs : g.a);
            const QString bCell = g.run.hasB ? rec.cells.value(g.b) : QString();
            const bool tEmpty = tCell.trimmed().isEmpty(), aEmpty = aCell.trimmed().isEmpty(),
                       bEmpty = bCell.trimmed().isEmpty();
            if (tEmpty && aEmpty && bEmpty) {
                g.ended = true;
                continue;
            }
            if (g.ended)
                return Refused(QStringLiteral("Zeile %1: %2 hat eine Lücke").arg(rec.line).arg(Quoted(g.run.name)));
            const QString missing = tEmpty ? kTimeColumn
                                    : aEmpty ? (kind == Run::Bits ? kInputsColumn : header.cells.at(g.a).trimmed())
                                    : (g.run.hasB && bEmpty) ? header.cells.at(g.b).trimmed()
                                             : QString();
            if (!missing.isEmpty())
                return Refused(QStringLiteral("Zeile %1: „%2“ von %3 ist leer").arg(rec.line).arg(missing, Quoted(g.run.name)));
            const QString error = TakeSample(g.run, rec.line, tCell, aCell, g.run.hasB ? &bCell : nullptr, sep);
            if (!error.isEmpty())
                return Refused(error);
        }
    }
    if (!records.error().isEmpty())
        return Refused(records.error());
    RunsRead result;
    for (const Group& g : groups) {
        if (g.run.size() == 0)
            return Refused(QStringLiteral("Zeile %1: %2 hat keine Messwerte").arg(line).arg(Quoted(g.run.name)));
        result.runs << g.run;
    }
    result.note = skipped.note();
    return result;
}

// A table without the runs' header: a recorder's own export (TAB between cells, no header; Y-t
// lines have three cells, the third empty for a single channel, bit lines two) or any table of
// numbers brovant-cli fit reads, one header line allowed: t, A and B (the third column filled from
// the first line on, or never), or t and the input byte. Further columns are skipped.
RunsRead ReadTable(CsvRecords& records, Record first, Run::Kind kind, const QString& name, CellSeparator sep)
{
    Run run;
    run.kind = kind;
    run.hasB = false;
    run.name = name;
    SkippedColumns skipped;
    const int used = kind == Run::Yt ? 3 : 2;
    const bool headerLine = std::any_of(first.cells.begin(), first.cells.end(), [&](const QString& c) {
        double v;
        return !c.trimmed().isEmpty() && !Number(c, sep, v);
    });
    Record rec = first;
    if (headerLine) {
        // A header names the columns (brovant-cli fit allows one): those after the ones read are
        // skipped by name.
        for (int c = used; c < first.cells.size(); ++c)
            if (!first.cells.at(c).trimmed().isEmpty())
                skipped.add(c, first.cells.at(c));
        if (!records.nextFilled(rec)) {
            if (!records.error().isEmpty())
                return Refused(records.error());
            return Refused(QStringLiteral("Zeile %1: nach der Kopfzeile keine Messwerte").arg(first.line));
        }
    }
    const int want = kind == Run::Yt && sep == CellSeparator::Tab ? 3 : 2;
    // The recorders' own exports, opened on the other recorder.
    if (!headerLine && sep == CellSeparator::Tab && rec.cells.size() == (kind == Run::Yt ? 2 : 3))
        return Refused(QStringLiteral("Zeile %1: eine Datei des %2, nicht des %3")
                           .arg(rec.line)
                           .arg(KindName(kind == Run::Yt ? Run::Bits : Run::Yt), KindName(kind)));
    bool firstRow = true;
    do {
        if (rec.blank())
            continue;
        if (rec.cells.size() < want)
            return Refused(QStringLiteral("Zeile %1: %2 Spalten erwartet, %3 gefunden").arg(rec.line).arg(want).arg(rec.cells.size()));
        for (int c = used; c < rec.cells.size(); ++c)
            if (!rec.cells.at(c).trimmed().isEmpty())
                skipped.add(c, headerLine ? first.cells.value(c) : QString());
        const QString bCell = rec.cells.value(2);
        if (kind == Run::Yt) {
            const bool hasB = !bCell.trimmed().isEmpty();
            if (firstRow)
                run.hasB = hasB;
            else if (hasB != run.hasB)
                return Refused(QStringLiteral("Zeile %1: die dritte Spalte ist hier %2, davor nicht")
                                   .arg(rec.line)
                                   .arg(hasB ? QStringLiteral("gefüllt") : QStringLiteral("leer")));
        }
        firstRow = false;
        const QString error = TakeSample(run, rec.line, rec.cells.at(0), rec.cells.at(1), run.hasB ? &bCell : nullptr, sep);
        if (!error.isEmpty())
            return Refused(error);
    } while (records.next(rec));
    if (!records.error().isEmpty())
        return Refused(records.error());
    RunsRead result;
    result.runs << run;
    result.note = skipped.note();
    return result;
}

}  // namespace

namespace {
// Element by element: QList's own comparison passes an empty list's null data to memcmp.
bool SameValues(const QVector<double>& x, const QVector<double>& y)
{
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
}
}  // namespace

bool Run::sameAs(const Run& other) const
{
    return name == other.name && sameSamples(other);
}

bool Run::sameSamples(const Run& other) const
{
    return kind == other.kind && hasB == other.hasB && SameValues(t, other.t) && SameValues(a, other.a) &&
           SameValues(b, other.b) && scaleA.unit() == other.scaleA.unit() && scaleB.unit() == other.scaleB.unit();
}

Run YtRunFrom(const YtRecorder& recorder)
{
    Run run;
    run.kind = Run::Yt;
    run.scaleA = recorder.scaleA();
    run.scaleB = recorder.scaleB();
    const int n = recorder.count();
    run.t.reserve(n);
    run.a.reserve(n);
    run.b.reserve(n);
    for (int i = 0; i < n; ++i) {
        const YtRecorder::YTSample& s = recorder.samples()[size_t(i)];
        run.t << s.Time / 1000.0;
        run.a << run.scaleA.value(s.A);
        run.b << run.scaleB.value(s.B);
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
    if (!YtChannelNeedsB(channel)) {
        value = a;
        return true;
    }
    if (!run.hasB || i >= run.b.size() || channel < 0 || channel >= kYtChannelCount)
        return false;
    value = FormYtChannel(channel, a, run.b.at(i), PlainArithmetic());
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
            header << InputColumn(QStringLiteral("A"), run.scaleA);
            if (run.hasB)
                header << InputColumn(QStringLiteral("B"), run.scaleB);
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
            cells << ExactDecimal(run.t.at(i), 3);  // the recorders' milliseconds exactly
            if (run.kind == Run::Bits) {
                cells << QString::number(qRound(run.a.at(i)));
            } else {
                cells << ExactDecimal(run.a.at(i), run.scaleA.decimals());
                if (run.hasB)
                    cells << ExactDecimal(run.b.at(i), run.scaleB.decimals());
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
    QString text, error;
    if (!DecodeText(bytes, text, error))
        return Refused(error);
    if (text.trimmed().isEmpty())
        return Refused(QStringLiteral("Zeile 1: die Datei ist leer"));
    const CellSeparator separator = SeparatorOfText(text);
    CsvRecords records(text, QChar::fromLatin1(CellSeparatorChar(separator)));
    Record first;
    if (!records.nextFilled(first))
        return Refused(records.error().isEmpty() ? QStringLiteral("Zeile 1: die Datei ist leer") : records.error());
    const QString timeSuffix = kGroupSeparator + kTimeColumn;
    const bool runsHeader = std::any_of(first.cells.begin(), first.cells.end(),
                                        [&](const QString& c) { return c.trimmed().endsWith(timeSuffix); });
    if (runsHeader)
        return ReadRunsCsv(records, first, kind, fileRunName, separator);
    return ReadTable(records, first, kind, fileRunName, separator);
}

RunsRead ReadRunsFile(const QString& path, Run::Kind kind)
{
    QFile file;
    switch (OpenPlainFile(path, file)) {
    case PlainFileOpen::Opened:
        break;
    case PlainFileOpen::Missing:
        return Refused(QStringLiteral("die Datei gibt es nicht"));
    case PlainFileOpen::NotPlain:
        return Refused(QStringLiteral("das ist keine gewöhnliche Datei"));
    case PlainFileOpen::Unreadable:
        return Refused(QStringLiteral("die Datei lässt sich nicht lesen"));
    }
    if (file.size() > kMaxFileBytes)
        return Refused(QStringLiteral("die Datei ist mit %1 MB zu groß für Messungen (höchstens %2 MB)")
                           .arg(double(file.size()) / (1024 * 1024), 0, 'f', 1)
                           .arg(kMaxFileBytes / (1024 * 1024))
                           .replace(QLatin1Char('.'), QLatin1Char(',')));
    // At most one byte more than allowed, whatever the size said: a file in /proc tells none.
    QByteArray bytes;
    while (bytes.size() <= kMaxFileBytes) {
        const QByteArray part = file.read(kMaxFileBytes + 1 - bytes.size());
        if (part.isEmpty())
            break;
        bytes += part;
    }
    if (file.error() != QFileDevice::NoError)
        return Refused(QStringLiteral("die Datei lässt sich nicht lesen"));
    if (bytes.size() > kMaxFileBytes)
        return Refused(QStringLiteral("die Datei ist zu groß für Messungen (höchstens %1 MB)").arg(kMaxFileBytes / (1024 * 1024)));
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

void KeptRuns::dropAt(int index)
{
    const int id = m_runs.takeAt(index).id;
    if (m_storeRun == id)
        m_storeRun = -1;
    if (m_selected == id) {
        m_selected = -1;
        emit selectedChanged();
    }
}

int KeptRuns::oldestOpened() const
{
    for (int i = 0; i < m_runs.size(); ++i)
        if (m_runs.at(i).opened)
            return i;
    return -1;
}

QString KeptRuns::keepRecording(Run run)
{
    run.id = m_nextId++;
    run.kind = m_kind;
    run.opened = false;
    run.name = QStringLiteral("Messung %1").arg(++m_recordings);
    m_storeRun = run.id;
    m_runs << run;
    QStringList dropped;
    while (m_runs.size() > kMaxRuns) {
        const int opened = oldestOpened();
        const int i = opened >= 0 ? opened : 0;
        dropped << m_runs.at(i).name;
        dropAt(i);
    }
    emit changed();
    if (dropped.isEmpty())
        return QString();
    return QStringLiteral(" Höchstens %1 Messungen: %2 entfernt").arg(kMaxRuns).arg(dropped.join(QStringLiteral(", ")));
}

KeptRuns::Opened KeptRuns::addOpened(QVector<Run> runs)
{
    QStringList copies, dropped, noRoom;
    QVector<Run> fresh;
    for (Run& run : runs) {
        auto same = [&](const Run& kept) { return kept.sameSamples(run); };
        if (std::any_of(m_runs.begin(), m_runs.end(), same) || std::any_of(fresh.begin(), fresh.end(), same)) {
            copies << run.name;
            continue;
        }
        run.kind = m_kind;
        run.opened = true;
        fresh << run;
    }
    // Older opened runs make room; a recording of the session never goes for a file.
    while (m_runs.size() + fresh.size() > kMaxRuns && oldestOpened() >= 0) {
        dropped << m_runs.at(oldestOpened()).name;
        dropAt(oldestOpened());
    }
    while (m_runs.size() + fresh.size() > kMaxRuns)
        noRoom.prepend(fresh.takeLast().name);
    for (Run& run : fresh) {
        run.id = m_nextId++;
        m_runs << run;
    }
    Opened result;
    result.added = int(fresh.size());
    QStringList remarks;
    if (!copies.isEmpty())
        remarks << QStringLiteral("schon da: %1").arg(copies.join(QStringLiteral(", ")));
    if (!dropped.isEmpty())
        remarks << QStringLiteral("Höchstens %1 Messungen: %2 entfernt").arg(kMaxRuns).arg(dropped.join(QStringLiteral(", ")));
    if (!noRoom.isEmpty())
        remarks << QStringLiteral("Höchstens %1 Messungen: %2 nicht geöffnet").arg(kMaxRuns).arg(noRoom.join(QStringLiteral(", ")));
    result.remarks = remarks.join(QStringLiteral("; "));
    if (result.added > 0 || !dropped.isEmpty())
        emit changed();
    return result;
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
