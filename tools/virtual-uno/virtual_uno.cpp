// brovant-virtual-uno: an Arduino Uno R3 (ATmega328P at 16 MHz) on simavr, paced to real time.
//
// UART0 is bridged to a pseudo-terminal; a line-based control channel on stdin/stdout
// sets the analog and digital inputs and reads the output pins. See usage() for the
// options and the commands. One thread does everything: it runs the core up to the
// wall-clock time, then serves the pseudo-terminal and the control channel.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <avr_adc.h>
#include <avr_ioport.h>
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_io.h>

namespace {

constexpr uint32_t CPU_HZ = 16000000;
constexpr uint32_t SUPPLY_MV = 5000;  // VCC, AVCC and AREF of the Uno

// Where the optiboot bootloader of the Uno sits (BOOTRST fuse set, 512-byte boot section).
constexpr uint32_t BOOT_START = 0x7E00;
#ifdef BROVANT_OPTIBOOT_HEX
constexpr const char* DEFAULT_BOOTLOADER = BROVANT_OPTIBOOT_HEX;
#else
constexpr const char* DEFAULT_BOOTLOADER =
    "/usr/share/arduino/hardware/arduino/avr/bootloaders/optiboot/optiboot_atmega328.hex";
#endif

// ATmega328P data-space addresses used by the bench.
constexpr uint16_t MCUSR = 0x54;
constexpr uint8_t PORF = 1 << 0, EXTRF = 1 << 1;
constexpr uint16_t WDTCSR = 0x60;
constexpr uint8_t WDE = 1 << 3;
constexpr uint8_t WDRF = 1 << 3;  // in MCUSR
constexpr uint16_t UCSR0A = 0xC0, UBRR0L = 0xC4, UBRR0H = 0xC5;
constexpr uint8_t U2X0 = 1 << 1;

struct PortRegs {
    char name;
    uint16_t pin, ddr, port;
};
constexpr PortRegs PORTS[3] = {
    { 'B', 0x23, 0x24, 0x25 },
    { 'C', 0x26, 0x27, 0x28 },
    { 'D', 0x29, 0x2A, 0x2B },
};

// Arduino pin number -> port index in PORTS and bit. 0..7 PD0..7, 8..13 PB0..5, 14..19 PC0..5.
struct PinRef {
    int port;
    int bit;
};
PinRef pinRef(int pin)
{
    if (pin < 8)
        return { 2, pin };
    if (pin < 14)
        return { 0, pin - 8 };
    return { 1, pin - 14 };
}
// The other way round; -1 for the port bits that are no Arduino pin (PB6, PB7: the crystal;
// PC6: reset; PC7 does not exist).
int arduinoPin(int port, int bit)
{
    switch (port) {
    case 0: return bit < 6 ? 8 + bit : -1;
    case 1: return bit < 6 ? 14 + bit : -1;
    default: return bit;
    }
}

// Output-compare pins: the timer's control register A, the COM bits of the channel and the
// compare register (low byte). The compare value is the byte given to analogWrite.
struct PwmPin {
    int pin;
    uint16_t tccra;
    uint8_t comMask;
    uint16_t ocr;
};
constexpr PwmPin PWM_PINS[] = {
    { 3, 0xB0, 0x30, 0xB4 },   // OC2B
    { 5, 0x44, 0x30, 0x48 },   // OC0B
    { 6, 0x44, 0xC0, 0x47 },   // OC0A
    { 9, 0x80, 0xC0, 0x88 },   // OC1A
    { 10, 0x80, 0x30, 0x8A },  // OC1B
    { 11, 0xB0, 0xC0, 0xB3 },  // OC2A
};

enum class InputLevel { Open, Low, High };

// The chip converts Vin to floor(Vin * 1024 / Vref), at most 1023; simavr 1.6 computes
// floor(mV * 1023 / Vref). This gives the millivolts for simavr that yield the chip's reading
// (one millivolt moves simavr's result by 0.2, so every reading is reachable).
uint32_t simavrMillivolts(uint32_t mv)
{
    uint32_t reading = mv * 1024 / SUPPLY_MV;
    if (reading > 1023)
        reading = 1023;
    return (reading * SUPPLY_MV + 1022) / 1023;
}

struct UartEvent {
    bool toHost;
    uint64_t usec;  // simulated time
    uint8_t byte;
};

struct Options {
    std::string firmware;
    std::string bootloader;
    bool withBootloader = false;
    bool resetOnOpen = false;
    std::string link;
    bool detached = false;
    bool verbose = false;
};

// Set by SIGINT and SIGTERM: the bench removes its link and ends.
volatile std::sig_atomic_t g_stopRequested = 0;
extern "C" void requestStop(int)
{
    g_stopRequested = 1;
}

void usage(FILE* f)
{
    std::fprintf(f,
        "Usage: brovant-virtual-uno [--firmware APP.hex] [--bootloader [BOOT.hex]] [--reset-on-open]\n"
        "                           [--link PATH] [--detached] [--verbose]\n"
        "\n"
        "Simulates an Arduino Uno R3 (ATmega328P, 16 MHz) in real time. UART0 is bridged to a\n"
        "pseudo-terminal; the first line on standard output is \"ok pty <path>\".\n"
        "\n"
        "  --firmware APP.hex   application image, loaded from address 0\n"
        "  --bootloader [FILE]  the Uno's optiboot at 0x7E00, started at power-on with the\n"
        "                       external-reset flag set (default file: %s)\n"
        "  --reset-on-open      reset into the bootloader whenever the host opens the\n"
        "                       pseudo-terminal, as the Uno does when DTR rises\n"
        "  --link PATH          also make PATH a symbolic link to the pseudo-terminal\n"
        "  --detached           no control channel: standard input is not read, and the bench\n"
        "                       runs until SIGINT or SIGTERM (without it, the end of standard\n"
        "                       input ends the bench)\n"
        "  --verbose            simavr's log messages on standard error\n"
        "\n"
        "Control commands on standard input, one per line; each gets one answer line that\n"
        "starts with \"ok\" or \"error\":\n"
        "  analog A0..A5 MILLIVOLTS   voltage on an analog input (reference 5 V)\n"
        "  input PIN high|low|open    drive a pin from outside, or leave it open (an open pin\n"
        "                             reads high with its pull-up on, else low)\n"
        "  pin PIN                    -> ok output high|output low|pwm VALUE|input pullup|input\n"
        "  pwm PIN                    -> ok VALUE: compare value 0..255 of a running PWM,\n"
        "                                255/0 for a steady high/low output, 'off' for an input\n"
        "  uartlog                    -> ok rx:USEC:HEX tx:USEC:HEX ...: the bytes on the UART\n"
        "                                since the last uartlog (at most 4096), simulated time\n"
        "  state                      -> ok app|bootloader pc=0x.... usec=N resets=N handovers=N\n"
        "                                (simulated time; resets of any kind; completed hand-overs\n"
        "                                from the bootloader to the application)\n"
        "  reset                      external reset (reset button)\n"
        "  quit\n",
        DEFAULT_BOOTLOADER);
}

uint64_t wallMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

class VirtualUno {
public:
    explicit VirtualUno(const Options& options) : m_options(options) {}
    int run();

private:
    bool setUp();
    bool loadHex(const std::string& path, const char* what);
    bool openPty();

    void powerOn();
    void externalReset();
    void reboot(uint8_t resetFlags);
    void handOverToApplication();
    void watchdogWait();

    void advance();
    void serviceIo(int timeoutMs);
    void pollHostOpen();
    void readHost();
    void flushToHost();
    void handleControlLine(const std::string& line);
    std::string command(const std::string& line);

    void applyInputs(int port);
    std::string pinState(int pin) const;
    std::string pwmValue(int pin) const;
    void logUart(bool toHost, uint8_t byte)
    {
        if (m_uartLog.size() >= 4096)
            m_uartLog.pop_front();
        m_uartLog.push_back({ toHost, simMicros(), byte });
    }
    uint64_t simMicros() const { return m_avr->cycle / (CPU_HZ / 1000000); }
    uint32_t uartByteCycles() const;

    static void onUartOutput(avr_irq_t* irq, uint32_t value, void* param);
    static void onUartXon(avr_irq_t* irq, uint32_t value, void* param);
    static void onUartXoff(avr_irq_t* irq, uint32_t value, void* param);
    static void onPortWrite(avr_irq_t* irq, uint32_t value, void* param);
    static avr_cycle_count_t feedUart(avr_t* avr, avr_cycle_count_t when, void* param);
    static void noSleep(avr_t* avr, avr_cycle_count_t howLong);
    static void onCoreReset(avr_t* avr);
    void ensureFeeding();

    Options m_options;
    avr_t* m_avr = nullptr;
    avr_irq_t* m_uartIn = nullptr;
    bool m_uartXoff = false;

    int m_master = -1;
    std::string m_slaveName;
    bool m_hostOpen = false;
    std::deque<uint8_t> m_fromHost;
    std::string m_toHost;

    std::string m_controlBuffer;
    bool m_quit = false;

    InputLevel m_inputs[20] = {};
    struct PortIrqs {
        avr_irq_t* pin[8];
        VirtualUno* self;
        int index;
    } m_portIrqs[3] = {};

    std::deque<UartEvent> m_uartLog;
    int m_resets = 0;
    int m_handOvers = 0;
    avr_cycle_count_t m_watchdogWaitSince = 0;  // 0: the code is not waiting for the watchdog

    void (*m_coreReset)(avr_t*) = nullptr;
    static VirtualUno* s_instance;  // for the core's reset hook, which has no parameter

    uint64_t m_wallBase = 0;
    avr_cycle_count_t m_cycleBase = 0;
};

// Loads an Intel HEX image into the flash (data records with segment or linear address
// records; start-address records are ignored). Bytes beyond the end of the flash cannot be
// held by the chip and are left out with a note.
bool VirtualUno::loadHex(const std::string& path, const char* what)
{
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        std::fprintf(stderr, "brovant-virtual-uno: cannot open the %s image %s: %s\n", what, path.c_str(),
                     std::strerror(errno));
        return false;
    }
    auto fail = [&](int lineNo, const char* why) {
        std::fprintf(stderr, "brovant-virtual-uno: %s:%d: %s\n", path.c_str(), lineNo, why);
        std::fclose(f);
        return false;
    };
    auto hexByte = [](const char* s, int& out) {
        unsigned v = 0;
        for (int i = 0; i < 2; i++) {
            const char c = s[i];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= unsigned(c - '0');
            else if (c >= 'A' && c <= 'F') v |= unsigned(c - 'A' + 10);
            else if (c >= 'a' && c <= 'f') v |= unsigned(c - 'a' + 10);
            else return false;
        }
        out = int(v);
        return true;
    };
    char line[600];
    uint32_t base = 0;
    uint32_t dropped = 0;
    bool sawEnd = false;
    for (int lineNo = 1; !sawEnd && std::fgets(line, sizeof line, f); lineNo++) {
        size_t len = std::strlen(line);
        while (len && (line[len - 1] == '\n' || line[len - 1] == '\r'))
            line[--len] = 0;
        if (len == 0)
            continue;
        if (line[0] != ':' || len < 11 || (len - 1) % 2)
            return fail(lineNo, "not an Intel HEX record");
        uint8_t rec[300];
        const size_t n = (len - 1) / 2;
        int sum = 0;
        for (size_t i = 0; i < n; i++) {
            int v = 0;
            if (!hexByte(line + 1 + 2 * i, v))
                return fail(lineNo, "bad hexadecimal digit");
            rec[i] = uint8_t(v);
            sum += v;
        }
        if (size_t(rec[0]) + 5 != n)
            return fail(lineNo, "byte count does not match the record length");
        if (sum & 0xFF)
            return fail(lineNo, "checksum error");
        const uint32_t addr = (uint32_t(rec[1]) << 8) | rec[2];
        switch (rec[3]) {
        case 0x00:
            for (int i = 0; i < rec[0]; i++) {
                const uint32_t a = base + addr + uint32_t(i);
                if (a <= m_avr->flashend)
                    m_avr->flash[a] = rec[4 + i];
                else
                    dropped++;
            }
            break;
        case 0x01: sawEnd = true; break;
        case 0x02: base = ((uint32_t(rec[4]) << 8) | rec[5]) << 4; break;
        case 0x04: base = ((uint32_t(rec[4]) << 8) | rec[5]) << 16; break;
        case 0x03:
        case 0x05: break;  // start address: the chip starts at its reset vector
        default: return fail(lineNo, "unknown record type");
        }
    }
    std::fclose(f);
    if (dropped)
        std::fprintf(stderr, "brovant-virtual-uno: note: %u bytes of the %s image lie beyond the flash and were left out\n",
                     unsigned(dropped), what);
    return true;
}

bool VirtualUno::openPty()
{
    int slave = -1;
    char name[256] = {};
    if (openpty(&m_master, &slave, name, nullptr, nullptr) < 0) {
        std::fprintf(stderr, "brovant-virtual-uno: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
        return false;
    }
    // Raw line on both ends, so that no byte is echoed or translated before the host
    // program sets its own line parameters.
    termios tio {};
    if (tcgetattr(slave, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B9600);
        cfsetospeed(&tio, B9600);
        tcsetattr(slave, TCSANOW, &tio);
    }
    if (tcgetattr(m_master, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(m_master, TCSANOW, &tio);
    }
    m_slaveName = name;
    // The bench keeps no slave descriptor open: an open by the host is then seen as the
    // master's hang-up condition going away, which is how DTR is emulated.
    close(slave);
    const int flags = fcntl(m_master, F_GETFL);
    if (flags < 0 || fcntl(m_master, F_SETFL, flags | O_NONBLOCK) < 0) {
        std::fprintf(stderr, "brovant-virtual-uno: cannot make the pseudo-terminal non-blocking\n");
        return false;
    }
    if (!m_options.link.empty()) {
        unlink(m_options.link.c_str());
        if (symlink(m_slaveName.c_str(), m_options.link.c_str()) != 0) {
            std::fprintf(stderr, "brovant-virtual-uno: cannot create the link %s: %s\n", m_options.link.c_str(),
                         std::strerror(errno));
            return false;
        }
    }
    return true;
}

VirtualUno* VirtualUno::s_instance = nullptr;

// Counts every reset (power-on, external, watchdog) and forgets the UART's flow state.
void VirtualUno::onCoreReset(avr_t* avr)
{
    VirtualUno* self = s_instance;
    if (self->m_coreReset)
        self->m_coreReset(avr);
    self->m_resets++;
    self->m_uartXoff = false;
}

void VirtualUno::ensureFeeding()
{
    if (!m_fromHost.empty() && !avr_cycle_timer_status(m_avr, &VirtualUno::feedUart, this))
        avr_cycle_timer_register(m_avr, uartByteCycles(), &VirtualUno::feedUart, this);
}

bool VirtualUno::setUp()
{
    m_avr = avr_make_mcu_by_name("atmega328p");
    if (!m_avr) {
        std::fprintf(stderr, "brovant-virtual-uno: simavr has no ATmega328P core\n");
        return false;
    }
    if (avr_init(m_avr) != 0) {
        std::fprintf(stderr, "brovant-virtual-uno: cannot initialise the simulated core\n");
        return false;
    }
    s_instance = this;
    m_coreReset = m_avr->reset;
    m_avr->reset = &VirtualUno::onCoreReset;
    m_avr->frequency = CPU_HZ;
    m_avr->vcc = m_avr->avcc = m_avr->aref = SUPPLY_MV;
    m_avr->log = m_options.verbose ? LOG_TRACE : LOG_ERROR;
    // The bench paces the core itself; simavr's own sleeping would double the waits.
    m_avr->sleep = &VirtualUno::noSleep;
    // Code written by the bootloader may run anywhere in the flash.
    m_avr->codeend = m_avr->flashend;

    if (!m_options.firmware.empty() && !loadHex(m_options.firmware, "application"))
        return false;
    if (m_options.withBootloader) {
        if (!loadHex(m_options.bootloader, "bootloader"))
            return false;
        m_avr->reset_pc = BOOT_START;  // BOOTRST fuse: every reset starts the bootloader
    }

    // UART0: no console printing and no sleeping while the code polls the receiver.
    uint32_t flags = 0;
    avr_ioctl(m_avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~(AVR_UART_FLAG_STDIO | AVR_UART_FLAG_POLL_SLEEP);
    avr_ioctl(m_avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    m_uartIn = avr_io_getirq(m_avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    avr_irq_register_notify(avr_io_getirq(m_avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT),
                            &VirtualUno::onUartOutput, this);
    avr_irq_register_notify(avr_io_getirq(m_avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XON),
                            &VirtualUno::onUartXon, this);
    avr_irq_register_notify(avr_io_getirq(m_avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XOFF),
                            &VirtualUno::onUartXoff, this);

    // Digital pins: the bench drives the pin inputs of every port; writes to PORTx and DDRx
    // re-evaluate the open pins (pull-up on or off).
    for (int p = 0; p < 3; p++) {
        m_portIrqs[p].self = this;
        m_portIrqs[p].index = p;
        for (int b = 0; b < 8; b++)
            m_portIrqs[p].pin[b] = avr_io_getirq(m_avr, AVR_IOCTL_IOPORT_GETIRQ(PORTS[p].name), b);
        avr_irq_register_notify(avr_iomem_getirq(m_avr, PORTS[p].port, nullptr, AVR_IOMEM_IRQ_ALL),
                                &VirtualUno::onPortWrite, &m_portIrqs[p]);
        avr_irq_register_notify(avr_iomem_getirq(m_avr, PORTS[p].ddr, nullptr, AVR_IOMEM_IRQ_ALL),
                                &VirtualUno::onPortWrite, &m_portIrqs[p]);
    }
    return openPty();
}

void VirtualUno::reboot(uint8_t resetFlags)
{
    avr_reset(m_avr);
    m_avr->pc = m_avr->reset_pc;
    m_avr->state = cpu_Running;
    m_avr->data[MCUSR] |= resetFlags;
    for (int p = 0; p < 3; p++)
        applyInputs(p);
}

// Power-on as on the board: the reset circuit of the Uno also sets the external-reset flag,
// so that the bootloader waits for an upload before it starts the application.
void VirtualUno::powerOn()
{
    reboot(PORF | EXTRF);
}

void VirtualUno::externalReset()
{
    reboot(EXTRF);
}

void VirtualUno::handOverToApplication()
{
    // A reset clears the watchdog and every I/O register; the bootloader has cleared MCUSR.
    avr_reset(m_avr);
    m_avr->pc = 0;
    m_avr->state = cpu_Running;
    m_avr->data[MCUSR] = 0;
    for (int p = 0; p < 3; p++)
        applyInputs(p);
    m_handOvers++;
}

// A jump to itself with the watchdog running waits for the watchdog reset; optiboot does so to
// leave for the application 16 ms after a byte out of protocol. simavr keeps a running watchdog
// at its earlier timeout (1 s) when the code shortens it, so the bench resets the core after the
// timeout the code set, as the chip does.
void VirtualUno::watchdogWait()
{
    constexpr uint16_t JUMP_TO_ITSELF = 0xCFFF;  // rjmp .-2
    const uint8_t wdtcsr = m_avr->data[WDTCSR];
    const bool waiting = m_avr->pc + 1 <= m_avr->flashend
                         && (m_avr->flash[m_avr->pc] | (m_avr->flash[m_avr->pc + 1] << 8)) == JUMP_TO_ITSELF
                         && (wdtcsr & WDE);
    if (!waiting) {
        m_watchdogWaitSince = 0;
        return;
    }
    if (m_watchdogWaitSince == 0) {
        m_watchdogWaitSince = m_avr->cycle;
        return;
    }
    // WDP3 is bit 5, WDP2..0 bits 2..0; the timeout is 2048 << WDP cycles of the 128-kHz oscillator.
    const unsigned wdp = (wdtcsr & 0x07) | ((wdtcsr >> 2) & 0x08);
    const avr_cycle_count_t timeout = avr_cycle_count_t(2048u << wdp) * (CPU_HZ / 128000);
    if (m_avr->cycle - m_watchdogWaitSince >= timeout) {
        m_watchdogWaitSince = 0;
        reboot(WDRF);
    }
}

void VirtualUno::noSleep(avr_t*, avr_cycle_count_t) {}

// ---- UART -------------------------------------------------------------------------------

uint32_t VirtualUno::uartByteCycles() const
{
    const uint32_t ubrr = (uint32_t(m_avr->data[UBRR0H] & 0x0F) << 8) | m_avr->data[UBRR0L];
    const uint32_t perBit = ((m_avr->data[UCSR0A] & U2X0) ? 8 : 16) * (ubrr + 1);
    return perBit * 10;  // start bit, 8 data bits, stop bit
}

// Hands the host's bytes to the UART one at a time, a byte time apart, as the wire would.
avr_cycle_count_t VirtualUno::feedUart(avr_t*, avr_cycle_count_t when, void* param)
{
    auto* self = static_cast<VirtualUno*>(param);
    if (self->m_fromHost.empty())
        return 0;
    if (!self->m_uartXoff) {
        const uint8_t byte = self->m_fromHost.front();
        self->m_fromHost.pop_front();
        self->logUart(false, byte);
        avr_raise_irq(self->m_uartIn, byte);
    }
    return when + self->uartByteCycles();
}

void VirtualUno::onUartOutput(avr_irq_t*, uint32_t value, void* param)
{
    auto* self = static_cast<VirtualUno*>(param);
    self->logUart(true, uint8_t(value));
    // Like the USB-serial chip of the board, drop what nobody listens to.
    if (self->m_hostOpen)
        self->m_toHost.push_back(char(value));
}

void VirtualUno::onUartXon(avr_irq_t*, uint32_t, void* param)
{
    static_cast<VirtualUno*>(param)->m_uartXoff = false;
}

void VirtualUno::onUartXoff(avr_irq_t*, uint32_t, void* param)
{
    static_cast<VirtualUno*>(param)->m_uartXoff = true;
}

// ---- digital pins -----------------------------------------------------------------------

void VirtualUno::onPortWrite(avr_irq_t*, uint32_t, void* param)
{
    auto* irqs = static_cast<PortIrqs*>(param);
    irqs->self->applyInputs(irqs->index);
}

// Sets the level seen on the port's input pins: driven pins as set, open pins high when
// their pull-up is on (input with PORT bit set), otherwise low.
void VirtualUno::applyInputs(int port)
{
    const uint8_t ddr = m_avr->data[PORTS[port].ddr];
    const uint8_t out = m_avr->data[PORTS[port].port];
    for (int b = 0; b < 8; b++) {
        const int pin = arduinoPin(port, b);
        if (pin < 0 || (ddr & (1 << b)))
            continue;
        int level = 0;
        switch (m_inputs[pin]) {
        case InputLevel::High: level = 1; break;
        case InputLevel::Low: level = 0; break;
        case InputLevel::Open: level = (out >> b) & 1; break;
        }
        avr_raise_irq(m_portIrqs[port].pin[b], level);
    }
}

std::string VirtualUno::pinState(int pin) const
{
    const PinRef r = pinRef(pin);
    const uint8_t mask = uint8_t(1 << r.bit);
    const bool output = m_avr->data[PORTS[r.port].ddr] & mask;
    const bool high = m_avr->data[PORTS[r.port].port] & mask;
    if (!output)
        return high ? "input pullup" : "input";
    for (const PwmPin& p : PWM_PINS) {
        if (p.pin == pin && (m_avr->data[p.tccra] & p.comMask))
            return "pwm " + std::to_string(m_avr->data[p.ocr]);
    }
    return high ? "output high" : "output low";
}

std::string VirtualUno::pwmValue(int pin) const
{
    const std::string state = pinState(pin);
    if (state.rfind("pwm ", 0) == 0)
        return state.substr(4);
    if (state == "output high")
        return "255";
    if (state == "output low")
        return "0";
    return "off";
}

// ---- control channel --------------------------------------------------------------------

std::string VirtualUno::command(const std::string& line)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb.empty())
        return "error empty command";

    auto readPin = [&](int& pin) {
        std::string text;
        in >> text;
        if (text.size() == 2 && (text[0] == 'A' || text[0] == 'a') && text[1] >= '0' && text[1] <= '5') {
            pin = 14 + (text[1] - '0');
            return true;
        }
        char* end = nullptr;
        const long v = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end || v < 0 || v > 19)
            return false;
        pin = int(v);
        return true;
    };

    if (verb == "analog") {
        int pin = 0;
        long mv = -1;
        if (!readPin(pin) || pin < 14 || !(in >> mv) || mv < 0 || mv > 5500)
            return "error usage: analog A0..A5 MILLIVOLTS";
        avr_raise_irq(avr_io_getirq(m_avr, AVR_IOCTL_ADC_GETIRQ, ADC_IRQ_ADC0 + (pin - 14)),
                      simavrMillivolts(uint32_t(mv)));
        return "ok";
    }
    if (verb == "input") {
        int pin = 0;
        std::string level;
        if (!readPin(pin) || !(in >> level))
            return "error usage: input PIN high|low|open";
        if (level == "high")
            m_inputs[pin] = InputLevel::High;
        else if (level == "low")
            m_inputs[pin] = InputLevel::Low;
        else if (level == "open")
            m_inputs[pin] = InputLevel::Open;
        else
            return "error usage: input PIN high|low|open";
        applyInputs(pinRef(pin).port);
        return "ok";
    }
    if (verb == "pin" || verb == "pwm") {
        int pin = 0;
        if (!readPin(pin))
            return "error usage: " + verb + " PIN";
        return "ok " + (verb == "pin" ? pinState(pin) : pwmValue(pin));
    }
    if (verb == "uartlog") {
        std::string reply = "ok";
        char item[40];
        for (const UartEvent& e : m_uartLog) {
            std::snprintf(item, sizeof item, " %s:%llu:%02x", e.toHost ? "tx" : "rx",
                          static_cast<unsigned long long>(e.usec), e.byte);
            reply += item;
        }
        m_uartLog.clear();
        return reply;
    }
    if (verb == "state") {
        char reply[128];
        std::snprintf(reply, sizeof reply, "ok %s pc=0x%04x usec=%llu resets=%d handovers=%d",
                      m_avr->pc >= BOOT_START ? "bootloader" : "app", unsigned(m_avr->pc),
                      static_cast<unsigned long long>(simMicros()), m_resets, m_handOvers);
        return reply;
    }
    if (verb == "reset") {
        externalReset();
        return "ok";
    }
    if (verb == "quit") {
        m_quit = true;
        return "ok";
    }
    return "error unknown command '" + verb + "'";
}

void VirtualUno::handleControlLine(const std::string& line)
{
    const std::string reply = command(line);
    std::printf("%s\n", reply.c_str());
    std::fflush(stdout);
}

// ---- main loop --------------------------------------------------------------------------

// Runs the core until its clock has caught up with the wall clock. After a stall of the host
// (a loaded machine) the lost time is skipped instead of raced through, so that the firmware
// never sees its delays shrink by more than a few milliseconds.
void VirtualUno::advance()
{
    constexpr uint64_t MAX_LAG_US = 20000;
    const uint64_t wall = wallMicros() - m_wallBase;
    avr_cycle_count_t target = m_cycleBase + wall * (CPU_HZ / 1000000);
    if (target > m_avr->cycle + MAX_LAG_US * (CPU_HZ / 1000000)) {
        const avr_cycle_count_t skip = target - m_avr->cycle - MAX_LAG_US * (CPU_HZ / 1000000);
        m_cycleBase -= skip;
        target -= skip;
    }
    while (m_avr->cycle < target && !m_quit) {
        const bool wasInBootloader = m_avr->pc >= BOOT_START;
        const int state = avr_run(m_avr);
        watchdogWait();
        if (wasInBootloader && m_avr->pc < BOOT_START && m_options.withBootloader) {
            // The bootloader leaves for the application. Debian's optiboot is 532 bytes long,
            // 20 more than the boot section holds: its appStart (watchdog off, jump to 0) lies
            // beyond the end of the flash, and the call to it wraps around to 0x0004 with the
            // watchdog still running, so the application would be reset every 16 ms. Complete
            // the hand-over as a working bootloader does. The pseudo-terminal is not touched,
            // so the host keeps its open port.
            if (m_avr->pc != 0 || (m_avr->data[WDTCSR] & WDE))
                handOverToApplication();
        } else if (state == cpu_Done || state == cpu_Crashed) {
            std::fprintf(stderr, "brovant-virtual-uno: the core stopped at pc=0x%04x; restarting it\n",
                         unsigned(m_avr->pc));
            reboot(0);
        }
    }
}

void VirtualUno::pollHostOpen()
{
    pollfd pfd { m_master, POLLIN, 0 };
    if (poll(&pfd, 1, 0) < 0)
        return;
    const bool open = !(pfd.revents & POLLHUP);
    if (open == m_hostOpen)
        return;
    m_hostOpen = open;
    if (!open) {
        m_fromHost.clear();
        m_toHost.clear();
        return;
    }
    if (m_options.resetOnOpen)
        externalReset();
}

void VirtualUno::readHost()
{
    uint8_t buf[512];
    for (;;) {
        const ssize_t n = read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        m_fromHost.insert(m_fromHost.end(), buf, buf + n);
    }
}

void VirtualUno::flushToHost()
{
    while (!m_toHost.empty()) {
        const ssize_t n = write(m_master, m_toHost.data(), m_toHost.size());
        if (n <= 0)
            break;
        m_toHost.erase(0, size_t(n));
    }
}

void VirtualUno::serviceIo(int timeoutMs)
{
    pollHostOpen();
    pollfd fds[2] = {};
    int count = 0;
    int control = -1, master = -1;
    if (!m_options.detached) {
        control = count;
        fds[count++] = { STDIN_FILENO, POLLIN, 0 };
    }
    // A master without a slave reports a hang-up all the time; leave it out then.
    if (m_hostOpen) {
        master = count;
        fds[count++] = { m_master, short(POLLIN | (m_toHost.empty() ? 0 : POLLOUT)), 0 };
    }
    if (poll(fds, nfds_t(count), timeoutMs) < 0 && errno != EINTR)
        return;
    if (g_stopRequested)
        m_quit = true;
    if (control >= 0 && (fds[control].revents & (POLLIN | POLLHUP))) {
        char buf[1024];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            m_quit = true;  // the controlling process went away
        } else {
            m_controlBuffer.append(buf, size_t(n));
            size_t eol;
            while (!m_quit && (eol = m_controlBuffer.find('\n')) != std::string::npos) {
                std::string line = m_controlBuffer.substr(0, eol);
                m_controlBuffer.erase(0, eol + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                handleControlLine(line);
            }
        }
    }
    if (master >= 0 && (fds[master].revents & POLLIN))
        readHost();
    ensureFeeding();
    flushToHost();
}

int VirtualUno::run()
{
    if (!setUp())
        return 1;
    powerOn();
    std::printf("ok pty %s\n", m_slaveName.c_str());
    std::fflush(stdout);

    m_wallBase = wallMicros();
    m_cycleBase = m_avr->cycle;
    while (!m_quit) {
        advance();
        serviceIo(1);
    }
    if (!m_options.link.empty())
        unlink(m_options.link.c_str());
    close(m_master);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--firmware" && i + 1 < argc) {
            options.firmware = argv[++i];
        } else if (arg == "--bootloader") {
            options.withBootloader = true;
            options.bootloader = DEFAULT_BOOTLOADER;
            if (i + 1 < argc && argv[i + 1][0] != '-')
                options.bootloader = argv[++i];
        } else if (arg == "--reset-on-open") {
            options.resetOnOpen = true;
        } else if (arg == "--link" && i + 1 < argc) {
            options.link = argv[++i];
        } else if (arg == "--detached") {
            options.detached = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "brovant-virtual-uno: unknown argument '%s'\n\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (options.firmware.empty() && !options.withBootloader) {
        std::fprintf(stderr, "brovant-virtual-uno: give --firmware, --bootloader or both\n\n");
        usage(stderr);
        return 2;
    }
    if (options.resetOnOpen && !options.withBootloader)
        std::fprintf(stderr, "brovant-virtual-uno: note: --reset-on-open without a bootloader restarts the application\n");
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    VirtualUno uno(options);
    return uno.run();
}
