/*
 * Makes SQLite behave like the server dialect the program's SQL is written for. It provides two
 * collations (BV_ES for Spanish text, BV_FECHA for dates held as text) and a set of scalar
 * functions, which registerSqliteFunctions installs on a connection. Dates travel as text:
 * parseParts reads the accepted spellings into DateParts, writeCanonical and sqlDateText write the
 * stored form "yyyy-MM-dd HH:mm:ss.zzz", and dateArg turns any argument into a QDateTime for the
 * date functions. LIKE is replaced by fnLike, which tries sqlite3_strlike, then a byte matcher,
 * then likeMatch over QChar, each later path taking what the earlier one declines. The exported
 * helpers (storedDate, storedNumber, parseSqlDate, likeTexts, compareSpanish) apply the same rules
 * outside SQL.
 */
#include "funcionessqlite.h"

#include "clock.h"
#include "sysnames.h"

#include <QHash>
#include <QLocale>
#include <sqlite3.h>

#include <cmath>
#include <cstring>

namespace bv::db {

namespace {

// ---------------------------------------------------------------- dates

struct DateParts
{
    // Fields of one moment, all zero until a parser fills them, so a date read without a time
    // keeps 00:00:00.000.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
};

// Reads up to maxLen decimal digits from p[i] on and advances i past them. It returns -1 when no
// digit was there, so a caller can tell '0' from nothing. Example: "2025-" with maxLen 8 gives
// 2025 and leaves i on '-'.
int digits(const char *p, int n, int &i, int maxLen)
{
    int v = 0, k = 0;
    while (i < n && k < maxLen && p[i] >= '0' && p[i] <= '9') {
        v = v * 10 + (p[i] - '0');
        ++i;
        ++k;
    }
    return k ? v : -1;
}

// Reads an optional time from i on: leading blanks or 'T', then h:mi, optionally :s and .fraction,
// then an optional AM/PM. Reaching the end after the separators means midnight and succeeds. The
// caller checks that i reached n, so trailing text still fails the whole date.
bool parseTime(const char *p, int n, int &i, DateParts &dp)
{
    while (i < n && (p[i] == ' ' || p[i] == 'T')) ++i;
    if (i >= n) return true;
    // Hours take one or two digits and must be followed by ':', so '10' alone is not a time.
    int h = digits(p, n, i, 2);
    if (h < 0 || i >= n || p[i] != ':') return false;
    ++i;
    int mi = digits(p, n, i, 2);
    if (mi < 0) return false;
    int s = 0, ms = 0;
    if (i < n && p[i] == ':') {
        ++i;
        s = digits(p, n, i, 2);
        if (s < 0) return false;
        if (i < n && p[i] == '.') {
            ++i;
            const int start = i;
            // Up to nine fraction digits are read and scaled to milliseconds, truncating: '.5'
            // becomes 500 and '.1234567' becomes 123.
            int f = digits(p, n, i, 9);
            if (f < 0) return false;
            int len = i - start;
            while (len > 3) { f /= 10; --len; }
            while (len < 3) { f *= 10; ++len; }
            ms = f;
        }
    }
    while (i < n && p[i] == ' ') ++i;
    // AM/PM shifts the hour in 12-hour style: 12 PM stays 12, 1 PM becomes 13 and 12 AM becomes 0.
    // An hour already over 12 with PM is left as it is.
    if (i + 1 < n && (p[i] == 'P' || p[i] == 'p' || p[i] == 'A' || p[i] == 'a') && (p[i + 1] == 'M' || p[i + 1] == 'm')) {
        if ((p[i] == 'P' || p[i] == 'p') && h < 12) h += 12;
        if ((p[i] == 'A' || p[i] == 'a') && h == 12) h = 0;
        i += 2;
    }
    // Ranges are checked only after the AM/PM shift, so '25:00' fails but '13:00 PM' passes as 13.
    if (h > 23 || mi > 59 || s > 59) return false;
    dp.h = h; dp.mi = mi; dp.s = s; dp.ms = ms;
    return true;
}

// True for a calendar day in years 1 to 9999. February gets 29 days in Gregorian leap years, so
// 29/02/1900 fails and 29/02/2000 passes.
bool validDay(int y, int m, int d)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Parses a whole date text, time optional, into dp. It succeeds only when every character between
// the trimmed blanks is consumed. The first run of digits picks the form: eight digits are
// yyyymmdd, four digits and a separator are year-month-day, and one or two digits and a separator
// are day-month-year.
bool parseParts(const char *p, int n, DateParts &dp)
{
    while (n > 0 && p[n - 1] == ' ') --n;
    int i = 0;
    while (i < n && p[i] == ' ') ++i;
    const int start = i;
    // Up to eight digits are read so the compact yyyymmdd form comes in one go; the digit count (i
    // - start) then picks the form.
    int a = digits(p, n, i, 8);
    if (a < 0) return false;
    // One or two digits directly followed by ':' means there is no date part. i is rewound so
    // parseTime rereads the hour.
    if (i - start <= 2 && i < n && p[i] == ':') {  // a time alone is a time of 01/01/1900
        dp.y = 1900; dp.mo = 1; dp.d = 1;
        i = start;
        return parseTime(p, n, i, dp) && i == n;
    }
    if (i - start == 8) {  // yyyymmdd
        // Example: 20251225 gives year 2025, month 12, day 25.
        dp.y = a / 10000; dp.mo = a / 100 % 100; dp.d = a % 100;
    } else if (i - start == 4 && i < n && (p[i] == '-' || p[i] == '/' || p[i] == '.')) {  // ISO
        // The same separator must appear twice, so '2025-12/25' fails.
        const char sep = p[i++];
        dp.y = a;
        dp.mo = digits(p, n, i, 2);
        if (dp.mo < 0 || i >= n || p[i] != sep) return false;
        ++i;
        dp.d = digits(p, n, i, 2);
        if (dp.d < 0) return false;
    } else if (i - start <= 2 && i < n && (p[i] == '/' || p[i] == '-' || p[i] == '.')) {  // dmy
        const char sep = p[i++];
        dp.d = a;
        dp.mo = digits(p, n, i, 2);
        if (dp.mo < 0 || i >= n || p[i] != sep) return false;
        ++i;
        const int ys = i;
        dp.y = digits(p, n, i, 4);
        if (dp.y < 0) return false;
        // A two-digit year 00-49 becomes 2000-2049 and 50-99 becomes 1950-1999: '25/12/49' is 2049
        // and '25/12/50' is 1950. Three-digit years fail.
        if (i - ys == 2) dp.y += dp.y < 50 ? 2000 : 1900;
        else if (i - ys != 4) return false;
    } else {
        return false;
    }
    // The day is checked before the time is read, so 31/04 fails whatever time follows.
    if (!validDay(dp.y, dp.mo, dp.d)) return false;
    if (!parseTime(p, n, i, dp)) return false;
    return i == n;
}

// Writes the stored 23-character form, such as '2025-12-25 10:00:00.000', into out, which must
// hold 24 bytes for the terminator. It returns the count snprintf reports.
int writeCanonical(const DateParts &dp, char *out)
{
    return std::snprintf(out, 24, "%04d-%02d-%02d %02d:%02d:%02d.%03d", dp.y, dp.mo, dp.d, dp.h, dp.mi, dp.s, dp.ms);
}

QDateTime toDateTime(const DateParts &dp)
{
    // Built without a time zone argument, so the result is a local time.
    return QDateTime(QDate(dp.y, dp.mo, dp.d), QTime(dp.h, dp.mi, dp.s, dp.ms));
}

// BV_FECHA collation: each side that parses as a date is compared in its canonical form, so
// '25/12/2025' equals '2025-12-25 00:00:00.000'. A side that does not parse is compared by its raw
// bytes.
int dateCollation(void *, int n1, const void *v1, int n2, const void *v2)
{
    DateParts a, b;
    char ka[24], kb[24];
    const char *p1 = static_cast<const char *>(v1);
    const char *p2 = static_cast<const char *>(v2);
    int l1 = n1, l2 = n2;
    // The canonical form sorts in time order because every field has a fixed, zero-padded width.
    if (parseParts(p1, n1, a)) { l1 = writeCanonical(a, ka); p1 = ka; }
    if (parseParts(p2, n2, b)) { l2 = writeCanonical(b, kb); p2 = kb; }
    // memcmp runs over the shorter length and the length breaks ties, so '2025' sorts before
    // '2025x'.
    const int c = std::memcmp(p1, p2, size_t(std::min(l1, l2)));
    return c ? c : l1 - l2;
}

// ---------------------------------------------------------------- Spanish text

// Primary weight (letters without case or accent, ñ after n) and accent mark of a character.
inline void weigh(char32_t c, int &primary, int &accent)
{
    // Digits weigh 500-509 and letters start at 1000, four apart per letter. Other ASCII keeps its
    // code, so punctuation sorts before both. The gap of four leaves room for ñ between n and o.
    accent = 0;
    if (c < 0x80) {
        if (c >= 'a' && c <= 'z') c -= 32;
        if (c >= 'A' && c <= 'Z') { primary = 1000 + int(c - 'A') * 4; return; }
        if (c >= '0' && c <= '9') { primary = 500 + int(c - '0'); return; }
        primary = int(c);
        return;
    }
    // Latin-1 letters: base letter and accent
    static const char base[] = "AAAAAAACEEEEIIIIDNOOOOO*OUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    static const char mark[] = "2134569721352135942134509213519021345697213521359421345092135195";
    // × (0xD7) and ÷ (0xF7) are excluded here and fall through to the generic weight below.
    if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) {
        char b = base[c - 0xC0];
        if (b >= 'a' && b <= 'z') b -= 32;
        // ñ and Ñ weigh as N plus 2, so they sort after every n and before o whatever the table
        // holds for them.
        if (c == 0xD1 || c == 0xF1) { primary = 1000 + ('N' - 'A') * 4 + 2; return; }  // ñ
        // ß weighs as S with accent 7, so it differs from s only at the accent level.
        if (c == 0xDF) { primary = 1000 + ('S' - 'A') * 4; accent = 7; return; }
        primary = 1000 + (b - 'A') * 4;
        accent = mark[c - 0xC0] - '0';
        return;
    }
    // Any other character weighs 4000 plus the first UTF-16 unit of its uppercase form, so these
    // sort after ASCII and the Latin-1 letters.
    const QString folded = QString::fromUcs4(&c, 1).toUpper();
    primary = 4000 + int(folded.isEmpty() ? c : folded.at(0).unicode());
}

// Decodes one UTF-8 character at p[i] and advances i past its continuation bytes. A sequence cut
// short by n yields the bits read so far.
inline char32_t nextChar(const unsigned char *p, int n, int &i)
{
    const unsigned char c = p[i++];
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    // The mask keeps the payload bits of the lead byte: 0x1F for a two-byte lead, 0x0F for three
    // and 0x07 for four.
    char32_t v = c & (0x3F >> extra);
    while (extra-- > 0 && i < n) v = (v << 6) | (p[i++] & 0x3F);
    return v;
}

// BV_ES collation: trailing blanks are ignored and characters compare by primary weight first. The
// first accent difference decides only when all primary weights and lengths tie. Example: 'abc '
// equals 'ABC', and 'a' sorts before 'Z' (1000 against 1100).
int spanishCollation(void *, int n1, const void *v1, int n2, const void *v2)
{
    const auto *a = static_cast<const unsigned char *>(v1);
    const auto *b = static_cast<const unsigned char *>(v2);
    while (n1 > 0 && a[n1 - 1] == ' ') --n1;
    while (n2 > 0 && b[n2 - 1] == ' ') --n2;
    int i = 0, j = 0, accentDiff = 0;
    while (i < n1 && j < n2) {
        const unsigned char ca = a[i], cb = b[j];
        // Pure ASCII pairs skip weigh() and nextChar(). Case is folded, and unequal characters
        // decide at once because ASCII has no accent level.
        if (ca < 0x80 && cb < 0x80) {  // the common case
            if (ca == cb) { ++i; ++j; continue; }
            const unsigned char ua = (ca >= 'a' && ca <= 'z') ? ca - 32 : ca;
            const unsigned char ub = (cb >= 'a' && cb <= 'z') ? cb - 32 : cb;
            if (ua == ub) { ++i; ++j; continue; }
            // two different ASCII characters: their primary weights decide (as weigh() gives them)
            auto primary = [](int u) { return u >= 'A' && u <= 'Z' ? 1000 + (u - 'A') * 4 : u >= '0' && u <= '9' ? 500 + (u - '0') : u; };
            return primary(ua) < primary(ub) ? -1 : 1;
        }
        int pa, aa, pb, ab;
        weigh(nextChar(a, n1, i), pa, aa);
        weigh(nextChar(b, n2, j), pb, ab);
        if (pa != pb) return pa < pb ? -1 : 1;
        // Only the first accent difference is remembered; a later primary difference still
        // overrides it.
        if (!accentDiff && aa != ab) accentDiff = aa < ab ? -1 : 1;
    }
    // A text that continues after the other ends sorts after it, before any accent difference is
    // considered.
    if (i < n1) return 1;
    if (j < n2) return -1;
    return accentDiff;
}

// ---------------------------------------------------------------- helpers for functions

QString textArg(sqlite3_value *v)
{
    // The text of any SQLite value as a QString, with numbers converted to text by SQLite. A NULL
    // value gives a null QString.
    const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return t ? QString::fromUtf8(t, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since u is destroyed on return.
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Turns a function argument into a moment. NULL fails, a number counts days after 1900-01-01 with
// its fraction as the time of day, and anything else is read by parseParts. Example: 1.5 gives
// 1900-01-02 12:00:00.000.
bool dateArg(sqlite3_value *v, QDateTime &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {  // days after 01/01/1900, as the server converts numbers
        const double d = sqlite3_value_double(v);
        // The offset is rounded to the millisecond before adding, so 0.1 days is 8640000 ms,
        // exactly 02:24.
        out = QDateTime(QDate(1900, 1, 1), QTime(0, 0)).addMSecs(qint64(std::llround(d * 86400000.0)));
        return true;
    }
    default: {
        DateParts dp;
        const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
        if (!parseParts(t, sqlite3_value_bytes(v), dp)) return false;
        out = toDateTime(dp);
        return true;
    }
    }
}

// Sets an SQLite error on the call, so the statement that called the function fails with this
// message.
void conversionError(sqlite3_context *ctx, const QString &value, const char *type)
{
    const QByteArray m = QStringLiteral("Error de conversión del valor '%1' al tipo %2.").arg(value, QString::fromUtf8(type)).toUtf8();
    sqlite3_result_error(ctx, m.constData(), -1);
}

// bv_add implements '+' with the server's mixing rules: NULL if either side is NULL, concatenation
// if both are text, and otherwise numeric addition where a text side must read as a number.
// Example: '2' + 3 gives 5, 'a' + 'b' gives 'ab', and 'a' + 3 fails.
void fnAdd(sqlite3_context *ctx, int, sqlite3_value **v)
{
    const int ta = sqlite3_value_type(v[0]), tb = sqlite3_value_type(v[1]);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    if (ta == SQLITE_TEXT && tb == SQLITE_TEXT) {
        const int la = sqlite3_value_bytes(v[0]);
        const int lb = sqlite3_value_bytes(v[1]);
        QByteArray out;
        out.reserve(la + lb);
        // Both sides are copied as raw UTF-8 bytes, so concatenation needs no QString conversion.
        out.append(reinterpret_cast<const char *>(sqlite3_value_text(v[0])), la);
        out.append(reinterpret_cast<const char *>(sqlite3_value_text(v[1])), lb);
        sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
        return;
    }
    // a number wins: a text operand must read as a number
    auto num = [&](sqlite3_value *x, double &d, bool &isInt, qint64 &i) -> bool {
        const int t = sqlite3_value_type(x);
        // An integer keeps its exact 64-bit value in i as well as a double in d, so two integers
        // can be added without loss.
        if (t == SQLITE_INTEGER) { i = sqlite3_value_int64(x); d = double(i); isInt = true; return true; }
        if (t == SQLITE_FLOAT) { d = sqlite3_value_double(x); isInt = false; return true; }
        const QString s = textArg(x).trimmed();
        bool ok = false;
        i = s.toLongLong(&ok);
        if (ok) { d = double(i); isInt = true; return true; }
        d = s.toDouble(&ok);
        isInt = false;
        // The error is set on ctx inside the lambda, and the caller then returns without setting
        // another result.
        if (!ok) conversionError(ctx, s, "numérico");
        return ok;
    };
    double da, db;
    bool ia, ib;
    qint64 xa = 0, xb = 0;
    // The short-circuit stops at the first failing operand, so only one conversion error is
    // reported.
    if (!num(v[0], da, ia, xa) || !num(v[1], db, ib, xb)) return;
    // Integer plus integer stays an integer (2 + 3 gives 5, not 5.0); a float on either side makes
    // the sum a double.
    if (ia && ib) sqlite3_result_int64(ctx, xa + xb);
    else sqlite3_result_double(ctx, da + db);
}

// bv_fecha: a text written into a date column in its stored form; other values unchanged.
void fnFecha(sqlite3_context *ctx, int, sqlite3_value **v)
{
    // Only text is rewritten, through storedDate: '25/12/2025' becomes '2025-12-25 00:00:00.000'
    // and blank text becomes 1900-01-01. Unreadable text fails the statement.
    if (sqlite3_value_type(v[0]) == SQLITE_TEXT) {
        const char *t = reinterpret_cast<const char *>(sqlite3_value_text(v[0]));
        const int len = sqlite3_value_bytes(v[0]);
        char out[24];
        const int n = storedDate(t, len, out);
        if (n < 0) conversionError(ctx, QString::fromUtf8(t, len), "datetime");
        else sqlite3_result_text(ctx, out, n, SQLITE_TRANSIENT);
        return;
    }
    // Numbers, NULLs and blobs pass through untouched.
    sqlite3_result_value(ctx, v[0]);
}

// bv_numero: a text written into a number column as its number; other values unchanged.
void fnNumero(sqlite3_context *ctx, int, sqlite3_value **v)
{
    // Text goes through storedNumber: '42' becomes integer 42, ' 3.5 ' becomes 3.5, blank becomes
    // 0, and 'true'/'false' become 1/0. Any other text raises a conversion error.
    if (sqlite3_value_type(v[0]) != SQLITE_TEXT) { sqlite3_result_value(ctx, v[0]); return; }
    const QString s = textArg(v[0]);
    qint64 i = 0;
    double d = 0;
    switch (storedNumber(s, i, d)) {
    case StoredInteger: sqlite3_result_int64(ctx, i); break;
    case StoredReal: sqlite3_result_double(ctx, d); break;
    default: conversionError(ctx, s.trimmed(), "numérico");
    }
}

void fnUpper(sqlite3_context *ctx, int, sqlite3_value **v)
{
    // Qt changes the case over the whole Unicode range, not only ASCII. NULL stays NULL.
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    resultText(ctx, textArg(v[0]).toUpper());
}

void fnLower(sqlite3_context *ctx, int, sqlite3_value **v)
{
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    resultText(ctx, textArg(v[0]).toLower());
}

// LIKE as the server's: case ignored, accents count, %, _, [abc], [a-z], [^a]. Written once
// for texts (QChar) and for plain ASCII bytes, which need no conversion per row.
struct FoldQChar
{
    // Uses case folding rather than lowercasing, so case is ignored for any letter while accents
    // stay significant.
    QChar operator()(QChar c) const { return c.toCaseFolded(); }
};
struct FoldAscii
{
    unsigned char operator()(unsigned char c) const { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
};

// Matches text s from si against pattern p from pi. Both are arrays of C with explicit lengths, so
// NULs inside are data. A run of '%' tries every remaining suffix of s recursively. '[...]' is a
// set only when a ']' closes it after at least one character.
template<typename C, typename Fold>
bool likeMatch(const C *p, int np, int pi, const C *s, int ns, int si, bool hasEsc, C esc, Fold fold)
{
    while (pi < np) {
        const C c = p[pi];
        // The escape character makes the next pattern character literal. An escape at the very end
        // of the pattern is compared as an ordinary character.
        if (hasEsc && c == esc && pi + 1 < np) {
            if (si >= ns || fold(s[si]) != fold(p[pi + 1])) return false;
            pi += 2;
            ++si;
            continue;
        }
        if (c == C('%')) {
            while (pi < np && p[pi] == C('%')) ++pi;
            if (pi == np) return true;
            // k runs up to ns inclusive, so '%' may match zero characters: 'a%b' matches 'ab'.
            for (int k = si; k <= ns; ++k)
                if (likeMatch(p, np, pi, s, ns, k, hasEsc, esc, fold)) return true;
            return false;
        }
        if (si >= ns) return false;
        if (c == C('_')) { ++pi; ++si; continue; }
        if (c == C('[')) {
            int close = -1;
            for (int k = pi + 1; k < np; ++k)
                if (p[k] == C(']')) { close = k; break; }
            // '[]', or a '[' with no ']' after it, is not a set and is compared below as a literal
            // '['.
            if (close > pi + 1) {
                int k = pi + 1;
                bool negate = false;
                // A leading '^' negates the set, so '[^a]' matches any one character except a or
                // A.
                if (p[k] == C('^')) { negate = true; ++k; }
                const C sc = fold(s[si]);
                bool in = false;
                for (; k < close; ++k) {
                    // A range needs a character on each side of '-'. Bounds and text are folded
                    // before comparing, so '[A-C]' matches 'b'.
                    if (k + 2 < close && p[k + 1] == C('-')) {
                        if (sc >= fold(p[k]) && sc <= fold(p[k + 2])) in = true;
                        k += 2;
                    } else if (fold(p[k]) == sc) {
                        in = true;
                    }
                }
                // in == negate covers both failures: no member found without '^', or a member
                // found with it.
                if (in == negate) return false;
                pi = close + 1;
                ++si;
                continue;
            }
        }
        if (fold(c) != fold(s[si])) return false;
        ++pi;
        ++si;
    }
    // The whole text must be consumed; leftover text fails unless a '%' absorbed it.
    return si == ns;
}

// True when every byte is below 0x80; an empty text counts as ASCII.
bool isAscii(const unsigned char *t, int n)
{
    for (int i = 0; i < n; ++i)
        if (t[i] >= 0x80) return false;
    return true;
}

// A LIKE pattern as SQLite's own matcher (sqlite3_strlike) reads it the way likeMatch does: plain
// ASCII without NULs, each one-character class ([_], [%], [[], [a]) written as that character,
// escaped where SQLite would take it for a wildcard. Other classes ([a-c], [^a], [ab]) have no
// counterpart there: `usable` false.
struct PlainPattern
{
    // The pattern rewritten for sqlite3_strlike.
    QByteArray text;
    // The escape to pass to sqlite3_strlike, 0 when the pattern needed none.
    unsigned escape = 0;
    // False sends the pattern to likeMatch instead.
    bool usable = false;
};

// The control character used as the escape in rewritten patterns. A pattern that already contains
// it is not rewritten, so no written character can be taken for the escape.
constexpr unsigned char kPlainEscape = 0x01;

// Copies plain ASCII and reduces each one-character class to its character. A NUL, a non-ASCII
// byte, the escape byte, or a wider or negated class returns a default PlainPattern, whose usable
// is false. Example: '[%]off' becomes escape, '%', 'off' with escape 0x01.
PlainPattern plainPattern(const unsigned char *p, int n)
{
    PlainPattern out;
    out.text.reserve(n + 4);
    for (int i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c == 0 || c >= 0x80 || c == kPlainEscape) return {};
        if (c != '[') {
            out.text += char(c);
            ++i;
            continue;
        }
        int close = -1;
        for (int k = i + 1; k < n; ++k)
            if (p[k] == ']') { close = k; break; }
        // Matches likeMatch's reading: a '[' with no ']' after it, or '[]', is a literal '['.
        if (close < 0 || close == i + 1) {  // no class: the '[' itself
            out.text += '[';
            ++i;
            continue;
        }
        const unsigned char one = p[i + 1];
        // Only one character between the brackets is accepted. '^' there would negate in
        // likeMatch, so it is refused too.
        if (close != i + 2 || one == '^' || one == 0 || one >= 0x80 || one == kPlainEscape) return {};
        // '%' and '_' inside a class are literal for likeMatch, so they are escaped to stay
        // literal for sqlite3_strlike.
        if (one == '%' || one == '_') {
            out.text += char(kPlainEscape);
            out.escape = kPlainEscape;
        }
        out.text += char(one);
        i = close + 1;
    }
    out.usable = true;
    return out;
}

// True when a text reaches SQLite's matcher as the same characters likeMatch compares against
// an ASCII pattern: valid UTF-8 up to three bytes a character (a pair of UTF-16 halves would be
// two characters to '_'), no NUL, no leading byte-order mark (the conversion to QString drops
// it), and none of the two characters whose case folding is ASCII (U+017F folds to 's', the
// Kelvin sign U+212A to 'k').
bool readsAlikeToAsciiPattern(const unsigned char *s, int n)
{
    int i = 0;
    while (i < n && s[i] != 0 && s[i] < 0x80) ++i;
    // Fast path: a text of ASCII bytes without NUL is accepted as soon as the scan reaches its
    // end.
    if (i == n) return true;
    // The byte-order mark is refused only at the very start of the text.
    if (i == 0 && n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) return false;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            if (c == 0) return false;
            ++i;
            continue;
        }
        auto cont = [&](int k) { return i + k < n && (s[i + k] & 0xC0) == 0x80; };
        if (c >= 0xC2 && c <= 0xDF) {
            // Two-byte leads start at 0xC2, so 0xC0 and 0xC1 fall to the refusal below. C5 BF
            // encodes U+017F.
            if (!cont(1) || (c == 0xC5 && s[i + 1] == 0xBF)) return false;
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (!cont(1) || !cont(2)) return false;
            if ((c == 0xE0 && s[i + 1] < 0xA0) || (c == 0xED && s[i + 1] >= 0xA0)) return false;  // overlong, surrogate
            // E2 84 AA encodes the Kelvin sign U+212A.
            if (c == 0xE2 && s[i + 1] == 0x84 && s[i + 2] == 0xAA) return false;
            i += 3;
        } else {
            // Four-byte sequences, stray continuation bytes and any lead 0x80-0xC1 or 0xF0 and
            // above are refused.
            return false;
        }
    }
    return true;
}

void deletePlainPattern(void *p)
{
    // The destructor handed to sqlite3_set_auxdata; SQLite calls it when it discards the cached
    // reading.
    delete static_cast<PlainPattern *>(p);
}

// SQLite calls like(pattern, text[, escape]) for 'text LIKE pattern', so v[0] is the pattern. NULL
// on either side gives NULL. Otherwise the paths are tried in order: sqlite3_strlike with a cached
// rewritten pattern, the byte matcher for all-ASCII input, and the QChar matcher for the rest.
void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **v)
{
    if (sqlite3_value_type(v[0]) == SQLITE_NULL || sqlite3_value_type(v[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *pt = sqlite3_value_text(v[0]);
    const int pn = sqlite3_value_bytes(v[0]);
    const auto *st = sqlite3_value_text(v[1]);
    const int sn = sqlite3_value_bytes(v[1]);
    // Only the two-argument form takes the sqlite3_strlike path; a call with an ESCAPE argument
    // skips it.
    if (argc == 2 && pt && st) {
        // SQLite's own matcher where it answers alike; the pattern's reading is kept with the
        // statement while the pattern is a constant.
        auto *plain = static_cast<PlainPattern *>(sqlite3_get_auxdata(ctx, 0));
        // A null here means no reading is cached for this pattern argument, so it is built now.
        if (!plain) {
            plain = new PlainPattern(plainPattern(pt, pn));
            sqlite3_set_auxdata(ctx, 0, plain, deletePlainPattern);
            // set_auxdata may destroy the object before returning, so the pointer is fetched again
            // and may come back null.
            plain = static_cast<PlainPattern *>(sqlite3_get_auxdata(ctx, 0));
        }
        if (plain && plain->usable && readsAlikeToAsciiPattern(st, sn)) {
            // sqlite3_strlike returns 0 on a match, and the comparison turns that into 1 or 0. It
            // ignores ASCII case, as FoldAscii does.
            sqlite3_result_int(ctx, sqlite3_strlike(plain->text.constData(), reinterpret_cast<const char *>(st), plain->escape) == 0);
            return;
        }
    }
    // Only the first byte or character of the ESCAPE text is used, and an empty ESCAPE means none.
    const unsigned char *et = argc > 2 ? sqlite3_value_text(v[2]) : nullptr;
    const int en = argc > 2 ? sqlite3_value_bytes(v[2]) : 0;
    // The byte matcher needs pattern, text and the escape's first byte all below 0x80.
    if (pt && st && isAscii(pt, pn) && isAscii(st, sn) && (en == 0 || et[0] < 0x80)) {
        sqlite3_result_int(ctx, likeMatch<unsigned char>(pt, pn, 0, st, sn, 0, en > 0, en > 0 ? et[0] : 0, FoldAscii()));
        return;
    }
    // QString path: the escape is the first UTF-16 unit of the ESCAPE text, and there is none when
    // that text is empty or NULL.
    const QString p = textArg(v[0]);
    const QString s = textArg(v[1]);
    const QString esc = argc > 2 ? textArg(v[2]) : QString();
    sqlite3_result_int(ctx, likeMatch<QChar>(p.constData(), int(p.size()), 0, s.constData(), int(s.size()), 0, !esc.isEmpty(),
                                             esc.isEmpty() ? QChar() : esc[0], FoldQChar()));
}

QString stripTrailing(QString s)
{
    // Only trailing blanks are removed; leading ones stay.
    int n = int(s.size());
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
    s.truncate(n);
    return s;
}

void fnLen(sqlite3_context *ctx, int, sqlite3_value **v)
{
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    // LEN counts UTF-16 units without trailing blanks: 'ab  ' gives 2 and '  ab' gives 4.
    sqlite3_result_int(ctx, int(stripTrailing(textArg(v[0])).size()));
}

void fnLeft(sqlite3_context *ctx, int, sqlite3_value **v)
{
    if (sqlite3_value_type(v[0]) == SQLITE_NULL || sqlite3_value_type(v[1]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    // A negative count is clamped to 0 and gives an empty text; a count above the length returns
    // the whole text.
    resultText(ctx, textArg(v[0]).left(qMax(0, sqlite3_value_int(v[1]))));
}

void fnRight(sqlite3_context *ctx, int, sqlite3_value **v)
{
    if (sqlite3_value_type(v[0]) == SQLITE_NULL || sqlite3_value_type(v[1]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    resultText(ctx, textArg(v[0]).right(qMax(0, sqlite3_value_int(v[1]))));
}

// CHARINDEX(needle, haystack[, start]) gives the 1-based position of the first case-insensitive
// match at or after start, or 0 when there is none. A start below 1 counts as 1. Example:
// CHARINDEX('b', 'abcb', 3) gives 4.
void fnCharIndex(sqlite3_context *ctx, int argc, sqlite3_value **v)
{
    if (sqlite3_value_type(v[0]) == SQLITE_NULL || sqlite3_value_type(v[1]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    const int from = argc > 2 ? qMax(1, sqlite3_value_int(v[2])) : 1;
    sqlite3_result_int(ctx, int(textArg(v[1]).indexOf(textArg(v[0]), from - 1, Qt::CaseInsensitive)) + 1);
}

void fnGetDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    // Gives the moment bv::Clock::now() returns, in the stored text form.
    resultText(ctx, sqlDateText(bv::Clock::now()));
}

// Shared by bv_year, bv_month and bv_day: the int registered as user data with each name (0, 1 or
// 2) picks the field. NULL gives NULL, and unreadable input gives a conversion error.
void fnYmd(sqlite3_context *ctx, int, sqlite3_value **v)
{
    QDateTime d;
    if (!dateArg(v[0], d)) {
        if (sqlite3_value_type(v[0]) == SQLITE_NULL) sqlite3_result_null(ctx);
        else conversionError(ctx, textArg(v[0]), "datetime");
        return;
    }
    const int which = *static_cast<int *>(sqlite3_user_data(ctx));
    sqlite3_result_int(ctx, which == 0 ? d.date().year() : which == 1 ? d.date().month() : d.date().day());
}

QString partName(const QString &p)
{
    // Maps the server's abbreviations to full part names. Unknown text comes back as given, so
    // full names pass through. The lookup is case-sensitive, so 'YY' is not mapped.
    static const QHash<QString, QString> alias = {
        {"yy", "year"}, {"yyyy", "year"}, {"qq", "quarter"}, {"q", "quarter"}, {"mm", "month"}, {"m", "month"},
        {"dy", "dayofyear"}, {"y", "dayofyear"}, {"dd", "day"}, {"d", "day"}, {"wk", "week"}, {"ww", "week"},
        {"hh", "hour"}, {"mi", "minute"}, {"n", "minute"}, {"ss", "second"}, {"s", "second"},
        {"ms", "millisecond"}, {"dw", "weekday"}};
    return alias.value(p, p);
}

// DATEADD(part, n, date): a NULL count or date gives NULL, and an unreadable date gives a
// conversion error. Months and years move through Qt, which clamps to the last valid day: one
// month after 2025-01-31 is 2025-02-28.
void fnDateAdd(sqlite3_context *ctx, int, sqlite3_value **v)
{
    QDateTime d;
    if (sqlite3_value_type(v[1]) == SQLITE_NULL || !dateArg(v[2], d)) {
        if (sqlite3_value_type(v[2]) == SQLITE_NULL || sqlite3_value_type(v[1]) == SQLITE_NULL) sqlite3_result_null(ctx);
        else conversionError(ctx, textArg(v[2]), "datetime");
        return;
    }
    const QString part = partName(textArg(v[0]));
    const qint64 n = sqlite3_value_int64(v[1]);
    // dayofyear and weekday add plain days, as day does.
    if (part == QLatin1String("year")) d = d.addYears(int(n));
    else if (part == QLatin1String("quarter")) d = d.addMonths(int(n * 3));
    else if (part == QLatin1String("month")) d = d.addMonths(int(n));
    else if (part == QLatin1String("day") || part == QLatin1String("dayofyear") || part == QLatin1String("weekday")) d = d.addDays(n);
    else if (part == QLatin1String("week")) d = d.addDays(n * 7);
    else if (part == QLatin1String("hour")) d = d.addSecs(n * 3600);
    else if (part == QLatin1String("minute")) d = d.addSecs(n * 60);
    else if (part == QLatin1String("second")) d = d.addSecs(n);
    else if (part == QLatin1String("millisecond")) d = d.addMSecs(n);
    else { sqlite3_result_error(ctx, "DATEADD: parte de fecha no admitida", -1); return; }
    resultText(ctx, sqlDateText(d));
}

void fnDateDiff(sqlite3_context *ctx, int, sqlite3_value **v)
{
    QDateTime a, b;
    // Both dates must read; NULL or unreadable input gives NULL here rather than an error.
    if (!dateArg(v[1], a) || !dateArg(v[2], b)) { sqlite3_result_null(ctx); return; }
    const QString part = partName(textArg(v[0]));
    qint64 r = 0;
    // Years and months count calendar boundaries crossed, not whole periods: DATEDIFF(year,
    // '2024-12-31', '2025-01-01') is 1.
    if (part == QLatin1String("year")) r = b.date().year() - a.date().year();
    else if (part == QLatin1String("month")) r = (b.date().year() - a.date().year()) * 12 + b.date().month() - a.date().month();
    else if (part == QLatin1String("day") || part == QLatin1String("dayofyear")) r = a.date().daysTo(b.date());
    else if (part == QLatin1String("week")) r = a.date().daysTo(b.date()) / 7;
    else if (part == QLatin1String("hour")) r = (b.toSecsSinceEpoch() / 3600) - (a.toSecsSinceEpoch() / 3600);
    else if (part == QLatin1String("minute")) r = (b.toSecsSinceEpoch() / 60) - (a.toSecsSinceEpoch() / 60);
    else if (part == QLatin1String("second")) r = b.toSecsSinceEpoch() - a.toSecsSinceEpoch();
    else if (part == QLatin1String("millisecond")) r = a.msecsTo(b);
    else { sqlite3_result_error(ctx, "DATEDIFF: parte de fecha no admitida", -1); return; }
    sqlite3_result_int64(ctx, r);
}

void fnDatePart(sqlite3_context *ctx, int, sqlite3_value **v)
{
    QDateTime d;
    if (!dateArg(v[1], d)) { sqlite3_result_null(ctx); return; }
    const QString part = partName(textArg(v[0]));
    int r = 0;
    if (part == QLatin1String("year")) r = d.date().year();
    else if (part == QLatin1String("quarter")) r = (d.date().month() - 1) / 3 + 1;
    else if (part == QLatin1String("month")) r = d.date().month();
    else if (part == QLatin1String("dayofyear")) r = d.date().dayOfYear();
    else if (part == QLatin1String("day")) r = d.date().day();
    else if (part == QLatin1String("weekday")) r = d.date().dayOfWeek() % 7 + 1;  // Sunday 1
    else if (part == QLatin1String("hour")) r = d.time().hour();
    else if (part == QLatin1String("minute")) r = d.time().minute();
    else if (part == QLatin1String("second")) r = d.time().second();
    else if (part == QLatin1String("millisecond")) r = d.time().msec();
    else { sqlite3_result_error(ctx, "DATEPART: parte de fecha no admitida", -1); return; }
    sqlite3_result_int(ctx, r);
}

// Formats a moment for CONVERT with a style number. Each listed style, with 100 added for a
// four-digit year, maps to a fixed Qt format; any other number, including 0 and 100, uses the
// default form.
QString styled(const QDateTime &d, int style)
{
    switch (style) {
    case 1: return d.toString(QStringLiteral("MM/dd/yy"));
    case 101: return d.toString(QStringLiteral("MM/dd/yyyy"));
    case 3: return d.toString(QStringLiteral("dd/MM/yy"));
    case 103: return d.toString(QStringLiteral("dd/MM/yyyy"));
    case 4: return d.toString(QStringLiteral("dd.MM.yy"));
    case 104: return d.toString(QStringLiteral("dd.MM.yyyy"));
    case 5: return d.toString(QStringLiteral("dd-MM-yy"));
    case 105: return d.toString(QStringLiteral("dd-MM-yyyy"));
    case 8: case 108: case 24: return d.toString(QStringLiteral("HH:mm:ss"));
    case 12: return d.toString(QStringLiteral("yyMMdd"));
    case 112: return d.toString(QStringLiteral("yyyyMMdd"));
    case 20: case 120: return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case 21: case 121: return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case 126: return d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    default: {
        // style 0: "Dec 25 2025 10:00AM"
        static const char *mon[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        // The hour goes to a 12-hour clock: 0 becomes 12 AM, 13 becomes 1 PM and 12 stays 12 PM.
        int h = d.time().hour();
        const char *ap = h < 12 ? "AM" : "PM";
        h = h % 12 == 0 ? 12 : h % 12;
        // Day and hour are right-aligned in two places with blanks and minutes are zero-padded, so
        // 9:05 on 5 March 2025 gives 'Mar  5 2025  9:05AM'.
        return QStringLiteral("%1 %2 %3 %4:%5%6")
            .arg(QLatin1String(mon[d.date().month() - 1]))
            .arg(d.date().day(), 2)
            .arg(d.date().year())
            .arg(h, 2)
            .arg(d.time().minute(), 2, 10, QLatin1Char('0'))
            .arg(QLatin1String(ap));
    }
    }
}

QString numberText(double d)
{
    // Whole doubles below 1e15 print without a decimal point (3.0 gives '3'); others use up to 15
    // significant digits.
    if (std::floor(d) == d && std::fabs(d) < 1e15) return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

// CONVERT(type, value[, style]) and CAST(value AS type).
void fnConvert(sqlite3_context *ctx, int, sqlite3_value **v)
{
    // v[0] is the type as text, such as 'varchar(10)' or 'decimal(12,2)'. It is uppercased and
    // split into a base name and a length, and the base picks the text, integer, number or date
    // family. v[2] is the style, NULL when none was given.
    const QString type = textArg(v[0]).toUpper();
    sqlite3_value *x = v[1];
    const int vt = sqlite3_value_type(x);
    if (vt == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    const QString base = type.section(QLatin1Char('('), 0, 0).trimmed();
    int length = -1;
    // The length is the first number inside the parentheses, so 'VARCHAR(10)' gives 10.
    if (type.contains(QLatin1Char('('))) length = type.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0).toInt();
    // Any base containing CHAR (CHAR, VARCHAR, NCHAR, NVARCHAR) converts to text.
    if (base.contains(QLatin1String("CHAR")) || base == QLatin1String("TEXT") || base == QLatin1String("NTEXT")) {
        QString s;
        const bool hasStyle = sqlite3_value_type(v[2]) != SQLITE_NULL;
        QDateTime d;
        if (vt == SQLITE_INTEGER) s = QString::number(sqlite3_value_int64(x));
        else if (vt == SQLITE_FLOAT) s = numberText(sqlite3_value_double(x));
        else {
            s = textArg(x);
            // Text is re-formatted as a date only when a style was given or it already has the
            // stored form, and style 0 applies by default: '2025-12-25 10:00:00.000' becomes 'Dec
            // 25 2025 10:00AM'.
            if ((hasStyle || isSqlDateText(s)) && dateArg(x, d)) s = styled(d, hasStyle ? sqlite3_value_int(v[2]) : 0);
        }
        // Without a length, the result is cut to 30 characters.
        if (length < 0) length = 30;
        if (s.size() > length) s.truncate(length);
        resultText(ctx, s);
        return;
    }
    if (base == QLatin1String("INT") || base == QLatin1String("BIGINT") || base == QLatin1String("SMALLINT")
        || base == QLatin1String("TINYINT") || base == QLatin1String("BIT") || base == QLatin1String("INTEGER")) {
        qint64 n = 0;
        if (vt == SQLITE_INTEGER) n = sqlite3_value_int64(x);
        else if (vt == SQLITE_FLOAT) n = qint64(sqlite3_value_double(x));
        else {
            const QString s = textArg(x).trimmed();
            bool ok = false;
            n = s.toLongLong(&ok);
            if (!ok) { conversionError(ctx, s, "int"); return; }
        }
        // BIT keeps only 0 or 1, so 5 gives 1.
        if (base == QLatin1String("BIT")) n = n != 0;
        sqlite3_result_int64(ctx, n);
        return;
    }
    if (base == QLatin1String("FLOAT") || base == QLatin1String("REAL") || base == QLatin1String("DECIMAL")
        || base == QLatin1String("NUMERIC") || base == QLatin1String("MONEY") || base == QLatin1String("SMALLMONEY")) {
        double d;
        if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) d = sqlite3_value_double(x);
        else {
            const QString s = textArg(x).trimmed();
            bool ok = false;
            d = s.toDouble(&ok);
            if (!ok) { conversionError(ctx, s, "numeric"); return; }
        }
        // The scale is the number after the comma, and 0 without one, so DECIMAL(10) rounds to
        // whole numbers. Example: 1.236 as DECIMAL(10,2) gives 1.24.
        const int scale = type.section(QLatin1Char(','), 1).section(QLatin1Char(')'), 0, 0).toInt();
        if (base == QLatin1String("DECIMAL") || base == QLatin1String("NUMERIC")) {
            const double f = std::pow(10.0, scale);
            d = std::round(d * f) / f;
        } else if (base.endsWith(QLatin1String("MONEY"))) {
            // MONEY and SMALLMONEY keep four decimals; FLOAT and REAL are returned unrounded.
            d = std::round(d * 10000.0) / 10000.0;
        }
        sqlite3_result_double(ctx, d);
        return;
    }
    // Any base containing DATE gives the stored text form; DATE alone also drops the time.
    if (base.contains(QLatin1String("DATE"))) {
        QDateTime d;
        if (!dateArg(x, d)) { conversionError(ctx, textArg(x), "datetime"); return; }
        if (base == QLatin1String("DATE")) d.setTime(QTime(0, 0));
        resultText(ctx, sqlDateText(d));
        return;
    }
    const QByteArray m = QStringLiteral("Tipo no admitido en CONVERT/CAST: %1").arg(type).toUtf8();
    sqlite3_result_error(ctx, m.constData(), -1);
}

void fnServerProperty(sqlite3_context *ctx, int, sqlite3_value **v)
{
    // The property name is matched in any case, and unknown properties give NULL.
    const QString p = textArg(v[0]).toLower();
    if (p == QLatin1String("productversion")) resultText(ctx, QStringLiteral("8.00.2039"));
    else if (p == QLatin1String("machinename") || p == QLatin1String("servername")) resultText(ctx, bv::computerName().toUpper());
    else if (p == QLatin1String("edition")) resultText(ctx, QStringLiteral("Embedded"));
    else if (p == QLatin1String("collation")) resultText(ctx, QStringLiteral("Modern_Spanish_CI_AS"));
    else sqlite3_result_null(ctx);
}

void fnSpace(sqlite3_context *ctx, int, sqlite3_value **v)
{
    // SPACE(n) gives n blanks; a negative n gives an empty text.
    resultText(ctx, QString(qMax(0, sqlite3_value_int(v[0])), QLatin1Char(' ')));
}

void fnReplicate(sqlite3_context *ctx, int, sqlite3_value **v)
{
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    // A negative count gives an empty text.
    resultText(ctx, textArg(v[0]).repeated(qMax(0, sqlite3_value_int(v[1]))));
}

void fnIsNumeric(sqlite3_context *ctx, int, sqlite3_value **v)
{
    // Numbers count as numeric, and text counts when it reads as a double after trimming: ' 12 '
    // gives 1 and '' gives 0. NULL reads as a null text and gives 0.
    const int t = sqlite3_value_type(v[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) { sqlite3_result_int(ctx, 1); return; }
    bool ok = false;
    textArg(v[0]).trimmed().toDouble(&ok);
    sqlite3_result_int(ctx, ok ? 1 : 0);
}

void fnDbName(sqlite3_context *ctx, int, sqlite3_value **)
{
    // Answers the database name stored as user data when the function was registered.
    resultText(ctx, *static_cast<QString *>(sqlite3_user_data(ctx)));
}

} // namespace

// Gives the stored form of a text written to a date column. Blank or empty text means 1900-01-01
// 00:00:00.000, readable text gives its canonical form, and anything else returns -1. out must
// hold 24 bytes.
int storedDate(const char *text, int len, char *out)
{
    DateParts dp;
    int k = 0;
    while (k < len && text[k] == ' ') ++k;
    if (k == len) {
        dp.y = 1900; dp.mo = 1; dp.d = 1;
    } else if (!parseParts(text, len, dp)) {
        return -1;
    }
    return writeCanonical(dp, out);
}

// Reads the trimmed text as empty (integer 0), then a 64-bit integer, then a double, then
// 'true'/'false' in any case as 1/0. Example: '12' is StoredInteger 12, '1e3' is StoredReal 1000
// and 'abc' is NotANumber.
StoredNumberKind storedNumber(const QString &text, qint64 &integer, double &real)
{
    const QString s = text.trimmed();
    if (s.isEmpty()) { integer = 0; return StoredInteger; }
    bool ok = false;
    integer = s.toLongLong(&ok);
    if (ok) return StoredInteger;
    real = s.toDouble(&ok);
    if (ok) return StoredReal;
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) { integer = 1; return StoredInteger; }
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) { integer = 0; return StoredInteger; }
    return NotANumber;
}

// Uses the same parsing as the SQL functions, for texts read back from the database.
bool parseSqlDate(const QString &text, QDateTime &out)
{
    // A local date and time costs a time zone look-up (a file check by the C library): the
    // moments read lately are kept, since rows repeat their dates.
    thread_local QHash<QString, QDateTime> recent;
    // The cache is thread_local, so it needs no lock, and a hit returns the earlier moment without
    // parsing.
    if (const auto it = recent.constFind(text); it != recent.constEnd()) {
        out = it.value();
        return true;
    }
    const QByteArray u = text.toUtf8();
    DateParts dp;
    if (!parseParts(u.constData(), int(u.size()), dp)) return false;
    out = toDateTime(dp);
    // The cache is emptied whole once it holds 4096 entries, which bounds its memory in each
    // thread.
    if (recent.size() >= 4096) recent.clear();
    recent.insert(text, out);
    return true;
}

QString sqlDateText(const QDateTime &moment)
{
    // The counterpart of parseSqlDate; it gives the 23-character form that isSqlDateText and
    // BV_FECHA read.
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

bool isSqlDateText(const QString &t)
{
    // True only for 'yyyy-MM-dd HH:mm:ss.zzz' or its first 19 characters, with digits wherever the
    // pattern has 'd'. '2025-12-25 10:00:00' passes and '2025-12-25' does not.
    if (t.size() != 23 && t.size() != 19) return false;
    static const char pattern[] = "dddd-dd-dd dd:dd:dd.ddd";
    for (int i = 0; i < t.size(); ++i) {
        const char p = pattern[i];
        if (p == 'd' ? !t[i].isDigit() : t[i] != QLatin1Char(p)) return false;
    }
    return true;
}

bool likeTexts(const QString &pattern, const QString &text, QChar escape)
{
    // LIKE for QStrings outside SQL; a null escape means there is no escape character.
    return likeMatch<QChar>(pattern.constData(), int(pattern.size()), 0, text.constData(), int(text.size()), 0,
                            !escape.isNull(), escape, FoldQChar());
}

int compareSpanish(const QString &a, const QString &b)
{
    // Runs the BV_ES collation on UTF-8 copies and narrows its result to -1, 0 or 1.
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    const int c = spanishCollation(nullptr, int(x.size()), x.constData(), int(y.size()), y.constData());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void registerSqliteFunctions(sqlite3 *db, const QString &database)
{
    // Must run on each connection before any statement that uses these collations or functions.
    sqlite3_create_collation(db, "BV_ES", SQLITE_UTF8, nullptr, spanishCollation);
    sqlite3_create_collation(db, "BV_FECHA", SQLITE_UTF8, nullptr, dateCollation);
    // SQLite may factor out deterministic functions or use them in index expressions. bv_getdate
    // and bv_serverproperty are registered without the flag because their answers do not depend
    // only on their arguments.
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    struct F { const char *name; int args; int flags; void (*fn)(sqlite3_context *, int, sqlite3_value **); };
    // Registering 'like' with two and three arguments replaces SQLite's LIKE operator both without
    // and with ESCAPE.
    const F fns[] = {
        {"bv_add", 2, det, fnAdd}, {"bv_fecha", 1, det, fnFecha}, {"bv_numero", 1, det, fnNumero}, {"bv_upper", 1, det, fnUpper}, {"bv_lower", 1, det, fnLower},
        {"like", 2, det, fnLike}, {"like", 3, det, fnLike}, {"bv_len", 1, det, fnLen}, {"bv_left", 2, det, fnLeft},
        {"bv_right", 2, det, fnRight}, {"bv_charindex", 2, det, fnCharIndex}, {"bv_charindex", 3, det, fnCharIndex},
        {"bv_getdate", 0, SQLITE_UTF8, fnGetDate}, {"bv_dateadd", 3, det, fnDateAdd},
        {"bv_datediff", 3, det, fnDateDiff}, {"bv_datepart", 2, det, fnDatePart}, {"bv_convert", 3, det, fnConvert},
        {"bv_serverproperty", 1, SQLITE_UTF8, fnServerProperty}, {"bv_space", 1, det, fnSpace},
        {"bv_replicate", 2, det, fnReplicate}, {"bv_isnumeric", 1, det, fnIsNumeric}};
    for (const F &f : fns)
        sqlite3_create_function_v2(db, f.name, f.args, f.flags, nullptr, f.fn, nullptr, nullptr, nullptr);
    // Static so the pointers handed to SQLite as user data stay valid for every connection; fnYmd
    // reads the index through them.
    static int parts[3] = {0, 1, 2};
    sqlite3_create_function_v2(db, "bv_year", 1, det, &parts[0], fnYmd, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "bv_month", 1, det, &parts[1], fnYmd, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "bv_day", 1, det, &parts[2], fnYmd, nullptr, nullptr, nullptr);
    // Each connection gets its own heap copy of the name, and the lambda frees it when SQLite
    // drops the function.
    sqlite3_create_function_v2(db, "bv_dbname", 0, SQLITE_UTF8, new QString(database), fnDbName, nullptr, nullptr,
                               [](void *p) { delete static_cast<QString *>(p); });
}

} // namespace bv::db
