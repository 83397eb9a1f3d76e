#pragma once
#include <QByteArray>
#include <QString>

// The hex-to-source tool: turns an Intel HEX file into the source text of a constant string
// array with one element per line of the file. The lines are copied verbatim, not parsed.

// The source text for the given file content. Lines end with LF or CR LF in the input (a last
// line without line end counts the same); the output is
//   Const lines: Array[0..N-1] of String = (
//   '<line 1>',
//   ...
//   '<line N>');
// with CR LF after every line. An empty input gives only the first line, with the bound -1.
QByteArray hexToSource(const QByteArray& hexText);

struct HexToSourceResult {
    bool ok = false;
    QString outputPath;  // the input's path with ".pas" appended
    int lineCount = 0;   // N
    QString error;       // why it failed, for the user (German)
};

// Reads the file at hexPath and writes hexToSource() of it to hexPath + ".pas", creating or
// replacing that file. An unreadable input leaves the output untouched; a failed write leaves
// an older output file as it was. Both files are closed when this returns.
HexToSourceResult writeHexSourceFile(const QString& hexPath);
