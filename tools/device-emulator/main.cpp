// brovant-device-emulator: plays a measurement interface on a pseudo-terminal.
//
// The program (or brovant-cli) opens the printed path as its serial port. The emulator answers the
// interface's single-byte command set like the chosen device would, including the firmware's pauses,
// logs every byte it receives, and takes new input values on standard input while it runs.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include "commands.h"

namespace {

// Timing of the built-in firmware's main loop, in milliseconds.
constexpr int kCommandPauseMs = 5;   // after taking a command byte, before acting on it
constexpr int kIdentifyPauseMs = 2;  // after the identify reply
constexpr int kPassPauseMs = 10;     // at the end of every pass, whether or not a command came
// A write command whose value byte has not arrived after the pause reads the serial library's
// "no data" value; its low byte is used.
constexpr int kNoDataByte = 255;

enum class Mode {
    Normal,      // answers the command set of its device
    Silent,      // answers nothing, like an unpowered board
    InputsOnly,  // answers the input read and no other read
    Once,        // answers the first input read, then nothing at all
};

struct Variant {
    const char* name;
    const char* help;
    Mode mode;
    int identifyReply;  // answer to the identify byte, -1 for none
    int typeReply;      // answer to the interface-type byte, -1 for none
    std::vector<uint8_t> adcA;  // command bytes answered with input A
    std::vector<uint8_t> adcB;  // command bytes answered with input B
    bool analogOut;     // knows the analog-output command; otherwise its value byte is read as a command
    int fixedInputs;    // -1: the input pins; otherwise the input read always answers this byte
    uint8_t outputMask; // the output bits the board has
};

const std::vector<Variant>& variants()
{
    using namespace Cmd;
    static const std::vector<Variant> v = {
        {"arduino", "built-in firmware: identify 3, analog A on 60 or 48, B on 58 or 49", Mode::Normal, 3, -1,
         {ADC1_DEFAULT, KERBO_ADC1}, {ADC2_DEFAULT, KERBO_ADC2}, true, -1, 0xFF},
        {"uno-sketch", "older Arduino sketch: identify 2, analog 60 and 58, no analog output", Mode::Normal, 2, -1,
         {ADC1_DEFAULT}, {ADC2_DEFAULT}, false, -1, 0xFF},
        {"digispark", "DigiSpark sketch: identify 2, ignores 1, inputs always 129, output bit 0 only",
         Mode::Normal, 2, -1, {ADC1_DEFAULT}, {ADC2_DEFAULT}, false, 129, 0x01},
        {"kerbo", "Kerbo interface: ignores 13, answers 1 with 10, analog on 48 and 49", Mode::Normal, -1, 10,
         {KERBO_ADC1}, {KERBO_ADC2}, true, -1, 0xFF},
        {"talvex", "Talvex interface: ignores 13, answers 1 with 200 (see --type), analog on 60 and 58",
         Mode::Normal, -1, 200, {ADC1_DEFAULT}, {ADC2_DEFAULT}, true, -1, 0xFF},
        {"c-control", "C-Control: ignores 13, answers 1 with 20, analog on 60 and 58", Mode::Normal, -1, 20,
         {ADC1_DEFAULT}, {ADC2_DEFAULT}, true, -1, 0xFF},
        {"silent", "answers nothing", Mode::Silent, -1, -1, {}, {}, false, -1, 0xFF},
        {"inputs-only", "answers the input read and nothing else", Mode::InputsOnly, -1, -1, {}, {}, true, -1, 0xFF},
        {"once", "answers the first input read, then falls silent", Mode::Once, -1, -1, {}, {}, true, -1, 0xFF},
    };
    return v;
}

const Variant* findVariant(const std::string& name)
{
    for (const Variant& v : variants())
        if (name == v.name)
            return &v;
    return nullptr;
}

volatile std::sig_atomic_t g_quit = 0;
void onSignal(int) { g_quit = 1; }

// A byte value in decimal or 0x-hexadecimal; false unless it is 0..255.
bool parseByte(const std::string& text, int& out)
{
    if (text.empty())
        return false;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || end == text.c_str() + (hex ? 2 : 0) || v < 0 || v > 255)
        return false;
    out = int(v);
    return true;
}

// A byte value or "none" (-1).
bool parseReply(const std::string& text, int& out)
{
    if (text == "none") {
        out = -1;
        return true;
    }
    return parseByte(text, out);
}

using Clock = std::chrono::steady_clock;

class Emulator {
public:
    Emulator(int master, const Variant& variant, FILE* log, bool fast)
        : m_master(master), m_variant(variant), m_log(log), m_fast(fast)
    {
    }

    int a = 100;       // reply to an analog read of input A (the reading divided by 4)
    int b = 200;       // reply to an analog read of input B
    int inputs = 255;  // input pins; open inputs read high with the pull-ups
    int identifyReply = -1;
    int typeReply = -1;

    void run()
    {
        while (!g_quit) {
            if (!m_rx.empty()) {
                const uint8_t command = m_rx.front();
                m_rx.pop_front();
                waitFor(m_fast ? 0 : kCommandPauseMs);
                handle(command);
            }
            if (m_fast)
                service(m_rx.empty() ? -1 : 0);
            else
                waitFor(kPassPauseMs);
        }
    }

private:
    void logLine(const char* what, int value)
    {
        std::fprintf(m_log, "%s %d\n", what, value);
        std::fflush(m_log);
    }

    void reply(int value)
    {
        const uint8_t byte = uint8_t(value);
        if (::write(m_master, &byte, 1) == 1)
            logLine("TX", value);
        else
            std::fprintf(m_log, "error writing the reply: %s\n", std::strerror(errno));
    }

    // The value byte of a write command, taken right after the command pause.
    int takeValueByte()
    {
        if (m_fast && m_rx.empty())  // without the pause give the value byte a moment to arrive
            waitFor(kCommandPauseMs, true);
        if (m_rx.empty())
            return kNoDataByte;
        const int v = m_rx.front();
        m_rx.pop_front();
        return v;
    }

    void handle(uint8_t command)
    {
        const Variant& v = m_variant;
        const bool isInputRead = command == Cmd::DIN_DEFAULT;
        switch (v.mode) {
        case Mode::Silent:
            return;
        case Mode::Once:
            if (isInputRead && !m_answeredOnce) {
                m_answeredOnce = true;
                reply(inputs);
            }
            return;
        case Mode::InputsOnly:
        case Mode::Normal:
            break;
        }
        const auto has = [command](const std::vector<uint8_t>& list) {
            return std::find(list.begin(), list.end(), command) != list.end();
        };
        if (isInputRead) {
            reply(v.fixedInputs >= 0 ? v.fixedInputs : inputs);
        } else if (command == Cmd::DOUT_DEFAULT) {
            m_outputs = takeValueByte() & v.outputMask;
            logLine("OUT", m_outputs);
        } else if (command == Cmd::AOUT_DEFAULT && v.analogOut) {
            m_analogOut = takeValueByte();
            logLine("AOUT", m_analogOut);
        } else if (v.mode == Mode::InputsOnly) {
            return;
        } else if (command == Cmd::IDENTIFY && identifyReply >= 0) {
            reply(identifyReply);
            waitFor(m_fast ? 0 : kIdentifyPauseMs);
        } else if (command == Cmd::INTERFACE_TYPE && typeReply >= 0) {
            reply(typeReply);
        } else if (has(v.adcA)) {
            reply(a);
        } else if (has(v.adcB)) {
            reply(b);
        }
        // Any other byte is dropped without a reply.
    }

    // Waits `ms` milliseconds while receiving bytes and control lines; with `untilByte` it returns
    // as soon as a received byte is waiting.
    void waitFor(int ms, bool untilByte = false)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        do {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            service(int(std::max<long long>(left, 0)));
            if (untilByte && !m_rx.empty())
                return;
        } while (Clock::now() < deadline && !g_quit);
    }

    // One poll of the line and of standard input; timeout -1 waits until something arrives.
    void service(int timeoutMs)
    {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        const nfds_t count = m_stdinOpen ? 2 : 1;
        const int n = ::poll(fds, count, timeoutMs);
        if (n <= 0)
            return;  // timeout, or a signal that ends the run
        if (fds[0].revents & POLLIN) {
            uint8_t buf[256];
            const ssize_t got = ::read(m_master, buf, sizeof buf);
            for (ssize_t i = 0; i < got; ++i) {
                logLine("RX", buf[i]);
                m_rx.push_back(buf[i]);
            }
        }
        if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buf[256];
            const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
            if (got <= 0) {
                m_stdinOpen = false;  // no more control lines; keep serving the line
                return;
            }
            m_control.append(buf, size_t(got));
            size_t eol;
            while ((eol = m_control.find('\n')) != std::string::npos) {
                std::string line = m_control.substr(0, eol);
                m_control.erase(0, eol + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                control(line);
            }
        }
    }

    // Control lines: "A n", "B n", "IN n" (n 0..255, decimal or 0x..), "STATE", "QUIT".
    // Each is acknowledged on standard output, so a test knows when it has taken effect.
    void control(const std::string& line)
    {
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string arg = space == std::string::npos ? std::string() : line.substr(space + 1);
        int value = 0;
        int* target = key == "A" ? &a : key == "B" ? &b : key == "IN" ? &inputs : nullptr;
        if (target && parseByte(arg, value)) {
            *target = value;
            std::printf("ok %s %d\n", key.c_str(), value);
        } else if (line == "STATE") {
            std::printf("state A=%d B=%d IN=%d OUT=%d AOUT=%d\n", a, b, inputs, m_outputs, m_analogOut);
        } else if (line == "QUIT") {
            std::printf("ok QUIT\n");
            g_quit = 1;
        } else if (!line.empty()) {
            std::printf("error unknown control line: %s\n", line.c_str());
        }
        std::fflush(stdout);
    }

    int m_master;
    const Variant& m_variant;
    FILE* m_log;
    bool m_fast;
    bool m_stdinOpen = true;
    bool m_answeredOnce = false;
    int m_outputs = 0;    // after a reset all outputs are low
    int m_analogOut = 0;  // and the PWM is off
    std::deque<uint8_t> m_rx;  // received bytes not yet taken
    std::string m_control;     // incomplete control line
};

void usage(FILE* out)
{
    std::fprintf(out,
                 "Usage: brovant-device-emulator [options]\n"
                 "Plays a measurement interface on a pseudo-terminal. The first line on standard output is\n"
                 "the path to open as the serial port (the --link path if given, else the terminal's own).\n\n"
                 "  --variant NAME   the device to play (default arduino):\n");
    for (const Variant& v : variants())
        std::fprintf(out, "                     %-12s %s\n", v.name, v.help);
    std::fprintf(out,
                 "  --identify N     reply to the identify byte 13 (0..255 or none), overriding the variant\n"
                 "  --type N         reply to the interface-type byte 1 (0..255 or none), e.g. 205 for a Talvex\n"
                 "  --a N, --b N     replies to the analog reads of inputs A and B (default 100 and 200)\n"
                 "  --inputs N       the eight digital inputs (default 255: all open)\n"
                 "  --link PATH      also make PATH a symbolic link to the terminal (removed at exit)\n"
                 "  --log FILE       write the log to FILE instead of standard error\n"
                 "  --fast           leave out the firmware's pauses (5 ms per command, 10 ms per pass)\n\n"
                 "Log lines: RX n (byte received), TX n (byte sent), OUT n and AOUT n (outputs set).\n"
                 "Control lines on standard input: A n, B n, IN n, STATE, QUIT; each is answered on\n"
                 "standard output. The emulator runs until QUIT, SIGINT or SIGTERM.\n");
}

}  // namespace

int main(int argc, char** argv)
{
    const Variant* variant = findVariant("arduino");
    std::string link, logPath;
    bool fast = false;
    int a = 100, b = 200, inputs = 255;
    int identify = -2, type = -2;  // -2: as the variant says
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--help" || opt == "-h") {
            usage(stdout);
            return 0;
        }
        if (opt == "--fast") {
            fast = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "brovant-device-emulator: %s needs a value (or is unknown)\n", opt.c_str());
            return 2;
        }
        const std::string value = argv[++i];
        bool ok = true;
        if (opt == "--variant")
            ok = (variant = findVariant(value)) != nullptr;
        else if (opt == "--identify")
            ok = parseReply(value, identify);
        else if (opt == "--type")
            ok = parseReply(value, type);
        else if (opt == "--a")
            ok = parseByte(value, a);
        else if (opt == "--b")
            ok = parseByte(value, b);
        else if (opt == "--inputs")
            ok = parseByte(value, inputs);
        else if (opt == "--link")
            link = value;
        else if (opt == "--log")
            logPath = value;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "brovant-device-emulator: bad option or value: %s %s\n", opt.c_str(), value.c_str());
            usage(stderr);
            return 2;
        }
    }

    FILE* log = stderr;
    if (!logPath.empty()) {
        log = std::fopen(logPath.c_str(), "w");
        if (!log) {
            std::fprintf(stderr, "brovant-device-emulator: cannot write %s: %s\n", logPath.c_str(), std::strerror(errno));
            return 1;
        }
    }

    int master = -1, slave = -1;
    char slaveName[256] = {};
    if (::openpty(&master, &slave, slaveName, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "brovant-device-emulator: openpty: %s\n", std::strerror(errno));
        return 1;
    }
    // Raw, so no byte is translated or echoed. The slave end stays open here, so the line stays up
    // while the program closes and reopens the port.
    termios t;
    if (::tcgetattr(slave, &t) != 0 || (::cfmakeraw(&t), ::tcsetattr(slave, TCSANOW, &t)) != 0) {
        std::fprintf(stderr, "brovant-device-emulator: cannot make the terminal raw: %s\n", std::strerror(errno));
        return 1;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    if (!link.empty()) {
        struct stat st;
        if (::lstat(link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                std::fprintf(stderr, "brovant-device-emulator: %s exists and is no symbolic link\n", link.c_str());
                return 1;
            }
            ::unlink(link.c_str());  // a link left by an earlier run
        }
        if (::symlink(slaveName, link.c_str()) != 0) {
            std::fprintf(stderr, "brovant-device-emulator: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
            return 1;
        }
    }

    struct sigaction sa = {};
    sa.sa_handler = onSignal;  // no SA_RESTART: a signal ends the poll at once
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    std::printf("%s\n", link.empty() ? slaveName : link.c_str());
    std::fflush(stdout);

    Emulator emulator(master, *variant, log, fast);
    emulator.a = a;
    emulator.b = b;
    emulator.inputs = inputs;
    emulator.identifyReply = identify == -2 ? variant->identifyReply : identify;
    emulator.typeReply = type == -2 ? variant->typeReply : type;
    emulator.run();

    if (!link.empty())
        ::unlink(link.c_str());
    ::close(slave);
    ::close(master);
    if (log != stderr)
        std::fclose(log);
    return 0;
}
