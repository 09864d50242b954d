/*
 * Converts between Windows-1252 bytes and Qt text: bytes 0x80-0x9F go through the kHigh table,
 * every other byte maps to the character with the same code, and encoding reverses this with a
 * linear search of the same table.
 */
#include "cp1252.h"

namespace bv::cp1252 {

namespace {

// 0x80-0x9F; the unassigned 0x81, 0x8D, 0x8F, 0x90 and 0x9D keep their own value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QChar character(int c)
{
    // Only the low byte counts, so a value such as -1 is taken as 0xFF.
    c &= 0xFF;
    if (c >= 0x80 && c < 0xA0)
        return QChar(kHigh[c - 0x80]);
    return QChar(char16_t(c));
}

int code(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // Reached only for characters in 0x80-0x9F or above 0xFF; a character found nowhere in the
    // table yields -1.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return 0x80 + i;
    return -1;
}

QString decode(const QByteArray &bytes)
{
    QString out;
    // Sized up front because each byte gives exactly one UTF-16 unit, so the loop fills every slot
    // and nothing is appended.
    out.resize(bytes.size());
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = character(static_cast<unsigned char>(bytes[i]));
    return out;
}

QByteArray encode(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // A surrogate pair is one character: one '?'.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        const int c = code(ch);
        out.append(c < 0 ? '?' : char(c));
    }
    return out;
}

} // namespace bv::cp1252
