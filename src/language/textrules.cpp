/*
 * Text helpers for the statement language that work on raw line bytes. UpperAscii and
 * UpperAsciiInPlace raise only ASCII letters, so keywords with umlauts still match. NormalizeLine
 * and SkipLeadingControls trim leading blanks and control bytes. BytesAt gives the 1-based slices
 * from which the field positions in statements.cpp are read. The rest split words, parse whole and
 * decimal numbers, count TABs and decode stored bytes for display.
 */
#include "textrules.h"
#include <algorithm>
#include <QStringDecoder>
#include <charconv>
#include <cmath>

QByteArray UpperAscii(QByteArrayView text)
{
    QByteArray out = text.toByteArray();
    UpperAsciiInPlace(out);
    return out;
}

void UpperAsciiInPlace(QByteArray& text)
{
    char* p = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Only a to z change, so the bytes of a UTF-8 "ä" stay as they are and "AUSGäNGE" keeps
        // its small umlaut.
        if (p[i] >= 'a' && p[i] <= 'z')
            p[i] = char(p[i] - ('a' - 'A'));
    }
}

namespace {
bool isControlOrBlank(char c)
{
    // The cast makes bytes from 0x80 up count as visible, so a leading UTF-8 letter is never
    // skipped; space, TAB and every other control byte are skipped.
    return static_cast<unsigned char>(c) < 0x21;
}
}  // namespace

QByteArrayView NormalizeLine(QByteArrayView line)
{
    qsizetype i = 0;
    while (i < line.size() && isControlOrBlank(line[i]))
        ++i;
    // One skipped byte is kept in front of the text, so position 2 is the statement's first byte.
    // For example "\t\tZAHL + 1" becomes "\tZAHL + 1". A line of nothing but blanks keeps its last
    // byte.
    return i == 0 ? line : line.sliced(i - 1);
}

QByteArrayView SkipLeadingControls(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && isControlOrBlank(text[i]))
        ++i;
    return text.sliced(i);
}

QByteArrayView BytesAt(QByteArrayView text, qsizetype position, qsizetype maxLength)
{
    // Positions are 1-based, and a short tail is cut rather than refused. For example
    // BytesAt("ABC", 3, 5) gives "C", and position 4 gives an empty view.
    if (position < 1 || position > text.size() || maxLength <= 0)
        return {};
    const qsizetype from = position - 1;
    return text.sliced(from, std::min(maxLength, text.size() - from));
}

QList<QByteArrayView> SplitAtBlanks(QByteArrayView text)
{
    QList<QByteArrayView> words;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') {
            // Every blank ends a word, so two blanks in a row, or a blank at the end, yield empty
            // words; the list always holds at least one entry.
            words.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    words.append(text.sliced(start));
    return words;
}

std::array<QByteArrayView, 4> SplitWords(QByteArrayView text)
{
    std::array<QByteArrayView, 4> words;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Runs of blanks are skipped here, unlike SplitAtBlanks. Missing words stay empty and anything
    // after the fourth word is ignored.
    for (auto& word : words) {
        while (i < n && text[i] == ' ')
            ++i;
        const qsizetype start = i;
        while (i < n && text[i] != ' ')
            ++i;
        word = text.sliced(start, i - start);
    }
    return words;
}

std::optional<int32_t> ParseWholeNumber(QByteArrayView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    // The prefix "%" means binary, "&" octal, and "$" or "x" hexadecimal.
    if (i < n && text[i] == '%') {
        base = 2;
        ++i;
    } else if (i < n && text[i] == '&') {
        base = 8;
        ++i;
    } else if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        // Terms are upper-cased before they are read, so "0x" arrives as "0X": both count.
        base = 16;
        i += 2;
    }
    if (i >= n)
        return std::nullopt;  // no digit at all
    // Decimal numbers are limited to the signed range; prefixed ones may use all 32 bits.
    const uint64_t limit = base == 10 ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull;
    uint64_t value = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        if (digit >= base)
            return std::nullopt;
        value = value * uint64_t(base) + uint64_t(digit);
        // The limit is checked after every digit, so the 64-bit value cannot overflow. For example
        // "-2147483648" just reaches 0x80000000, and "$FFFFFFFF" is accepted and later gives -1.
        if (value > limit)
            return std::nullopt;
    }
    uint32_t bits = static_cast<uint32_t>(value);
    // Negation wraps in unsigned arithmetic, so the minimum value comes out without signed
    // overflow.
    if (negative)
        bits = 0u - bits;
    return static_cast<int32_t>(bits);
}

std::optional<double> ParseDecimal(QByteArrayView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isDigit = [&](qsizetype k) { return k < n && text[k] >= '0' && text[k] <= '9'; };
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Decimal exponent of the first non-zero digit, to tell a value too small for a double from
    // one too large.
    qsizetype digits = 0;
    qsizetype intDigits = 0;
    qsizetype firstNonZero = -1;  // index among all mantissa digits
    auto mantissaDigit = [&] {
        if (firstNonZero < 0 && text[i] != '0')
            firstNonZero = digits;
        ++digits;
        ++i;
    };
    while (isDigit(i)) {
        mantissaDigit();
        ++intDigits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (isDigit(i))
            mantissaDigit();
    }
    // A text with no digit on either side of the point, such as "." or "-", is no number.
    if (digits == 0)
        return std::nullopt;
    int64_t exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        if (!isDigit(i))
            return std::nullopt;
        while (isDigit(i)) {
            // The cap keeps a long run of exponent digits from overflowing; any exponent that
            // large is out of range anyway.
            exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), int64_t(1) << 40);
            ++i;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    // from_chars reads C notation whatever the process locale says; it takes no "+" sign.
    const char* first = text.data();
    if (*first == '+')
        ++first;
    double v = 0.0;
    const auto res = std::from_chars(first, text.data() + n, v);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small for a double (1E-400) is zero; too large (1E999) counts as no number.
        const int64_t magnitude = int64_t(intDigits) - 1 - int64_t(firstNonZero) + exponent;
        // The magnitude is the decimal exponent of the first non-zero digit. "1E999" gives
        // 1-1-0+999 = 999, so it counts as no number. "1E-400" gives -400 and so becomes 0.0, as
        // does an all-zero mantissa.
        if (firstNonZero >= 0 && magnitude >= 0)
            return std::nullopt;
        return 0.0;
    }
    if (res.ec != std::errc() || res.ptr != text.data() + n || !std::isfinite(v))
        return std::nullopt;
    return v;
}

int TabCount(QByteArrayView line)
{
    int tabs = 0;
    // Every TAB in the line counts, not only the leading ones.
    for (char c : line)
        tabs += c == '\t';
    return tabs;
}

QString DecodeProgramText(QByteArrayView bytes)
{
    // Bytes that are not valid UTF-8 decode to replacement characters, and the stored bytes
    // themselves are left unchanged.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}
