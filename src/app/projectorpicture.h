#pragma once
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QHash>
#include <QImage>
#include <array>
#include <cstdint>
#include <memory>
#include "channelscale.h"
#include "connectionstate.h"
#include "valueage.h"

class QPainter;
class Session;

// The picture of the projector view ("Großanzeige"), free of widgets: what it shows, where each
// part goes at a given size, and the drawing. The view and the tests call the same functions.

// The values the view shows, taken from the link's latest reads and the connection state.
struct ProjectorValues {
    int32_t a = -1;       // raw input A 0..255; negative: nothing read yet
    int32_t b = -1;       // raw input B
    int32_t inputs = -1;  // input byte 0..255; negative: nothing read yet
    uint8_t outputs = 0;  // the output byte last written
    ConnectionState::Mode mode = ConnectionState::Mode::Simulation;
    bool lowVoltage = false;  // the 3.3-V scale is in force
    ChannelScale scale;       // what A's and B's counts mean
    // How old A, B and the input byte are (ValueAgeText): empty while live, else the age or
    // "—" for a value never read. Such a value is shown greyed with its age.
    QString ageA, ageB, ageInputs;

    bool operator==(const ProjectorValues& o) const
    {
        return a == o.a && b == o.b && inputs == o.inputs && outputs == o.outputs && mode == o.mode
               && lowVoltage == o.lowVoltage && scale == o.scale && ageA == o.ageA && ageB == o.ageB && ageInputs == o.ageInputs;
    }
    bool operator!=(const ProjectorValues& o) const { return !(*this == o); }
};

// What `session`'s link read last, how old it is, and the connection state, as the view shows
// them now.
ProjectorValues CurrentProjectorValues(const Session& session);

// Values that are not measured (simulated, or simulated since a loss) have a look of their own:
// hollow digits in the state's colour under a large word, so that nobody takes them for measured.
inline bool SimulatedLook(ConnectionState::Mode mode)
{
    return mode != ConnectionState::Mode::Hardware;
}

// One voltage line: the input's letter, two blanks, the voltage with two decimals and a decimal
// comma, and the unit: "A  2,35 V". Raw counts become values of `scale` as on the I/O tab. Before
// the first read the digits are dashes.
QString ProjectorVoltText(QChar input, int32_t raw, const ChannelScale& scale);
// The byte value beside the lamps: "173", or a dash before the first read.
QString ProjectorByteText(int32_t value);
// The text of the 3.3-V scale in the state line ("3,3 V"); empty in the 5-V scale.
QString ProjectorScaleText(bool lowVoltage);

// Colours: light on black. Every text keeps at least 7:1 against what it is drawn on.
namespace ProjectorColors {
const QColor kBackground(0, 0, 0);
const QColor kText(255, 255, 255);         // the voltages
const QColor kLabel(205, 205, 205);        // row names and byte values
const QColor kSimulation(130, 200, 255);   // state "Simulation"
const QColor kHardware(90, 235, 90);       // state "Hardware"
const QColor kLost(255, 165, 0);           // state "Verbindung verloren"
const QColor kScale(255, 255, 0);          // "3,3 V"
const QColor kLampOn(255, 255, 0);         // an input reading high, as the I/O tab's lamps
const QColor kOutputOn(0, 215, 255);       // an output switched on
const QColor kOff(72, 72, 72);             // a lamp or output that is off
const QColor kOffRim(150, 150, 150);       // its rim, so that it stands out from the black
const QColor kOnDigit(0, 0, 0);            // the bit number on a lit lamp or output
const QColor kOffDigit(255, 255, 255);     // the bit number on one that is off
const QColor kStale(150, 150, 150);        // a value that is no longer live, and its age
const QColor kStaleLampOn(160, 160, 120);  // an input that read high when it was last read
QColor forMode(ConnectionState::Mode mode);
// The colour of a value: white when measured and live, the state's colour when simulated, grey when old.
QColor forValue(ConnectionState::Mode mode, bool stale);
}  // namespace ProjectorColors

// Pictures of single characters in one font, each drawn once per colour and then copied. The
// raster engine draws glyphs as large as these as outlines on every paint, which costs several
// milliseconds a line; a copied picture costs a fraction of one.
class GlyphPictures {
public:
    GlyphPictures() = default;
    GlyphPictures(const QFont& font, qreal ratio);

    const QFont& font() const { return m_font; }
    qreal advance(const QString& text) const;
    qreal ascent() const { return m_ascent; }
    qreal descent() const { return m_descent; }
    // Draws `text` with its base line starting at `origin` (logical pixels); `hollow` draws only
    // the outlines of the characters.
    void draw(QPainter& p, QPointF origin, const QString& text, const QColor& color, bool hollow = false);
    // Draws `text` aligned in `r` (Qt::AlignLeft, AlignRight or AlignHCenter; always centred vertically).
    void draw(QPainter& p, const QRect& r, Qt::Alignment align, const QString& text, const QColor& color,
              bool hollow = false);
    // The width of an outline drawn by `hollow`.
    qreal outlineWidth() const;

private:
    struct Picture {
        QImage image;
        QPointF offset;  // top-left of the image from the character's base line origin
    };
    const Picture& picture(QChar c, const QColor& color, bool hollow);

    QFont m_font;
    qreal m_ratio = 1.0;
    qreal m_ascent = 0, m_descent = 0;
    QHash<quint64, Picture> m_pictures;  // key: outline or not, colour and character
};

// Where everything goes in a view of a given size (logical pixels) and pixel ratio, for measured
// or for simulated values (SimulatedLook): the latter have a higher state line. All sizes follow
// the view.
struct ProjectorLayout {
    QSize size;
    qreal ratio = 1.0;
    bool simulatedLook = false;
    QRect stateRow;                 // the connection state left, "3,3 V" right
    QRect voltRow[2];               // input A, input B
    QPoint voltOrigin[2];           // base line start of each voltage text (the text is left-aligned
                                    // at a fixed place, so its digits do not jump)
    QRect inputsLabel, outputsLabel;
    std::array<QRect, 8> lamps;     // index = bit number; bit 7 is leftmost, as on the I/O tab
    std::array<QRect, 8> outputs;
    QRect inputsValue, outputsValue;
    // Where the age of an old voltage goes: beside the line ("vor" above the number, two lines)
    // where there is room, else below it (one line, right-aligned).
    QRect voltAgeArea[2];
    bool voltAgeTwoLines = true;
    QFont voltFont, stateFont, labelFont, valueFont, bitFont, voltAgeFont, inputsAgeFont;
    // The characters in those fonts; shared by the copies of one layout, made anew with the next.
    std::shared_ptr<GlyphPictures> volt, state, label, value, bit, voltAge, inputsAge;
    // A lamp and an output place drawn once: an output dark and lit, a lamp dark, lit, and lit
    // when last read but old (index Place).
    enum Place { OutputOff, OutputOn, LampOff, LampOn, LampOnStale, PlaceCount };
    std::shared_ptr<std::array<QImage, PlaceCount>> places;
};

ProjectorLayout LayoutProjector(QSize size, qreal ratio = 1.0, bool simulatedLook = false);

// The cap height of the state line's font (the height of "SIMULIERT"'s letters), in pixels.
int ProjectorStateCapHeight(const ProjectorLayout& layout);

// The height of a digit ("0") drawn with the voltage font, in pixels.
int ProjectorDigitHeight(const ProjectorLayout& layout);

// Draws the parts of the picture that meet `dirty` (all of it for a null rectangle).
void PaintProjector(QPainter& p, const ProjectorLayout& layout, const ProjectorValues& values,
                    const QRect& dirty = QRect());

// The areas that must be drawn anew when the shown values change from `before` to `after`.
QList<QRect> ProjectorChangedAreas(const ProjectorLayout& layout, const ProjectorValues& before,
                                   const ProjectorValues& after);

// Every pair of text colour and the colour it is drawn on, for checking their contrast.
struct ProjectorTextPair {
    const char* what;
    QColor text, background;
};
QList<ProjectorTextPair> ProjectorTextPairs();
