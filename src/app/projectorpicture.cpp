#include "projectorpicture.h"
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include "canvastext.h"
#include "interfacelink.h"
#include "iologic.h"
#include "latestreads.h"
#include "projectorpolling.h"
#include "session.h"
#include "voltsdivisor.h"

namespace {
// Shares of the height inside the margin: state line, the two voltages, inputs, outputs. For
// simulated values the state line is higher, at the inputs' and outputs' cost, so that its word
// is at least a third as high as the digits.
constexpr double kStateShare = 0.08;
constexpr double kStateShareSimulated = 0.14;
constexpr double kVoltShare = 0.26;
constexpr double kGapShare = 0.02;
constexpr double kInputsShare = 0.19;
constexpr double kOutputsShare = 0.17;
// The state word's capitals against the digits when simulated: a third, and a little to spare.
constexpr double kStateWordShare = 0.36;
// A digit fills this share of its voltage row's height (more than a sixth of a 16:9 view); the
// comma's tail below the base line still fits into the row.
constexpr double kDigitShare = 0.74;

const QString kVoltTemplate = QStringLiteral("A  0,00 V");  // the widest voltage line
const QString kScaleGap = QStringLiteral("    ");
const QString kInputsText = QStringLiteral("Eingänge");
const QString kOutputsText = QStringLiteral("Ausgänge");

QFont projectorFont(double pixelSize, bool bold)
{
    QFont f(ControlsFontFamily());
    f.setPixelSize(std::max(1, int(std::floor(pixelSize))));
    f.setBold(bold);
    return f;
}

// The largest pixel size (up to `wanted`) at which `text` is at most `width` wide.
double fitWidth(const QString& text, double wanted, double width, bool bold)
{
    const double advance = QFontMetricsF(projectorFont(100, bold)).horizontalAdvance(text) / 100.0;
    return advance > 0 ? std::min(wanted, width / advance) : wanted;
}

QRect takeRow(int& y, const QRect& inner, double share)
{
    const int h = int(std::lround(inner.height() * share));
    const QRect r(inner.left(), y, inner.width(), h);
    y += h;
    return r;
}

// Lamps (or outputs) in a row: bit 7 leftmost. `area` is the space between label and value.
std::array<QRect, 8> placeBits(const QRect& area)
{
    std::array<QRect, 8> out;
    const double cell = area.width() / 8.0;
    const int d = std::max(2, int(std::min(area.height() * 0.9, cell * 0.82)));
    for (int bit = 0; bit < 8; ++bit) {
        const int column = 7 - bit;
        const int cx = int(std::lround(area.left() + cell * (column + 0.5)));
        out[bit] = QRect(cx - d / 2, area.center().y() - d / 2, d, d);
    }
    return out;
}

// A lamp (round) or an output place, lit or dark, filling a picture of `d` x `d` logical pixels.
QImage placePicture(int d, qreal ratio, bool round, bool lit, bool stale = false)
{
    const QColor on = !round ? ProjectorColors::kOutputOn : stale ? ProjectorColors::kStaleLampOn : ProjectorColors::kLampOn;
    QImage image(QSize(d, d) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(lit ? on : ProjectorColors::kOff);
    const double rim = std::max(1.0, d / 24.0);
    p.setPen(QPen(lit ? on : ProjectorColors::kOffRim, rim));
    const QRectF body = QRectF(0, 0, d, d).adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2);
    if (round)
        p.drawEllipse(body);
    else
        p.drawRoundedRect(body, d * 0.12, d * 0.12);
    return image;
}

void drawBits(QPainter& p, const ProjectorLayout& l, const std::array<QRect, 8>& places, int32_t value, bool round,
              bool stale, const QRect& dirty)
{
    using Place = ProjectorLayout::Place;
    for (int bit = 0; bit < 8; ++bit) {
        const QRect& r = places[bit];
        if (!dirty.isNull() && !dirty.intersects(r))
            continue;
        const bool lit = value >= 0 && ((value >> bit) & 1);
        const Place place = !round ? (lit ? Place::OutputOn : Place::OutputOff)
                                   : !lit ? Place::LampOff : stale ? Place::LampOnStale : Place::LampOn;
        p.drawImage(r.topLeft(), (*l.places)[place]);
        l.bit->draw(p, r, Qt::AlignHCenter, QString::number(bit), lit ? ProjectorColors::kOnDigit : ProjectorColors::kOffDigit);
    }
}

bool meets(const QRect& dirty, const QRect& r)
{
    return dirty.isNull() || dirty.intersects(r);
}
}  // namespace

GlyphPictures::GlyphPictures(const QFont& font, qreal ratio) : m_font(font), m_ratio(ratio)
{
    const QFontMetricsF fm(font);
    m_ascent = fm.ascent();
    m_descent = fm.descent();
}

qreal GlyphPictures::advance(const QString& text) const
{
    return QFontMetricsF(m_font).horizontalAdvance(text);
}

qreal GlyphPictures::outlineWidth() const
{
    return std::max(1.5, m_font.pixelSize() / 24.0);
}

const GlyphPictures::Picture& GlyphPictures::picture(QChar c, const QColor& color, bool hollow)
{
    const quint64 key = (quint64(hollow) << 48) | (quint64(color.rgba()) << 16) | c.unicode();
    auto it = m_pictures.constFind(key);
    if (it != m_pictures.constEnd())
        return *it;
    // The ink box of the character with a pixel to spare for the anti-aliased edge.
    const QRectF ink = QFontMetricsF(m_font).boundingRect(c).adjusted(-1, -1, 1, 1);
    Picture pic;
    pic.offset = QPointF(std::floor(ink.left()), std::floor(ink.top()));
    const QSize logical(int(std::ceil(ink.right() - pic.offset.x())), int(std::ceil(ink.bottom() - pic.offset.y())));
    pic.image = QImage((QSizeF(logical) * m_ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    pic.image.setDevicePixelRatio(m_ratio);
    pic.image.fill(Qt::transparent);
    QPainter gp(&pic.image);
    gp.setRenderHint(QPainter::TextAntialiasing, true);
    if (hollow) {
        // The outline drawn inside the character only, so that it keeps the solid one's size.
        QPainterPath path;
        path.addText(-pic.offset, m_font, QString(c));
        gp.setRenderHint(QPainter::Antialiasing, true);
        gp.setClipPath(path);
        gp.setPen(QPen(color, 2 * outlineWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        gp.setBrush(Qt::NoBrush);
        gp.drawPath(path);
    } else {
        gp.setFont(m_font);
        gp.setPen(color);
        gp.drawText(-pic.offset, QString(c));
    }
    gp.end();
    return *m_pictures.insert(key, pic);
}

void GlyphPictures::draw(QPainter& p, QPointF origin, const QString& text, const QColor& color, bool hollow)
{
    const QFontMetricsF fm(m_font);
    // Whole device pixels, so that a picture is copied and not resampled.
    qreal x = origin.x();
    const qreal y = std::round(origin.y() * m_ratio) / m_ratio;
    for (const QChar c : text) {
        if (!c.isSpace()) {
            const Picture& pic = picture(c, color, hollow);
            p.drawImage(QPointF(std::round((x + pic.offset.x()) * m_ratio) / m_ratio, y + pic.offset.y()), pic.image);
        }
        x += fm.horizontalAdvance(c);
    }
}

void GlyphPictures::draw(QPainter& p, const QRect& r, Qt::Alignment align, const QString& text, const QColor& color,
                         bool hollow)
{
    const qreal width = advance(text);
    qreal x = r.left();
    if (align & Qt::AlignRight)
        x = r.left() + r.width() - width;
    else if (align & Qt::AlignHCenter)
        x = r.left() + (r.width() - width) / 2;
    const qreal baseline = r.top() + (r.height() + m_ascent - m_descent) / 2;
    draw(p, QPointF(x, baseline), text, color, hollow);
}

ProjectorValues CurrentProjectorValues(const Session& session)
{
    const LatestReads& reads = session.latestReads();
    const ConnectionState& state = session.connectionState();
    ProjectorValues v;
    v.a = reads.analogA();
    v.b = reads.analogB();
    v.inputs = reads.inputs();
    v.outputs = session.link().LastOutputs();
    v.mode = state.mode();
    v.lowVoltage = session.voltageScale().lowVoltage();
    v.scale = session.voltageScale().inputScale();
    v.ageA = ValueAgeText(reads.ageMs(LatestReads::A));
    v.ageB = ValueAgeText(reads.ageMs(LatestReads::B));
    v.ageInputs = ValueAgeText(reads.ageMs(LatestReads::Inputs));
    return v;
}

QString ProjectorVoltText(QChar input, int32_t raw, const ChannelScale& scale)
{
    const QString number = raw < 0 ? QStringLiteral("–,––") : scale.text(scale.value(raw));
    return QString(input) + QStringLiteral("  ") + number + QLatin1Char(' ') + scale.unit();
}

QString ProjectorByteText(int32_t value)
{
    return value < 0 ? QStringLiteral("–") : QString::number(value);
}

QString ProjectorScaleText(bool lowVoltage)
{
    return lowVoltage ? QStringLiteral("3,3 V") : QString();
}

QColor ProjectorColors::forMode(ConnectionState::Mode mode)
{
    switch (mode) {
    case ConnectionState::Mode::Hardware: return kHardware;
    case ConnectionState::Mode::Lost: return kLost;
    case ConnectionState::Mode::Simulation: break;
    }
    return kSimulation;
}

QColor ProjectorColors::forValue(ConnectionState::Mode mode, bool stale)
{
    if (stale)
        return kStale;
    return SimulatedLook(mode) ? forMode(mode) : kText;
}

ProjectorLayout LayoutProjector(QSize size, qreal ratio, bool simulatedLook)
{
    ProjectorLayout l;
    l.size = size;
    l.ratio = ratio;
    l.simulatedLook = simulatedLook;
    const int pad = std::max(2, int(std::lround(std::min(size.width(), size.height()) * 0.025)));
    const QRect inner = QRect(QPoint(0, 0), size).adjusted(pad, pad, -pad, -pad);
    const double moreState = simulatedLook ? kStateShareSimulated - kStateShare : 0.0;
    int y = inner.top();
    l.stateRow = takeRow(y, inner, kStateShare + moreState);
    l.voltRow[0] = takeRow(y, inner, kVoltShare);
    l.voltRow[1] = takeRow(y, inner, kVoltShare);
    y += int(std::lround(inner.height() * kGapShare));
    const QRect inputsRow = takeRow(y, inner, kInputsShare - moreState / 2);
    y += int(std::lround(inner.height() * kGapShare));
    const QRect outputsRow = takeRow(y, inner, kOutputsShare - moreState / 2);

    // The voltages: a digit kDigitShare of the row high, unless the line is then too wide.
    const QFont probe = projectorFont(100, true);
    const double digitPerPixel = QFontMetricsF(probe).tightBoundingRect(QStringLiteral("0")).height() / 100.0;
    const double capPerPixel = QFontMetricsF(probe).tightBoundingRect(QStringLiteral("H")).height() / 100.0;
    double voltSize = fitWidth(kVoltTemplate, l.voltRow[0].height() * kDigitShare / digitPerPixel, inner.width(), true);

    // The state line: the longest state and the scale side by side. Simulated values have the
    // word as large as a third of the digits; where the width does not allow that, the digits
    // become smaller instead.
    const QString stateLine = ConnectionState::modeText(ConnectionState::Mode::Lost) + kScaleGap + QStringLiteral("3,3 V");
    if (simulatedLook) {
        const double wanted = std::min(voltSize * digitPerPixel * kStateWordShare / capPerPixel,
                                       l.stateRow.height() * 0.7);
        const double stateSize = std::floor(fitWidth(stateLine, wanted, inner.width(), true));
        l.stateFont = projectorFont(stateSize, true);
        voltSize = std::min(voltSize, stateSize * capPerPixel / (kStateWordShare * digitPerPixel));
    } else {
        l.stateFont = projectorFont(fitWidth(stateLine, l.stateRow.height() * 0.7, inner.width(), true), true);
    }
    // The voltage lines, and the age of an old voltage: beside the line in two lines ("vor" above
    // "8 s"), or below it in one, whichever allows the larger characters; at most half and, where
    // the view allows, at least 0.3 of the digits' size. Where neither place has that room, the
    // lines move left, and if need be become smaller, to make it beside them.
    const QString widestAge = WidestValueAgeText();
    const QString widestNumber = widestAge.mid(widestAge.indexOf(QLatin1Char(' ')) + 1);
    const QFontMetricsF probeAge(projectorFont(100, true));
    const double lineHeightPerPixel = (probeAge.ascent() + probeAge.descent()) / 100.0;
    const int gap = pad;
    auto placeVolts = [&](double size, int left) {  // left < 0: centred; returns the age's size
        l.voltFont = projectorFont(size, true);
        const QFontMetricsF vm(l.voltFont);
        // The ink from the top of the digits to the end of the comma's tail, centred in the row.
        const double digit = vm.tightBoundingRect(QStringLiteral("0")).height();
        const double tail = std::max(0.0, vm.tightBoundingRect(QStringLiteral(",")).bottom());
        const double lineWidth = vm.horizontalAdvance(kVoltTemplate);
        const int voltLeft = left >= 0 ? left : int(std::lround(inner.left() + (inner.width() - lineWidth) / 2));
        for (int i = 0; i < 2; ++i) {
            const double top = l.voltRow[i].top() + (l.voltRow[i].height() - digit - tail) / 2;
            l.voltOrigin[i] = QPoint(voltLeft, int(std::lround(top + digit)));
        }
        const double ageMax = size * 0.5;
        const int besideLeft = int(std::ceil(voltLeft + lineWidth)) + gap;
        const int besideWidth = inner.right() + 1 - besideLeft;
        const double besideSize = besideWidth <= 0 ? 0.0
                                                   : std::min(fitWidth(widestNumber, ageMax, besideWidth, true),
                                                              l.voltRow[0].height() * 0.8 / (2 * lineHeightPerPixel));
        const int belowTop = int(std::ceil(tail)) + gap / 2;  // from the base line
        const int belowHeight = l.voltRow[0].bottom() + 1 - (l.voltOrigin[0].y() + belowTop);
        const double belowSize = belowHeight <= 0 ? 0.0
                                                  : std::min(fitWidth(widestAge, ageMax, inner.width(), true),
                                                             belowHeight / lineHeightPerPixel);
        l.voltAgeTwoLines = besideSize >= belowSize;
        for (int i = 0; i < 2; ++i) {
            if (l.voltAgeTwoLines) {
                l.voltAgeArea[i] = QRect(besideLeft, l.voltRow[i].top(), std::max(0, besideWidth), l.voltRow[i].height());
            } else {
                const int top = l.voltOrigin[i].y() + belowTop;
                l.voltAgeArea[i] = QRect(inner.left(), top, inner.width(), std::max(0, l.voltRow[i].bottom() + 1 - top));
            }
        }
        return std::max(besideSize, belowSize);
    };
    constexpr double kLeastAge = 0.3;
    double ageSize = placeVolts(voltSize, -1);
    if (ageSize < voltSize * kLeastAge) {
        const QFontMetricsF unit(projectorFont(100, true));
        const double lineAdvance = unit.horizontalAdvance(kVoltTemplate) / 100.0;
        const double numberAdvance = unit.horizontalAdvance(widestNumber) / 100.0;
        // Line, gap and the age's column side by side, from the left edge.
        const double needed = (lineAdvance + kLeastAge * numberAdvance) * voltSize + gap + 2;
        if (needed > inner.width())
            voltSize = (inner.width() - gap - 2) / (lineAdvance + kLeastAge * numberAdvance);
        ageSize = placeVolts(voltSize, std::max(inner.left(), int(std::floor(inner.right() + 1 - std::min<double>(needed, inner.width())))));
    }
    l.voltAgeFont = projectorFont(ageSize, true);

    // Inputs and outputs: label column, eight places, value column; both rows share the columns.
    const int rowH = std::min(inputsRow.height(), outputsRow.height());
    l.labelFont = projectorFont(fitWidth(kInputsText.length() >= kOutputsText.length() ? kInputsText : kOutputsText,
                                         rowH * 0.3, inner.width() * 0.2, true),
                                true);
    l.valueFont = projectorFont(fitWidth(QStringLiteral("255"), rowH * 0.5, inner.width() * 0.13, true), true);
    const QFontMetricsF lm(l.labelFont), nm(l.valueFont);
    const int labelW = int(std::ceil(std::max(lm.horizontalAdvance(kInputsText), lm.horizontalAdvance(kOutputsText))))
                       + pad;
    const int valueW = int(std::ceil(nm.horizontalAdvance(QStringLiteral("255")))) + pad;
    auto columns = [&](const QRect& row, QRect& label, QRect& value) {
        label = QRect(row.left(), row.top(), labelW, row.height());
        value = QRect(row.right() - valueW + 1, row.top(), valueW, row.height());
        return QRect(label.right() + 1, row.top(), value.left() - label.right() - 1, row.height());
    };
    l.lamps = placeBits(columns(inputsRow, l.inputsLabel, l.inputsValue));
    l.outputs = placeBits(columns(outputsRow, l.outputsLabel, l.outputsValue));
    // The inputs' age goes below their name, in the name's column.
    l.inputsAgeFont = projectorFont(fitWidth(widestAge, l.labelFont.pixelSize(), labelW - pad, true), true);
    l.bitFont = projectorFont(std::min(l.lamps[0].height(), l.outputs[0].height()) * 0.55, true);
    l.volt = std::make_shared<GlyphPictures>(l.voltFont, ratio);
    l.state = std::make_shared<GlyphPictures>(l.stateFont, ratio);
    l.label = std::make_shared<GlyphPictures>(l.labelFont, ratio);
    l.value = std::make_shared<GlyphPictures>(l.valueFont, ratio);
    l.bit = std::make_shared<GlyphPictures>(l.bitFont, ratio);
    l.voltAge = std::make_shared<GlyphPictures>(l.voltAgeFont, ratio);
    l.inputsAge = std::make_shared<GlyphPictures>(l.inputsAgeFont, ratio);
    using Place = ProjectorLayout::Place;
    l.places = std::make_shared<std::array<QImage, Place::PlaceCount>>();
    auto& places = *l.places;
    const int outputD = l.outputs[0].width(), lampD = l.lamps[0].width();
    places[Place::OutputOff] = placePicture(outputD, ratio, false, false);
    places[Place::OutputOn] = placePicture(outputD, ratio, false, true);
    places[Place::LampOff] = placePicture(lampD, ratio, true, false);
    places[Place::LampOn] = placePicture(lampD, ratio, true, true);
    places[Place::LampOnStale] = placePicture(lampD, ratio, true, true, true);
    return l;
}

int ProjectorDigitHeight(const ProjectorLayout& layout)
{
    return int(std::lround(QFontMetricsF(layout.voltFont).tightBoundingRect(QStringLiteral("0")).height()));
}

int ProjectorStateCapHeight(const ProjectorLayout& layout)
{
    return int(std::lround(QFontMetricsF(layout.stateFont).tightBoundingRect(QStringLiteral("H")).height()));
}

namespace {
// The age of a voltage in its place: "vor" above the number beside the line, or all of it below.
void drawVoltAge(QPainter& p, const ProjectorLayout& l, const QRect& area, const QString& age)
{
    using namespace ProjectorColors;
    const int space = age.indexOf(QLatin1Char(' '));
    if (!l.voltAgeTwoLines || space < 0) {
        l.voltAge->draw(p, area, l.voltAgeTwoLines ? Qt::AlignLeft : Qt::AlignRight, age, kStale);
        return;
    }
    const QFontMetricsF fm(l.voltAgeFont);
    const int lineH = int(std::ceil(fm.ascent() + fm.descent()));
    const int top = area.center().y() - lineH;
    l.voltAge->draw(p, QRect(area.left(), top, area.width(), lineH), Qt::AlignLeft, age.left(space), kStale);
    l.voltAge->draw(p, QRect(area.left(), top + lineH, area.width(), lineH), Qt::AlignLeft, age.mid(space + 1), kStale);
}
}  // namespace

void PaintProjector(QPainter& p, const ProjectorLayout& l, const ProjectorValues& v, const QRect& dirty)
{
    using namespace ProjectorColors;
    p.fillRect(dirty.isNull() ? QRect(QPoint(0, 0), l.size) : dirty, kBackground);
    if (!l.volt)
        return;  // a layout that LayoutProjector did not make
    const bool hollow = SimulatedLook(v.mode);
    if (meets(dirty, l.stateRow)) {
        l.state->draw(p, l.stateRow, Qt::AlignLeft, ValueStateText(v.mode), forMode(v.mode));
        l.state->draw(p, l.stateRow, Qt::AlignRight, ProjectorScaleText(v.lowVoltage), kScale);
    }
    const int32_t raw[2] = {v.a, v.b};
    const QString* age[2] = {&v.ageA, &v.ageB};
    for (int i = 0; i < 2; ++i)
        if (meets(dirty, l.voltRow[i])) {
            // Kept inside its row, so that a repaint of the row covers all of it.
            p.save();
            p.setClipRect(l.voltRow[i], Qt::IntersectClip);
            l.volt->draw(p, l.voltOrigin[i], ProjectorVoltText(QLatin1Char(i == 0 ? 'A' : 'B'), raw[i], v.scale),
                         forValue(v.mode, !age[i]->isEmpty()), hollow);
            if (!age[i]->isEmpty())
                drawVoltAge(p, l, l.voltAgeArea[i], *age[i]);
            p.restore();
        }

    const bool inputsStale = !v.ageInputs.isEmpty();
    if (meets(dirty, l.inputsLabel)) {
        if (inputsStale) {
            // The name in the upper half, its age in the lower.
            const QRect& r = l.inputsLabel;
            const int half = r.height() / 2;
            l.label->draw(p, QRect(r.left(), r.top(), r.width(), half), Qt::AlignLeft, kInputsText, kLabel);
            l.inputsAge->draw(p, QRect(r.left(), r.top() + half, r.width(), r.height() - half), Qt::AlignLeft,
                              v.ageInputs, kStale);
        } else {
            l.label->draw(p, l.inputsLabel, Qt::AlignLeft, kInputsText, kLabel);
        }
    }
    if (meets(dirty, l.outputsLabel))
        l.label->draw(p, l.outputsLabel, Qt::AlignLeft, kOutputsText, kLabel);
    if (meets(dirty, l.inputsValue))
        l.value->draw(p, l.inputsValue, Qt::AlignRight, ProjectorByteText(v.inputs), forValue(v.mode, inputsStale), hollow);
    if (meets(dirty, l.outputsValue))
        l.value->draw(p, l.outputsValue, Qt::AlignRight, ProjectorByteText(v.outputs), kText);
    drawBits(p, l, l.lamps, v.inputs, true, inputsStale, dirty);
    drawBits(p, l, l.outputs, v.outputs, false, false, dirty);
}

QList<QRect> ProjectorChangedAreas(const ProjectorLayout& l, const ProjectorValues& before, const ProjectorValues& after)
{
    QList<QRect> areas;
    if (SimulatedLook(before.mode) != SimulatedLook(after.mode))
        return {QRect(QPoint(0, 0), l.size)};  // another layout: all of it
    const bool modeChanged = before.mode != after.mode;  // the values' colour too
    if (modeChanged || before.lowVoltage != after.lowVoltage)
        areas << l.stateRow;
    const bool scaleChanged = before.lowVoltage != after.lowVoltage || before.scale != after.scale;
    if (modeChanged || before.a != after.a || scaleChanged || before.ageA != after.ageA)
        areas << l.voltRow[0];
    if (modeChanged || before.b != after.b || scaleChanged || before.ageB != after.ageB)
        areas << l.voltRow[1];
    auto bits = [&](int32_t was, int32_t now, bool lookChanged, const std::array<QRect, 8>& places, const QRect& value) {
        if (was == now && !lookChanged)
            return;
        areas << value;
        for (int bit = 0; bit < 8; ++bit) {
            const bool litBefore = was >= 0 && ((was >> bit) & 1);
            const bool litNow = now >= 0 && ((now >> bit) & 1);
            if (litBefore != litNow || (lookChanged && litNow))
                areas << places[bit];
        }
    };
    if (before.ageInputs != after.ageInputs)
        areas << l.inputsLabel;
    // Greyed or not: the byte value and the lit lamps; the mode colours the byte value only.
    const bool inputsGreyed = before.ageInputs.isEmpty() != after.ageInputs.isEmpty();
    if (modeChanged)
        areas << l.inputsValue;
    bits(before.inputs, after.inputs, inputsGreyed, l.lamps, l.inputsValue);
    bits(before.outputs, after.outputs, false, l.outputs, l.outputsValue);
    return areas;
}

QList<ProjectorTextPair> ProjectorTextPairs()
{
    using namespace ProjectorColors;
    return {
        {"voltages and byte values", kText, kBackground},
        {"row names", kLabel, kBackground},
        {"state Simulation and simulated values", kSimulation, kBackground},
        {"state Hardware", kHardware, kBackground},
        {"state Verbindung verloren and the values since", kLost, kBackground},
        {"3,3 V", kScale, kBackground},
        {"old values and their age", kStale, kBackground},
        {"bit number on a lit lamp", kOnDigit, kLampOn},
        {"bit number on a lamp that was lit when last read", kOnDigit, kStaleLampOn},
        {"bit number on a switched-on output", kOnDigit, kOutputOn},
        {"bit number on a dark lamp or output", kOffDigit, kOff},
    };
}
