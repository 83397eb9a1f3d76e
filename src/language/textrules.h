#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// Text rules of the statement language. A program line is handled as the bytes of its UTF-8
// text: every position and length counts bytes, the first byte of a line being position 1.

// Changes only the ASCII letters a..z to A..Z; every other byte stays, both bytes of an umlaut too,
// so "Ausgänge" becomes "AUSGäNGE".
QByteArray UpperAscii(QByteArrayView text);
void UpperAsciiInPlace(QByteArray& text);

// Cuts the run of bytes below 0x21 at the start of a line down to its last byte. The result is a
// view into `line`: one space (top level) or one TAB (nested) stays in front of the statement text.
QByteArrayView NormalizeLine(QByteArrayView line);

// The text without any of its leading bytes below 0x21.
QByteArrayView SkipLeadingControls(QByteArrayView text);

// Up to `maxLength` bytes from the 1-based byte `position`; empty where the text is shorter.
QByteArrayView BytesAt(QByteArrayView text, qsizetype position, qsizetype maxLength);

// Whole-line words: every single space separates two words, so double spaces give an empty word
// between them and a leading space an empty first word.
QList<QByteArrayView> SplitAtBlanks(QByteArrayView text);

// Condition words: leading spaces skipped, words separated by runs of spaces, at most four words
// (the rest of the text is ignored); missing words are empty. A TAB is no separator.
std::array<QByteArrayView, 4> SplitWords(QByteArrayView text);

// Whole number: optional leading spaces or TABs, optional sign, optional base prefix
// ("%" binary, "&" octal, "$", "x", "X", "0x" or "0X" hexadecimal), then only digits of that base.
// Decimal numbers must fit into signed 32 bit; prefixed ones into 32 bit, read as two's complement.
std::optional<int32_t> ParseWholeNumber(QByteArrayView text);

// Decimal number: optional sign, digits with an optional decimal point, optional exponent.
// Nothing else is accepted (no blanks, no comma, no "inf" or "nan").
std::optional<double> ParseDecimal(QByteArrayView text);

// Nesting level of a line: every TAB in the line counts.
int TabCount(QByteArrayView line);

// The text of program bytes for display: UTF-8 decoded, a U+FEFF at the start kept (it is part of
// the line, not a byte-order mark), bytes that are no UTF-8 shown as U+FFFD. Display only: the bytes
// stay what they are wherever the program is kept.
QString DecodeProgramText(QByteArrayView bytes);
