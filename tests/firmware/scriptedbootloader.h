#pragma once
#include <QByteArray>
#include <QList>
#include <atomic>
#include <thread>
#include "ptypair.h"

// An STK500v1 bootloader played by a test on the device side of a pseudo-terminal, in a thread
// of its own while the host side runs the upload. It answers like the Uno's bootloader unless told
// to fail at one point, and keeps what it was sent.
class ScriptedBootloader {
public:
    struct Script {
        bool silent = false;                      // answers nothing at all
        QByteArray signature = QByteArray("\x1E\x95\x0F", 3);
        bool refuseSetDevice = false;
        bool refuseProgMode = false;
        int refuseLoadAddress = -1;               // the page whose LOAD_ADDRESS is refused
        int refusePage = -1;                      // the page whose PROG_PAGE is refused
    };

    ScriptedBootloader(PtyPair& pty, const Script& script);
    ~ScriptedBootloader();  // stops the thread

    void stop();
    // What the board was sent, valid after stop().
    QList<int> loadAddresses;  // the word address of every LOAD_ADDRESS
    QList<QByteArray> pages;   // the block of every accepted PROG_PAGE
    int syncRequests = 0;
    bool leftProgMode = false;

private:
    void run();
    // Handles one complete command at the front of m_in; false when more bytes are needed.
    bool handleOne();

    PtyPair& m_pty;
    Script m_script;
    QByteArray m_in;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
