#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// Program files (".brv"): a header whose first line begins with "[Do", then the program from its
// line "PROGRAMM" on, every line ended by CR LF. Lines are kept as the bytes they are in the file
// (UTF-8 normally, but an old file may hold other bytes): reading and writing change none of them.

using ProgramLines = QList<QByteArray>;

struct ProgramFileContents {
    enum Status {
        Loaded,
        CannotRead,      // the file could not be opened or read, or is far too large; `error` says why
        NotProgramFile,  // the first line does not begin with "[Do"
        NoProgramLine,   // it passes the first-line test but has no line "PROGRAMM"
    };
    Status status = CannotRead;
    ProgramLines lines;  // the program text when Loaded, starting with "PROGRAMM"
    QString error;
};

// A program file larger than this is refused rather than read into memory (an endless source that
// starts like a program file would otherwise eat all of it).
inline constexpr qint64 ProgramFileMaxBytes = 16 * 1024 * 1024;

// The nine header lines written in front of every saved program.
const QList<QByteArray>& ProgramFileHeader();

// Lines end at CR LF, a lone LF or a lone CR; a line break at the very end adds no empty line.
ProgramLines SplitProgramLines(const QByteArray& data);

// Reads and tests a program file; changes nothing else. A file without any line "PROGRAMM" is
// refused, so that loading it cannot leave an empty program behind.
ProgramFileContents ReadProgramFile(const QString& path);

// The bytes of a program file: the header, then every line, each followed by CR LF.
QByteArray ProgramFileBytes(const ProgramLines& lines);

// Writes a program file atomically: the old file stays whole until the new one is complete.
// False with `error` set when it could not be written.
bool WriteProgramFile(const QString& path, const ProgramLines& lines, QString* error);
