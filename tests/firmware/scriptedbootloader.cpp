/*
 * Plays the device side of an STK500v1 upload over a pseudo-terminal, on a thread that the
 * constructor starts. run() appends incoming bytes to m_in and calls handleOne() until the command
 * at the front is incomplete. handleOne() frames one command by its opcode, checks the closing
 * CRC_EOP, answers as the Script dictates and records what it received. The public results are
 * written by that thread, so read them only after stop() has joined it.
 */
#include "scriptedbootloader.h"

namespace {
constexpr char INSYNC = 0x14, OK = 0x10, FAILED = 0x11, NOSYNC = 0x15, CRC_EOP = 0x20;
}

ScriptedBootloader::ScriptedBootloader(PtyPair& pty, const Script& script) : m_pty(pty), m_script(script)
{
    m_thread = std::thread([this] { run(); });
}

ScriptedBootloader::~ScriptedBootloader()
{
    stop();
}

void ScriptedBootloader::stop()
{
    // run() checks the flag only between reads, so join waits until the pending read returns.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void ScriptedBootloader::run()
{
    while (!m_stop) {
        const QByteArray got = m_pty.read(1, 20);
        // A silent script still drains the port, so nothing sent to the board is ever answered.
        if (got.isEmpty() || m_script.silent)
            continue;
        m_in += got;
        while (!m_in.isEmpty() && handleOne()) {
        }
    }
}

bool ScriptedBootloader::handleOne()
{
    const char cmd = m_in.at(0);
    int length = 2;  // command and CRC_EOP
    switch (cmd) {
    case 0x42: length = 22; break;  // SET_DEVICE with its 20 parameters
    case 0x55: length = 4; break;   // LOAD_ADDRESS, address low and high
    case 0x64:                      // PROG_PAGE: size high, low, memory, block
        if (m_in.size() < 3)
            return false;
        // A size of 128 gives 5 + 128 = 133 bytes: opcode, two size bytes, memory, 128 data bytes
        // and CRC_EOP.
        length = 5 + ((uchar(m_in.at(1)) << 8) | uchar(m_in.at(2)));
        break;
    case 0x30: case 0x75: case 0x50: case 0x51: break;
    default:
        m_in.remove(0, 1);  // not a command: dropped, as the bootloader would fail to sync on it
        return true;
    }
    if (m_in.size() < length)
        return false;
    const QByteArray c = m_in.left(length);
    m_in.remove(0, length);
    if (c.back() != CRC_EOP) {
        m_pty.write(QByteArray(1, NOSYNC));
        return true;
    }
    QByteArray reply(1, INSYNC);
    switch (cmd) {
    case 0x30:
        ++syncRequests;
        reply += OK;
        break;
    case 0x75:
        reply += m_script.signature + OK;
        break;
    case 0x42:
        reply += m_script.refuseSetDevice ? FAILED : OK;
        break;
    case 0x50:
        reply += m_script.refuseProgMode ? FAILED : OK;
        break;
    case 0x55:
        loadAddresses << ((uchar(c.at(2)) << 8) | uchar(c.at(1)));
        // The address bytes are little-endian; the refused address still gets recorded but is
        // answered with a lone NOSYNC.
        reply = loadAddresses.size() - 1 == m_script.refuseLoadAddress ? QByteArray(1, NOSYNC) : QByteArray() + INSYNC + OK;
        break;
    case 0x64:
        if (pages.size() == m_script.refusePage) {
            reply += FAILED;
        } else {
            // Keeps only the data block, dropping the four header bytes and the closing CRC_EOP.
            pages << c.mid(4, c.size() - 5);
            reply += OK;
        }
        break;
    case 0x51:
        leftProgMode = true;
        reply += OK;
        break;
    }
    m_pty.write(reply);
    return true;
}
