/*
 * Stands in for the program window when the interpreter runs in tests. The program text comes from
 * `lines`, or from `bytes` when that holds any line. Each call the interpreter makes on the host
 * is recorded in a public member, which a test reads back afterwards. Tests fill the program and
 * `ctrl` before a run and may change them between steps.
 */
#pragma once
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include "programhost.h"

// A window without widgets: records everything the interpreter shows; the program talks to `link`.
class TestHost final : public ProgramHost {
public:
    explicit TestHost(InterfaceLink& link) : m_link(link) {}

    QStringList lines;
    QList<QByteArray> bytes;  // the program as raw bytes; used instead of `lines` when not empty
    QStringList output;
    QStringList statuses;
    QSet<int> marked;
    QList<Recorder> recorderPresses;
    int beeps = 0;
    int clears = 0;
    bool ctrl = false;

    int lineCount() const override { return int(bytes.isEmpty() ? lines.size() : bytes.size()); }
    QByteArray line(int index) const override { return bytes.isEmpty() ? lines.at(index).toUtf8() : bytes.at(index); }
    void appendOutput(const QString& text) override { output.append(text); }
    void clearOutput() override
    {
        output.clear();
        ++clears;
    }
    void setStatus(const QString& text) override { statuses.append(text); }
    // Removing a line that is not marked does nothing, so tests compare the whole set rather than
    // counting calls.
    void setLineMarked(int index, bool on) override
    {
        if (on)
            marked.insert(index);
        else
            marked.remove(index);
    }
    void pressRecorderButton(Recorder recorder) override { recorderPresses.append(recorder); }
    bool ctrlKeyDown() const override { return ctrl; }
    void beep() override { ++beeps; }
    InterfaceLink& link() override { return m_link; }

private:
    InterfaceLink& m_link;
};
