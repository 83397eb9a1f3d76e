#pragma once
#include <QString>
#include <QStringList>

// Reading a program file (".brv"): a header whose first line begins with "[Do", then the program
// from its line "PROGRAMM" on. Everything before the first line "PROGRAMM" is dropped unread.
struct ProgramFileContents {
    enum Status {
        Loaded,
        CannotRead,      // the file could not be opened or read; `error` says why
        NotProgramFile,  // the first line does not begin with "[Do"
        NoProgramLine,   // it passes the first-line test but has no line "PROGRAMM"
    };
    Status status = CannotRead;
    QStringList lines;  // the program text when Loaded, starting with "PROGRAMM"
    QString error;
};

// Lines end at CR LF, a lone LF or a lone CR; a line break at the very end adds no empty line.
QStringList SplitProgramLines(const QByteArray& data);

// Reads and tests a program file; changes nothing else. A file without any line "PROGRAMM" is
// refused, so that loading it cannot leave an empty program behind.
ProgramFileContents ReadProgramFile(const QString& path);
