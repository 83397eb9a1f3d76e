/*
 * Builds the I/O tab's controls at fixed positions and routes user actions and polling ticks to
 * the session's InterfaceLink. The constructor creates every control except the three meters,
 * which CreateMeters adds later; Timer2Timer, TrackBarDACChange, CheckBox2Change and
 * CheckBoxNeedleChange use Anal1 to Anal3, so they need CreateMeters to have run first. Each
 * output toggle carries its bit mask in the "Tag" property: ToggleBoxGet sums the pressed ones
 * into the output byte, and ToggleBoxSet presses them again from the byte the link last wrote. The
 * window's timer2 drives polling, and this panel sets its interval, starts and stops it, and
 * pauses it around a connect. The voltage switch writes the session's VoltageScale and then emits
 * voltageModeChanged.
 */
#include "iopanel.h"
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include "amm.h"
#include "connect.h"
#include "interfacelink.h"
#include "iologic.h"
#include "portlist.h"
#include "serialport.h"
#include "session.h"
#include "shape.h"
#include "syscolors.h"
#include "voltsdivisor.h"

namespace {
// Polling periods in milliseconds, chosen anew on every tick by Timer2Timer from the link state:
// faster while simulating, slower with a device attached.
constexpr int kIntervalSimulating = 50;
constexpr int kIntervalConnected = 100;

// Creates a label at (x, y) sized to its caption; an empty hint leaves the tooltip unset.
QLabel* makeLabel(QWidget* parent, int x, int y, const QString& caption, const QString& hint = {})
{
    auto* l = new QLabel(caption, parent);
    l->move(x, y);
    l->adjustSize();
    if (!hint.isEmpty())
        l->setToolTip(hint);
    return l;
}

// A frame at the given geometry; a bevel of 0 leaves it flat with no border, as for the
// analog-output container.
QFrame* makePanel(QWidget* parent, int x, int y, int w, int h, int bevel = 1)
{
    auto* p = new QFrame(parent);
    p->setGeometry(x, y, w, h);
    if (bevel > 0) {
        p->setFrameStyle(QFrame::Panel | QFrame::Raised);
        p->setLineWidth(bevel);
    }
    return p;
}
}  // namespace

IoPanel::IoPanel(Session& session, const Frame& frame, QWidget* parent)
    : QWidget(parent), m_session(session), m_link(session.link()), m_frame(frame)
{
    // Without a Ctrl query from the caller, a default reads the live modifier state, so
    // Button1Click can call ctrlHeld without checking it.
    if (!m_frame.ctrlHeld)
        m_frame.ctrlHeld = [] { return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier; };

    // Analog inputs.
    LabelE1 = makeLabel(this, 5, 14, QStringLiteral("Analog Eingang A"), QStringLiteral("Arduino Pin A0\r\nDigiSpark Pin 4"));
    LabelE2 = makeLabel(this, 220, 14, QStringLiteral("Analog-Eingang B"), QStringLiteral("Arduino Pin A1\r\nDigiSpark Pin 5"));
    Panel1 = makePanel(this, 4, 32, 205, 137, 2);
    Panel2 = makePanel(this, 220, 32, 205, 137, 2);
    Panel1->setCursor(Qt::PointingHandCursor);
    Panel2->setCursor(Qt::PointingHandCursor);

    // The voltage switch stays hidden; AnalClick flips it when a meter is clicked, and that runs
    // CheckBox2Change.
    CheckBox2 = new QCheckBox(QStringLiteral("3,3/5 V&olt"), this);
    CheckBox2->move(152, 0);
    CheckBox2->setToolTip(QStringLiteral("Pi Pico vs Arduino"));
    CheckBox2->setVisible(false);

    // Digital inputs: lamps of bit 7 .. bit 0 from left to right.
    Label6 = makeLabel(this, 4, 182, QStringLiteral("Digitale Eingänge"));
    PanelIN = makePanel(this, 4, 200, 206, 66);
    static const char* const lampHints[8] = {
        "0\r\nArduino Pin 2", "1\r\nArduino Pin 3", "2\r\nArduino Pin 4", "3\r\nArduino Pin 5",
        "4\r\nArduino Pin 6", "5\r\nArduino Pin 7", "6\r\nArduino Pin 8", "7\r\nArduino Pin 9"};
    for (int bit = 0; bit < 8; ++bit) {
        auto* lamp = new TShape(PanelIN);
        lamp->setObjectName(QStringLiteral("Shape%1").arg(bit + 2));
        // Bit 0 sits rightmost at x 176 and each higher bit 24 px further left, so bit 7 lands at
        // 176 - 24*7 = 8.
        lamp->setGeometry(176 - 24 * bit, 17, 22, 8);
        lamp->setPenColor(SysColor::GrayText());
        lamp->setBrushColor(SysColor::GradientActiveCaption());
        lamp->setToolTip(QString::fromUtf8(lampHints[bit]));
        // Tag holds the lamp's bit mask, e.g. 8 for bit 3.
        lamp->setProperty("Tag", 1 << bit);
        lamps << lamp;
    }
    LabelIN = new QLabel(QStringLiteral("0"), PanelIN);
    LabelIN->setGeometry(10, 40, 190, 18);
    LabelIN->setAlignment(Qt::AlignCenter);
    // The filter refreshes the hex tooltip when the pointer enters the label.
    LabelIN->installEventFilter(this);

    // Digital outputs: toggles of bit 7 .. bit 0 from left to right.
    Label7 = makeLabel(this, 220, 182, QStringLiteral("Digitale Ausgänge"));
    PanelOUT = makePanel(this, 220, 200, 206, 66);
    static const char* const toggleHints[8] = {
        "Bit 0\r\nArduino Pin 10\r\nDigiSpark Pin 0", "Bit 1\r\nArduino Pin 11", "Bit 2\r\nArduino Pin 12",
        "Bit 3\r\nArduino Pin 13", "Bit 4\r\nArduino Pin A2", "Bit 5\r\nArduino Pin A3",
        "Bit 6\r\nArduino Pin A4", "Bit 7\r\nArduino Pin A5"};
    for (int i = 0; i < 8; ++i) {
        // The loop runs left to right while the bit counts down, so toggles holds ToggleBox7 first
        // and ToggleBox0 last, at x 8 + 24*7 = 176.
        const int bit = 7 - i;
        // The ampersand makes the digit a mnemonic for that toggle.
        auto* t = new QPushButton(QStringLiteral("&%1").arg(bit), PanelOUT);
        t->setObjectName(QStringLiteral("ToggleBox%1").arg(bit));
        t->setCheckable(true);
        t->setGeometry(8 + 24 * i, 8, 22, 25);
        t->setCursor(Qt::PointingHandCursor);
        QFont f = t->font();
        f.setPixelSize(9);
        t->setFont(f);
        t->setToolTip(QString::fromUtf8(toggleHints[bit]));
        // ToggleBoxGet adds these masks: with bits 7 and 0 pressed it gives 128 + 1 = 129.
        t->setProperty("Tag", 1 << bit);
        // Every click writes the whole output byte built from all eight toggles, not just this
        // bit.
        connect(t, &QPushButton::clicked, this, [this, t] { ToggleBoxClick(t); });
        if (bit >= 1)
            t->installEventFilter(this);  // entering ToggleBox7 .. ToggleBox1 also writes the outputs
        toggles << t;
    }
    LabelOUT = new QLabel(QStringLiteral("0"), PanelOUT);
    LabelOUT->setGeometry(8, 40, 190, 18);
    LabelOUT->setAlignment(Qt::AlignCenter);
    LabelOUT->installEventFilter(this);

    // Disconnect and options.
    NoHard = new QPushButton(QStringLiteral("Seriell &trennen"), this);
    NoHard->setGeometry(5, 272, 205, 24);
    NoHard->setToolTip(QStringLiteral("Trennt sofort und wechselt in den Simulations-Betrieb"));
    connect(NoHard, &QPushButton::clicked, this, &IoPanel::NoHardClick);

    Label13 = makeLabel(this, 5, 320, QStringLiteral("Optionen:"));
    CheckBoxNeedle = new QCheckBox(QStringLiteral("&Ferrow"), this);
    CheckBoxNeedle->move(5, 339);
    CheckBoxNeedle->setToolTip(QStringLiteral("Schaltet sich bei bekannter Hardware automatisch an bzw. aus"));
    CheckBoxX10 = new QCheckBox(QStringLiteral("Simulation x10"), this);
    CheckBoxX10->move(5, 363);
    CheckBoxX10->setToolTip(QStringLiteral("Simulations-Frequenz um den Faktor 10 erhöhen"));
    CheckBoxAUTO = new QCheckBox(QStringLiteral("Messungen Stop"), this);
    CheckBoxAUTO->move(5, 387);
    CheckBoxAUTO->setToolTip(QStringLiteral("Die laufende Messwert-Abfrage dieser Übersicht \r\nwird an- oder abgeschaltet."));
    for (QCheckBox* c : {CheckBoxNeedle, CheckBoxX10, CheckBoxAUTO})
        c->adjustSize();

    // Serial ports and connect.
    LabelSeriell = makeLabel(this, 220, 276, QStringLiteral("Seriell"));
    ListBoxCOM = new QListWidget(this);
    ListBoxCOM->setGeometry(220, 294, 170, 76);
    // The shown list is sorted; Button2Click compares its rows with each fresh scan.
    ListBoxCOM->setSortingEnabled(true);
    ListBoxCOM->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBoxCOM->setToolTip(QStringLiteral("Verfügbare serielle Schnittstellen"));
    Shape1 = new TShape(this);
    Shape1->setGeometry(395, 294, 30, 10);
    Shape1->setPenColor(SysColor::GrayText());
    Shape1->setBrushColor(SysColor::GradientActiveCaption());
    Button1 = new QPushButton(QStringLiteral("Seriell &verbinden"), this);
    Button1->setGeometry(220, 376, 205, 24);
    Button1->setDefault(true);
    // Disabled until ListBox1SelectionChange sees a selected port.
    Button1->setEnabled(false);
    Button1->setToolTip(QStringLiteral("Verbindet mit ausgewälter Schnittstelle und\n"
                                       "versucht Kommunikation mit der Hardware.\n\n"
                                       "Strg: für echtes Talvex- oder Kerbo-Interface"));
    connect(ListBoxCOM, &QListWidget::itemSelectionChanged, this, &IoPanel::ListBox1SelectionChange);
    connect(Button1, &QPushButton::clicked, this, &IoPanel::Button1Click);

    // Analog output, beyond the narrow window until the extended view is shown.
    PanelAOUT = makePanel(this, 440, 0, 236, 306, 0);
    Label5 = makeLabel(PanelAOUT, 16, 15, QStringLiteral("Analoger Ausgang A"));
    Panel3 = makePanel(PanelAOUT, 16, 32, 205, 137, 2);
    Panel3->setCursor(Qt::PointingHandCursor);
    Label8 = makeLabel(PanelAOUT, 17, 182, QStringLiteral("Analogausgang: PWM oder DAC"),
                       QStringLiteral("PWM-Voreinstellung am Arduino: Pin 10~"));
    QFrame* sliderPanel = makePanel(PanelAOUT, 16, 200, 208, 69);
    TrackBarDAC = new QSlider(Qt::Horizontal, sliderPanel);
    TrackBarDAC->setGeometry(8, 8, 192, 53);
    // The range 0..255 matches the uint8_t that TrackBarDACChange writes, so the cast there never
    // wraps.
    TrackBarDAC->setRange(0, 255);
    TrackBarDAC->setValue(0);
    TrackBarDAC->setTickPosition(QSlider::TicksAbove);
    TrackBarDAC->setTickInterval(50);
    TrackBarDAC->setPageStep(5);
    TrackBarDAC->setCursor(Qt::PointingHandCursor);
    // The filter takes over wheel events so that one notch moves exactly one position.
    TrackBarDAC->installEventFilter(this);
    // Every value change, whether by drag, key or wheel, writes the analog output at once.
    connect(TrackBarDAC, &QSlider::valueChanged, this, &IoPanel::TrackBarDACChange);

    connect(CheckBox2, &QCheckBox::toggled, this, &IoPanel::CheckBox2Change);
    connect(CheckBoxNeedle, &QCheckBox::toggled, this, &IoPanel::CheckBoxNeedleChange);
    connect(CheckBoxAUTO, &QCheckBox::toggled, this, &IoPanel::CheckBoxAUTOChange);
    connect(CheckBoxX10, &QCheckBox::toggled, this, &IoPanel::CheckBoxX10Change);
}

// Places a meter in `panel`, lets a margin-free layout fill the panel with it, gives it the
// top-level window's point size and wires its click to AnalClick.
TAnal* IoPanel::createMeter(QFrame* panel, const QString& caption)
{
    auto* meter = new TAnal(panel);
    meter->setGeometry(4, 4, 182, 119);  // nominal bounds; the layout then fills the panel
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(meter);
    meter->setCursor(Qt::PointingHandCursor);
    QFont f = meter->font();
    f.setPointSizeF(window()->font().pointSizeF());
    meter->setFont(f);
    meter->setCaption(caption);
    connect(meter, &TAnal::OnClick, this, &IoPanel::AnalClick);
    return meter;
}

void IoPanel::CreateMeters()
{
    Anal1 = createMeter(Panel1, QStringLiteral("A-Eingang"));
    Anal2 = createMeter(Panel2, QStringLiteral("B-Eingang"));
    Anal3 = createMeter(Panel3, QStringLiteral("A-Ausgang"));
}

// Right edge of panel 2 plus three left margins plus 4: 220 + 205 + 3*4 + 4 = 441.
int IoPanel::NarrowWidth() const
{
    return Panel2->x() + Panel2->width() + 3 * Panel1->x() + 4;
}

bool IoPanel::measurementsStopped() const
{
    return CheckBoxAUTO->isChecked();
}

// One polling tick: fits the interval to the link state, reads A and B when enabled, then the
// digital inputs, and mirrors the outputs and analog value the link last wrote.
void IoPanel::Timer2Timer()
{
    QTimer* timer = m_frame.timer2;
    const int interval = m_link.IsConnected() ? kIntervalConnected : kIntervalSimulating;
    if (timer && timer->interval() != interval)
        timer->setInterval(interval);  // only on a change, so the timer is not restarted every tick

    if (m_readsAnalog) {
        const int a = m_link.ReadAnalog(1);
        // A negative read result counts as a lost device; NoHardClick closes the port and the tick
        // goes on.
        if (a < 0)
            NoHardClick();
        const int b = m_link.ReadAnalog(2);
        if (b < 0)
            NoHardClick();
        Anal1->setValue(a);
        Anal2->setValue(b);
        // The captions use the scale in force at each tick, so they follow a voltage switch from
        // the next tick on.
        const ChannelScale input = m_session.voltageScale().inputScale();
        Anal1->setCaption(input.text(input.value(a)));
        Anal2->setCaption(input.text(input.value(b)));
    }

    const int f = m_link.ReadInputs();
    if (f < 0)
        NoHardClick();
    LabelIN->setText(QString::number(f));
    // Lamp i is yellow when bit i of f is set, grey otherwise: f = 5 lights bits 0 and 2.
    for (int bit = 0; bit < 8; ++bit)
        lamps[bit]->setBrushColor((f >> bit) & 1 ? QColor(255, 255, 0) : QColor(128, 128, 128));
    LabelIN->setToolTip(HexHint(f));

    // The toggles are redrawn only when the link's outputs differ from them, e.g. after outputs
    // were written elsewhere.
    if (ToggleBoxGet() != m_link.LastOutputs())
        ToggleBoxSet();
    Anal3->setValue(m_link.LastAnalogOut());
}

// Sums the Tag masks of the pressed toggles; all eight pressed give 255, the most a uint8_t holds.
uint8_t IoPanel::ToggleBoxGet() const
{
    int v = 0;
    for (const QPushButton* t : toggles)
        if (t->isChecked())
            v += t->property("Tag").toInt();
    return static_cast<uint8_t>(v);
}

// Colours come from the application palette, not the toggle's own, so a released toggle gets the
// platform colours back instead of the pressed ones.
void IoPanel::setToggleFont(QPushButton* toggle)
{
    // Pressed: the light digit colour, on a face it can be read on from afar.
    const QPalette app = QGuiApplication::palette();
    QPalette pal = toggle->palette();
    if (toggle->isChecked()) {
        pal.setColor(QPalette::ButtonText, SysColor::GradientActiveCaption());
        pal.setColor(QPalette::Button, PressedToggleFace(app.color(QPalette::Button), SysColor::GradientActiveCaption()));
    } else {
        pal.setColor(QPalette::ButtonText, app.color(QPalette::ButtonText));
        pal.setColor(QPalette::Button, app.color(QPalette::Button));
    }
    toggle->setPalette(pal);
}

void IoPanel::ToggleBoxSet()
{
    // Setting the pressed state by code emits no click, so no intermediate output byte is sent.
    const uint8_t o = m_link.LastOutputs();
    // A toggle is pressed only when its whole mask is set in o: o = 6 presses bits 1 and 2.
    for (QPushButton* t : toggles) {
        const int tag = t->property("Tag").toInt();
        t->setChecked((o & tag) == tag);
        setToggleFont(t);
    }
    LabelOUT->setText(QString::number(o));
}

// Builds the byte from all eight toggles, writes it and shows it in decimal; clicks and tabbing
// onto a toggle both end here.
void IoPanel::ToggleBoxClick(QPushButton* sender)
{
    const uint8_t v = ToggleBoxGet();
    m_link.WriteOutputs(v);
    LabelOUT->setText(QString::number(v));
    // Only the sender changed state, so only it is recoloured; a null sender skips this.
    if (sender)
        setToggleFont(sender);
}

// Moves the output meter to the slider's value, labels it and writes the value; Button1Click also
// calls it to send the value to a newly connected device.
void IoPanel::TrackBarDACChange()
{
    Anal3->setValue(TrackBarDAC->value());
    const ChannelScale input = m_session.voltageScale().inputScale();
    // The output value is labelled on the input scale in force.
    Anal3->setCaption(input.text(input.value(Anal3->Value())));
    m_link.WriteAnalogOut(static_cast<uint8_t>(TrackBarDAC->value()));
}

void IoPanel::TrackBarDACMouseWheel(int angleDelta)
{
    // Adds whole notches; QSlider clamps the sum to 0..255, and a real change fires
    // TrackBarDACChange.
    TrackBarDAC->setValue(TrackBarDAC->value() + WheelSteps(angleDelta));
}

void IoPanel::AnalClick()
{
    CheckBox2->setChecked(!CheckBox2->isChecked());  // runs CheckBox2Change
}

// Rescales both input meters to the chosen mode's divisor with a full deflection of 255 counts,
// sets the session's scale, then tells listeners.
void IoPanel::CheckBox2Change()
{
    const bool mode3V3 = CheckBox2->isChecked();
    const ChannelScale input = ChannelScale::Volts(VoltsDivisorFor(mode3V3));
    for (TAnal* m : {Anal1, Anal2}) {
        m->setScale(input.meterScale());
        m->setMax(255);
    }
    // The scale emits changed() only when the divisor actually differs.
    m_session.voltageScale().setLowVoltage(mode3V3);
    emit voltageModeChanged(mode3V3);
}

void IoPanel::CheckBoxNeedleChange()
{
    // Red needle while checked; connect and disconnect set this box to the connection state.
    const QColor c = CheckBoxNeedle->isChecked() ? QColor(255, 0, 0) : SysColor::MenuText();
    Anal1->setNeedleColor(c);
    Anal2->setNeedleColor(c);
}

void IoPanel::CheckBoxAUTOChange()
{
    // Checked means stopped, so the timer runs while the box is clear; a timer that already runs
    // is not restarted.
    if (m_frame.timer2)
        SetTimerEnabled(m_frame.timer2, !CheckBoxAUTO->isChecked());
}

void IoPanel::CheckBoxX10Change()
{
    // The factor goes straight to the link; clearing the box restores 1.0.
    m_link.SetSimulationFactor(CheckBoxX10->isChecked() ? 10.0 : 1.0);
}

void IoPanel::LabelINMouseEnter()
{
    // The tooltip takes the link's last input byte when the pointer arrives, between polling
    // ticks.
    LabelIN->setToolTip(HexHint(m_link.LastInputs()));
}

void IoPanel::LabelOUTMouseEnter()
{
    LabelOUT->setToolTip(HexHint(m_link.LastOutputs()));
}

void IoPanel::MenuItemXClick()
{
    // At start the section's flag is set although it lies beyond the narrow window, so the first
    // use only clears the flag and the second one widens the window.
    PanelAOUT->setVisible(PanelAOUT->isHidden());
    // With the section shown, the width is twice the left margin plus its right edge: 2*4 + 440 +
    // 236 = 684.
    const int width = PanelAOUT->isHidden() ? NarrowWidth()
                                            : 2 * Panel1->x() + PanelAOUT->x() + PanelAOUT->width();
    if (m_frame.setWindowWidth)
        m_frame.setWindowWidth(width);
}

void IoPanel::NoHardClick()
{
    m_link.ClosePort();
    // The needle box follows whatever connection state the link reports after closing.
    CheckBoxNeedle->setChecked(m_link.IsConnected());
    if (m_frame.setStatus)
        m_frame.setStatus(QStringLiteral(" Verbindung getrennt, Simulation aktiv."));
}

void IoPanel::Button2Click()
{
    // Rescans into ListBox2 and rebuilds the shown list only when RefreshPortList reports a
    // change, so an unchanged scan keeps the user's selection.
    ListBox2 = SortedPortNames(ListSerialPorts());
    QStringList shown;
    for (int i = 0; i < ListBoxCOM->count(); ++i)
        shown << ListBoxCOM->item(i)->text();
    if (RefreshPortList(shown, ListBox2)) {
        ListBoxCOM->clear();
        ListBoxCOM->addItems(shown);
        // After a rebuild the first port is selected, if there is one.
        if (!shown.isEmpty())
            ListBoxCOM->setCurrentRow(0);
    }
}

void IoPanel::Timer1Timer()
{
    // Blinks Shape1 by swapping its two colours on each call, then rescans the ports.
    Shape1->setBrushColor(Shape1->brushColor() == SysColor::GradientActiveCaption() ? SysColor::GrayText()
                                                                                     : SysColor::GradientActiveCaption());
    Button2Click();
    // Rechecks Button1 after the rescan, since a rebuild replaces the selection.
    ListBox1SelectionChange();
}

void IoPanel::ListBox1SelectionChange()
{
    Button1->setEnabled(!ListBoxCOM->selectedItems().isEmpty());
}

void IoPanel::Button1Click()
{
    // Polling pauses during the connect so no tick reads the port while it is opened and
    // identified; it resumes at the end unless measurements are stopped.
    if (m_frame.timer2)
        m_frame.timer2->stop();
    const QList<QListWidgetItem*> selected = ListBoxCOM->selectedItems();
    // No selection passes an empty port name on.
    const QString port = selected.isEmpty() ? QString() : selected.first()->text();
    const ConnectResult r = ConnectAndIdentify(m_link, port, m_frame.ctrlHeld(), m_frame.showMessage);
    if (m_frame.setStatus)
        m_frame.setStatus(r.status);
    if (m_frame.setStatusReason)
        m_frame.setStatusReason(r.openFailure);
    // Re-send the analog output, then the outputs when a device answered.
    TrackBarDACChange();
    // The outputs are re-sent from the toggles only when a device answered.
    if (r.connected)
        m_link.WriteOutputs(ToggleBoxGet());
    // The needle box follows the connect result.
    CheckBoxNeedle->setChecked(r.connected);
    if (m_frame.timer2 && !CheckBoxAUTO->isChecked())
        m_frame.timer2->start();
}

void IoPanel::keyPressEvent(QKeyEvent* event)
{
    // "Seriell verbinden" is the window's default button: Enter on this tab connects, unless a
    // focused push button takes the key for itself. Keys a control uses never arrive here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        // Only a plain push button inside this panel takes Enter itself; toggles, Button1 and
        // buttons elsewhere fall through to connecting.
        if (focused && focused != Button1 && !focused->isCheckable() && isAncestorOf(focused))
            focused->click();
        else if (Button1->isEnabled())
            Button1->click();
        // Enter is consumed either way, even when Button1 is disabled.
        return;
    }
    QWidget::keyPressEvent(event);
}

bool IoPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TrackBarDAC && event->type() == QEvent::Wheel) {
        // Only the vertical delta counts, one position per 120 units.
        TrackBarDACMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;  // the slider must not move a second time on its own
    }
    if (event->type() == QEvent::Enter) {
        if (watched == LabelIN)
            LabelINMouseEnter();
        else if (watched == LabelOUT)
            LabelOUTMouseEnter();
    }
    if (event->type() == QEvent::FocusIn) {
        // Only the user tabbing onto a toggle counts as entering it. Focus that comes back with the
        // window or with a tab change must not write the toggles' state: it may be stale, e.g. after
        // a running program changed the outputs, and would overwrite them.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            // Tabbing onto ToggleBox7 to ToggleBox1 writes the full byte as a click would;
            // ToggleBox0 has no filter, so entering it writes nothing.
            if (auto* t = qobject_cast<QPushButton*>(watched); t && toggles.contains(t))
                ToggleBoxClick(t);
        }
    }
    // Events go on to the base class after handling, except the slider's wheel events.
    return QWidget::eventFilter(watched, event);
}
