#include "channelscale.h"
#include "voltsdivisor.h"

ChannelScale ChannelScale::Volts(double countsPerVolt)
{
    ChannelScale s;
    s.m_countsPerUnit = countsPerVolt;
    if (countsPerVolt == kVoltsDivisor3V3) {
        // 3,3 V at the top: the chart shows half a volt more, in half-volt steps.
        s.m_axisMax = 3.5;
        s.m_axisStep = 0.5;
        s.m_meterScale = QStringLiteral("0;;;1;;;2;;;3;3.3");
    }
    return s;
}

ChannelScale ChannelScale::Sum(const ChannelScale& a, const ChannelScale& b)
{
    (void)b;
    return a;
}

ChannelScale ChannelScale::Product(const ChannelScale& a, const ChannelScale& b)
{
    ChannelScale s = a;
    s.m_secondFactor = b.m_countsPerUnit;
    s.m_quantity.clear();
    s.m_symbol.clear();
    s.m_unit = a.m_unit == b.m_unit ? a.m_unit + QStringLiteral("²") : a.m_unit + QStringLiteral("·") + b.m_unit;
    s.m_axisMin = 0;
    s.m_axisMax = a.top() * b.top();
    s.m_axisStep = 0;
    s.m_meterScale.clear();
    return s;
}

ChannelScale ChannelScale::ForUnit(const QString& unit)
{
    ChannelScale s;
    if (unit == s.m_unit)
        return s;
    s.m_quantity.clear();
    s.m_symbol.clear();
    s.m_unit = unit;
    return s;
}

QString ChannelScale::text(double value) const
{
    // The decimal comma of the German window and of the exports, whatever the system's locale;
    // the sign is always '-' and digits are never grouped.
    return QString::number(value, 'f', m_decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

bool ChannelScale::operator==(const ChannelScale& o) const
{
    return m_countsPerUnit == o.m_countsPerUnit && m_secondFactor == o.m_secondFactor && m_quantity == o.m_quantity &&
           m_symbol == o.m_symbol && m_unit == o.m_unit && m_decimals == o.m_decimals && m_axisMin == o.m_axisMin &&
           m_axisMax == o.m_axisMax && m_axisStep == o.m_axisStep && m_meterScale == o.m_meterScale;
}
