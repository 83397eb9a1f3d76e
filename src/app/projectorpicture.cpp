#include "projectorpicture.h"
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include "canvastext.h"
#include "interfacelink.h"
#include "iologic.h"
#include "latestreads.h"
#include "voltsdivisor.h"

namespace {
// Shares of the height inside the margin: state line, the two voltages, inputs, outputs.
constexpr double kStateShare = 0.08;
constexpr double kVoltShare = 0.26;
constexpr double kGapShare = 0.02;
constexpr double kInputsShare = 0.19;
constexpr double kOutputsShare = 0.17;
// A digit fills this share of its voltage row's height (more than a sixth of a 16:9 view); the
// comma's tail below the base line still fits into the row.
constexpr double kDigitShare = 0.74;

const QString kVoltTemplate = QStringLiteral("A  0,00 V");  // the widest voltage line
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
QImage placePicture(int d, qreal ratio, bool round, bool lit)
{
    const QColor on = round ? ProjectorColors::kLampOn : ProjectorColors::kOutputOn;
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
              const QRect& dirty)
{
    for (int bit = 0; bit < 8; ++bit) {
        const QRect& r = places[bit];
        if (!dirty.isNull() && !dirty.intersects(r))
            continue;
        const bool lit = value >= 0 && ((value >> bit) & 1);
        p.drawImage(r.topLeft(), (*l.places)[(round ? 2 : 0) + (lit ? 1 : 0)]);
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

const GlyphPictures::Picture& GlyphPictures::picture(QChar c, const QColor& color)
{
    const quint64 key = (quint64(color.rgba()) << 16) | c.unicode();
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
    gp.setFont(m_font);
    gp.setPen(color);
    gp.drawText(-pic.offset, QString(c));
    gp.end();
    return *m_pictures.insert(key, pic);
}

void GlyphPictures::draw(QPainter& p, QPointF origin, const QString& text, const QColor& color)
{
    const QFontMetricsF fm(m_font);
    // Whole device pixels, so that a picture is copied and not resampled.
    qreal x = origin.x();
    const qreal y = std::round(origin.y() * m_ratio) / m_ratio;
    for (const QChar c : text) {
        if (!c.isSpace()) {
            const Picture& pic = picture(c, color);
            p.drawImage(QPointF(std::round((x + pic.offset.x()) * m_ratio) / m_ratio, y + pic.offset.y()), pic.image);
        }
        x += fm.horizontalAdvance(c);
    }
}

void GlyphPictures::draw(QPainter& p, const QRect& r, Qt::Alignment align, const QString& text, const QColor& color)
{
    const qreal width = advance(text);
    qreal x = r.left();
    if (align & Qt::AlignRight)
        x = r.left() + r.width() - width;
    else if (align & Qt::AlignHCenter)
        x = r.left() + (r.width() - width) / 2;
    const qreal baseline = r.top() + (r.height() + m_ascent - m_descent) / 2;
    draw(p, QPointF(x, baseline), text, color);
}

ProjectorValues CurrentProjectorValues()
{
    const LatestReads& reads = LatestReads::instance();
    const ConnectionState& state = ConnectionState::instance();
    ProjectorValues v;
    v.a = reads.analogA();
    v.b = reads.analogB();
    v.inputs = reads.inputs();
    v.outputs = InterfaceLink::LastOutputs();
    v.mode = state.mode();
    v.lowVoltage = state.lowVoltage();
    return v;
}

QString ProjectorVoltText(QChar input, int32_t raw, bool lowVoltage)
{
    const QString number = raw < 0 ? QStringLiteral("–,––") : VoltText(raw / VoltsDivisorFor(lowVoltage));
    return QString(input) + QStringLiteral("  ") + number + QStringLiteral(" V");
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

ProjectorLayout LayoutProjector(QSize size, qreal ratio)
{
    ProjectorLayout l;
    l.size = size;
    l.ratio = ratio;
    const int pad = std::max(2, int(std::lround(std::min(size.width(), size.height()) * 0.025)));
    const QRect inner = QRect(QPoint(0, 0), size).adjusted(pad, pad, -pad, -pad);
    int y = inner.top();
    l.stateRow = takeRow(y, inner, kStateShare);
    l.voltRow[0] = takeRow(y, inner, kVoltShare);
    l.voltRow[1] = takeRow(y, inner, kVoltShare);
    y += int(std::lround(inner.height() * kGapShare));
    const QRect inputsRow = takeRow(y, inner, kInputsShare);
    y += int(std::lround(inner.height() * kGapShare));
    const QRect outputsRow = takeRow(y, inner, kOutputsShare);

    // The voltages: a digit kDigitShare of the row high, unless the line is then too wide.
    const QFont probe = projectorFont(100, true);
    const double digitPerPixel = QFontMetricsF(probe).tightBoundingRect(QStringLiteral("0")).height() / 100.0;
    const double voltSize = fitWidth(kVoltTemplate, l.voltRow[0].height() * kDigitShare / digitPerPixel,
                                     inner.width(), true);
    l.voltFont = projectorFont(voltSize, true);
    const QFontMetricsF vm(l.voltFont);
    // The ink from the top of the digits to the end of the comma's tail, centred in the row.
    const double digit = vm.tightBoundingRect(QStringLiteral("0")).height();
    const double tail = std::max(0.0, vm.tightBoundingRect(QStringLiteral(",")).bottom());
    const int voltLeft = int(std::lround(inner.left() + (inner.width() - vm.horizontalAdvance(kVoltTemplate)) / 2));
    for (int i = 0; i < 2; ++i) {
        const double top = l.voltRow[i].top() + (l.voltRow[i].height() - digit - tail) / 2;
        l.voltOrigin[i] = QPoint(voltLeft, int(std::lround(top + digit)));
    }

    // The state line: the longest state and the scale side by side.
    l.stateFont = projectorFont(fitWidth(ConnectionState::modeText(ConnectionState::Mode::Lost) + QStringLiteral("    3,3 V"),
                                         l.stateRow.height() * 0.7, inner.width(), true),
                                true);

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
    l.bitFont = projectorFont(std::min(l.lamps[0].height(), l.outputs[0].height()) * 0.55, true);
    l.volt = std::make_shared<GlyphPictures>(l.voltFont, ratio);
    l.state = std::make_shared<GlyphPictures>(l.stateFont, ratio);
    l.label = std::make_shared<GlyphPictures>(l.labelFont, ratio);
    l.value = std::make_shared<GlyphPictures>(l.valueFont, ratio);
    l.bit = std::make_shared<GlyphPictures>(l.bitFont, ratio);
    l.places = std::make_shared<std::array<QImage, 4>>();
    for (int i = 0; i < 4; ++i)
        (*l.places)[i] = placePicture(i >= 2 ? l.lamps[0].width() : l.outputs[0].width(), ratio, i >= 2, i % 2 == 1);
    return l;
}

int ProjectorDigitHeight(const ProjectorLayout& layout)
{
    return int(std::lround(QFontMetricsF(layout.voltFont).tightBoundingRect(QStringLiteral("0")).height()));
}

void PaintProjector(QPainter& p, const ProjectorLayout& l, const ProjectorValues& v, const QRect& dirty)
{
    using namespace ProjectorColors;
    p.fillRect(dirty.isNull() ? QRect(QPoint(0, 0), l.size) : dirty, kBackground);
    if (!l.volt)
        return;  // a layout that LayoutProjector did not make
    if (meets(dirty, l.stateRow)) {
        l.state->draw(p, l.stateRow, Qt::AlignLeft, ConnectionState::modeText(v.mode), forMode(v.mode));
        l.state->draw(p, l.stateRow, Qt::AlignRight, ProjectorScaleText(v.lowVoltage), kScale);
    }
    const int32_t raw[2] = {v.a, v.b};
    for (int i = 0; i < 2; ++i)
        if (meets(dirty, l.voltRow[i])) {
            // Kept inside its row, so that a repaint of the row covers all of it.
            p.save();
            p.setClipRect(l.voltRow[i], Qt::IntersectClip);
            l.volt->draw(p, l.voltOrigin[i], ProjectorVoltText(QLatin1Char(i == 0 ? 'A' : 'B'), raw[i], v.lowVoltage), kText);
            p.restore();
        }

    if (meets(dirty, l.inputsLabel))
        l.label->draw(p, l.inputsLabel, Qt::AlignLeft, kInputsText, kLabel);
    if (meets(dirty, l.outputsLabel))
        l.label->draw(p, l.outputsLabel, Qt::AlignLeft, kOutputsText, kLabel);
    if (meets(dirty, l.inputsValue))
        l.value->draw(p, l.inputsValue, Qt::AlignRight, ProjectorByteText(v.inputs), kText);
    if (meets(dirty, l.outputsValue))
        l.value->draw(p, l.outputsValue, Qt::AlignRight, ProjectorByteText(v.outputs), kText);
    drawBits(p, l, l.lamps, v.inputs, true, dirty);
    drawBits(p, l, l.outputs, v.outputs, false, dirty);
}

QList<QRect> ProjectorChangedAreas(const ProjectorLayout& l, const ProjectorValues& before, const ProjectorValues& after)
{
    QList<QRect> areas;
    if (before.mode != after.mode || before.lowVoltage != after.lowVoltage)
        areas << l.stateRow;
    if (before.a != after.a || before.lowVoltage != after.lowVoltage)
        areas << l.voltRow[0];
    if (before.b != after.b || before.lowVoltage != after.lowVoltage)
        areas << l.voltRow[1];
    auto bits = [&](int32_t was, int32_t now, const std::array<QRect, 8>& places, const QRect& value) {
        if (was == now)
            return;
        areas << value;
        for (int bit = 0; bit < 8; ++bit) {
            const bool litBefore = was >= 0 && ((was >> bit) & 1);
            const bool litNow = now >= 0 && ((now >> bit) & 1);
            if (litBefore != litNow)
                areas << places[bit];
        }
    };
    bits(before.inputs, after.inputs, l.lamps, l.inputsValue);
    bits(before.outputs, after.outputs, l.outputs, l.outputsValue);
    return areas;
}

QList<ProjectorTextPair> ProjectorTextPairs()
{
    using namespace ProjectorColors;
    return {
        {"voltages and byte values", kText, kBackground},
        {"row names", kLabel, kBackground},
        {"state Simulation", kSimulation, kBackground},
        {"state Hardware", kHardware, kBackground},
        {"state Verbindung verloren", kLost, kBackground},
        {"3,3 V", kScale, kBackground},
        {"bit number on a lit lamp", kOnDigit, kLampOn},
        {"bit number on a switched-on output", kOnDigit, kOutputOn},
        {"bit number on a dark lamp or output", kOffDigit, kOff},
    };
}
