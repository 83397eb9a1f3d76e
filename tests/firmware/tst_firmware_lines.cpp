// The built-in firmware table: the records the uploader sends to the board page by page.
#include <QFile>
#include <QTest>

#include "firmwarelines.h"

namespace {
struct Record {
    int count = 0;
    int address = 0;
    int type = 0;
    QByteArray data;
    bool checksumOk = false;
};

// Decodes one record; false when it is not well-formed Intel HEX in upper case.
bool decode(const QByteArray& line, Record* r)
{
    if (line.size() < 11 || line.at(0) != ':' || (line.size() - 1) % 2)
        return false;
    for (qsizetype i = 1; i < line.size(); ++i) {
        const char c = line.at(i);
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    const QByteArray bytes = QByteArray::fromHex(line.mid(1));
    r->count = quint8(bytes.at(0));
    if (bytes.size() != r->count + 5)
        return false;
    r->address = (quint8(bytes.at(1)) << 8) | quint8(bytes.at(2));
    r->type = quint8(bytes.at(3));
    r->data = bytes.mid(4, r->count);
    int sum = 0;
    for (char b : bytes)
        sum += quint8(b);
    r->checksumOk = (sum & 0xFF) == 0;
    return true;
}
}  // namespace

class TestFirmwareLines : public QObject {
    Q_OBJECT
private slots:
    void tableIsTheCommittedHexFile();
    void recordsAreContiguousDataFromZeroThenEnd();
    void noRecordCrossesAFlashPage();
};

// The table is generated from the HEX file at build time; it must hold exactly its lines.
void TestFirmwareLines::tableIsTheCommittedHexFile()
{
    QFile file(QStringLiteral(BROVANT_FIRMWARE_HEX));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    QList<QByteArray> fileLines = file.readAll().split('\n');
    if (!fileLines.isEmpty() && fileLines.last().isEmpty())
        fileLines.removeLast();
    for (QByteArray& l : fileLines) {
        if (l.endsWith('\r'))
            l.chop(1);
    }
    QCOMPARE(FirmwareLineCount, int(fileLines.size()));
    for (int i = 0; i < FirmwareLineCount; ++i)
        QCOMPARE(QByteArray(FirmwareLines[i]), fileLines.at(i));
}

void TestFirmwareLines::recordsAreContiguousDataFromZeroThenEnd()
{
    QVERIFY(FirmwareLineCount >= 2);
    int next = 0;
    for (int i = 0; i < FirmwareLineCount; ++i) {
        Record r;
        const QByteArray line(FirmwareLines[i]);
        QVERIFY2(decode(line, &r), qPrintable(QStringLiteral("line %1 is no record: %2").arg(i + 1).arg(QString::fromLatin1(line))));
        QVERIFY2(r.checksumOk, qPrintable(QStringLiteral("line %1: wrong checksum").arg(i + 1)));
        if (i == FirmwareLineCount - 1) {
            QCOMPARE(line, QByteArray(":00000001FF"));
            break;
        }
        QVERIFY2(r.type == 0x00, qPrintable(QStringLiteral("line %1: record type %2").arg(i + 1).arg(r.type)));
        QVERIFY2(r.count > 0, qPrintable(QStringLiteral("line %1: empty data record").arg(i + 1)));
        QVERIFY2(r.address == next,
                 qPrintable(QStringLiteral("line %1: address 0x%2, expected 0x%3")
                                .arg(i + 1).arg(r.address, 4, 16, QLatin1Char('0')).arg(next, 4, 16, QLatin1Char('0'))));
        next += r.count;
    }
    // The image ends below the bootloader of the Uno (0x7E00).
    QVERIFY(next > 0 && next <= 0x7E00);
}

// The uploader fills 128-byte pages in record order; a record across a page border would
// not fit into the page buffer.
void TestFirmwareLines::noRecordCrossesAFlashPage()
{
    for (int i = 0; i < FirmwareLineCount - 1; ++i) {
        Record r;
        QVERIFY(decode(QByteArray(FirmwareLines[i]), &r));
        QVERIFY2(r.address / 128 == (r.address + r.count - 1) / 128,
                 qPrintable(QStringLiteral("line %1 crosses a page border").arg(i + 1)));
    }
}

QTEST_GUILESS_MAIN(TestFirmwareLines)
#include "tst_firmware_lines.moc"
