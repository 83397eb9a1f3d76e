/*
 * Maps the panel's list positions to TriggerSetting values and back, and decides from two
 * successive samples whether a Y-t or bit trigger fires. The list builders and the item functions
 * must agree on order. Item 0 is immediate in both lists, and positions outside the known range
 * fall back to immediate.
 */
#include "trigger.h"
#include "measurementexport.h"

namespace {
// Pre-trigger shares in list order; PreTriggerItems, PreTriggerPercentAt and PreTriggerItem all
// read this array.
constexpr int kPreTriggerPercents[] = {0, 10, 25, 50};
}

QStringList YtTriggerItems()
{
    return {QStringLiteral("sofort"), QStringLiteral("A steigt über"), QStringLiteral("A fällt unter"),
            QStringLiteral("B steigt über"), QStringLiteral("B fällt unter")};
}

TriggerSetting::Kind YtTriggerKind(int item)
{
    switch (item) {
    case 1: return TriggerSetting::ARises;
    case 2: return TriggerSetting::AFalls;
    case 3: return TriggerSetting::BRises;
    case 4: return TriggerSetting::BFalls;
    default: return TriggerSetting::Immediate;
    }
}

int YtTriggerItem(TriggerSetting::Kind kind)
{
    switch (kind) {
    case TriggerSetting::ARises: return 1;
    case TriggerSetting::AFalls: return 2;
    case TriggerSetting::BRises: return 3;
    case TriggerSetting::BFalls: return 4;
    default: return 0;
    }
}

QStringList BitTriggerItems()
{
    QStringList items{QStringLiteral("sofort"), QStringLiteral("Eingänge ändern sich")};
    for (int n = 0; n < 8; ++n)
        items << QStringLiteral("Eingang %1 wird 1").arg(n);
    for (int n = 0; n < 8; ++n)
        items << QStringLiteral("Eingang %1 wird 0").arg(n);
    return items;
}

void BitTriggerFromItem(int item, TriggerSetting& setting)
{
    // Input is reset first, so kinds without an input leave it at 0.
    setting.input = 0;
    if (item == 1) {
        setting.kind = TriggerSetting::InputsChange;
    } else if (item >= 2 && item < 10) {
        setting.kind = TriggerSetting::InputRises;
        setting.input = item - 2;
    } else if (item >= 10 && item < 18) {
        setting.kind = TriggerSetting::InputFalls;
        setting.input = item - 10;
    } else {
        setting.kind = TriggerSetting::Immediate;
    }
}

int BitTriggerItem(const TriggerSetting& setting)
{
    switch (setting.kind) {
    case TriggerSetting::InputsChange: return 1;
    // The input is clamped, so an out-of-range value still maps to an existing list item.
    case TriggerSetting::InputRises: return 2 + std::clamp(setting.input, 0, 7);
    case TriggerSetting::InputFalls: return 10 + std::clamp(setting.input, 0, 7);
    default: return 0;
    }
}

QStringList PreTriggerItems()
{
    QStringList items;
    for (int p : kPreTriggerPercents)
        items << QStringLiteral("%1 %").arg(p);
    return items;
}

int PreTriggerPercentAt(int item)
{
    // An index outside the list gives 0 %.
    return item >= 0 && item < int(std::size(kPreTriggerPercents)) ? kPreTriggerPercents[item] : 0;
}

int PreTriggerItem(int percent)
{
    for (int i = 0; i < int(std::size(kPreTriggerPercents)); ++i)
        if (kPreTriggerPercents[i] == percent)
            return i;
    return -1;
}

bool RisesThrough(double previous, double current, double threshold)
{
    // A previous value exactly at the threshold does not count: with a threshold of 2.5, going
    // from 2.5 to 2.6 does not fire, while going from 2.4 to 2.5 does.
    return previous < threshold && current >= threshold;
}

bool FallsThrough(double previous, double current, double threshold)
{
    return previous > threshold && current <= threshold;
}

bool YtTriggerFires(const TriggerSetting& t, int32_t prevA, int32_t prevB, int32_t a, int32_t b, const ChannelScale& scaleA,
                    const ChannelScale& scaleB)
{
    switch (t.kind) {
    // Raw samples pass through the channel's scale before they are compared with the threshold.
    case TriggerSetting::ARises: return RisesThrough(scaleA.value(prevA), scaleA.value(a), t.thresholdVolts);
    case TriggerSetting::AFalls: return FallsThrough(scaleA.value(prevA), scaleA.value(a), t.thresholdVolts);
    case TriggerSetting::BRises: return RisesThrough(scaleB.value(prevB), scaleB.value(b), t.thresholdVolts);
    case TriggerSetting::BFalls: return FallsThrough(scaleB.value(prevB), scaleB.value(b), t.thresholdVolts);
    default: return false;
    }
}

bool BitTriggerFires(const TriggerSetting& t, int32_t previous, int32_t inputs)
{
    // The input is clamped to 0..7; input 3 gives the mask 8.
    const int32_t bit = 1 << std::clamp(t.input, 0, 7);
    switch (t.kind) {
    // Only the low 8 bits are compared.
    case TriggerSetting::InputsChange: return ((previous ^ inputs) & 0xFF) != 0;
    case TriggerSetting::InputRises: return !(previous & bit) && (inputs & bit);
    case TriggerSetting::InputFalls: return (previous & bit) && !(inputs & bit);
    default: return false;
    }
}

QString ThresholdText(double volts, const ChannelScale& scale)
{
    // ExportNumber's text, a space, then the scale's unit.
    return ExportNumber(volts) + QLatin1Char(' ') + scale.unit();
}
