#include <QtTest>
#include "recordertables.h"
#include "voltsdivisor.h"

// What a channel's value means: raw counts and a scale give the value, its text and its unit, for
// every channel of the Y-t recorder and both voltage scales.
class TstChannelScale : public QObject {
    Q_OBJECT
private slots:
    void channelValueAndText_data();
    void channelValueAndText();
    void voltageScaleHandsOutTheSwitchedScale();
    void otherUnit();
};

void TstChannelScale::channelValueAndText_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<double>("countsPerVolt");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unit");
    const double v5 = kVoltsDivisor5V, v3 = kVoltsDivisor3V3;
    // A 120 and B 64 counts; every combination is formed from the counts and divided once.
    QTest::newRow("A, 5 V") << int(ChA) << 120 << 64 << v5 << 120 / v5 << "2,35" << "V";
    QTest::newRow("B, 5 V") << int(ChB) << 120 << 64 << v5 << 64 / v5 << "1,25" << "V";
    QTest::newRow("A und B shows A") << int(ChAB) << 120 << 64 << v5 << 120 / v5 << "2,35" << "V";
    QTest::newRow("A-B") << int(ChAminusB) << 120 << 64 << v5 << 56 / v5 << "1,10" << "V";
    QTest::newRow("B-A") << int(ChBminusA) << 120 << 64 << v5 << -56 / v5 << "-1,10" << "V";
    QTest::newRow("A+B") << int(ChAplusB) << 120 << 64 << v5 << 184 / v5 << "3,61" << "V";
    QTest::newRow("A*B, 5 V") << int(ChAtimesB) << 120 << 64 << v5 << 7680 / v5 / v5 << "2,95" << "V²";
    QTest::newRow("A, 3,3 V") << int(ChA) << 120 << 64 << v3 << 120 / v3 << "1,55" << "V";
    QTest::newRow("B, 3,3 V, top") << int(ChB) << 0 << 255 << v3 << 255 / v3 << "3,30" << "V";
    QTest::newRow("A*B, 3,3 V") << int(ChAtimesB) << 120 << 64 << v3 << 7680 / v3 / v3 << "1,29" << "V²";
    // Products of the largest counts stay in 64 bits.
    QTest::newRow("A*B of 70000 counts") << int(ChAtimesB) << 70000 << 70000 << 1.0 << 4.9e9 << "4900000000,00" << "V²";
}

void TstChannelScale::channelValueAndText()
{
    QFETCH(int, channel);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(double, countsPerVolt);
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(QString, unit);
    const ChannelScale input = ChannelScale::Volts(countsPerVolt);
    const ChannelScale scale = YtChannelScale(channel, input, input);
    const double v = YtChannelValue(channel, a, b, scale);
    QCOMPARE(v, value);  // to the last bit: the values the chart, the export and the fits had
    QCOMPARE(scale.text(v), text);
    QCOMPARE(scale.unit(), unit);
}

void TstChannelScale::voltageScaleHandsOutTheSwitchedScale()
{
    VoltageScale switchable;
    QCOMPARE(switchable.inputScale(), ChannelScale());
    QCOMPARE(switchable.inputScale().top(), 5.0);
    QCOMPARE(switchable.inputScale().axisMax(), 5.0);
    QCOMPARE(switchable.inputScale().meterScale(), QString("0;1;2;3;4;5"));

    switchable.setLowVoltage(true);
    const ChannelScale low = switchable.inputScale();
    QCOMPARE(low.countsPerUnit(), kVoltsDivisor3V3);
    QCOMPARE(low.text(low.value(255)), QString("3,30"));
    QCOMPARE(low.axisMax(), 3.5);
    QCOMPARE(low.axisStep(), 0.5);
    QCOMPARE(low.meterScale(), QString("0;;;1;;;2;;;3;3.3"));
    QVERIFY(low != ChannelScale());
}

void TstChannelScale::otherUnit()
{
    const ChannelScale celsius = ChannelScale::ForUnit("°C");
    QCOMPARE(celsius.unit(), QString("°C"));
    QCOMPARE(celsius.text(-12.345), QString("-12,35"));
    QVERIFY(celsius.symbol().isEmpty());  // no "U": the readout names the channel instead
    QCOMPARE(ChannelScale::ForUnit("V"), ChannelScale());
    QCOMPARE(YtChannelScale(ChAtimesB, celsius, ChannelScale()).unit(), QString("°C·V"));
    QCOMPARE(YtChannelScale(ChAplusB, celsius, celsius).unit(), QString("°C"));
}

QTEST_GUILESS_MAIN(TstChannelScale)
#include "tst_channelscale.moc"
