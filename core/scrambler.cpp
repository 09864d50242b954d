#include "scrambler.h"

#include "cp1252.h"

namespace {

// Fixed for every program of the suite: changing it makes every stored flag and password
// unreadable.
constexpr unsigned char kKey[6] = {'q', '7', 'R', 'm', '2', 'K'};

// A plain shift would turn the two codes 10-k and 13-k into a line feed or a carriage return,
// which pass unchanged on the way back: those two go to 10+k and 13+k instead, the only codes
// the shift leaves unused (CR and LF are never shifted). Every other code is (c + k) mod 256.
int scramble(int c, int k)
{
    const int y = (c + k) & 0xFF;
    if (y == 10 || y == 13)
        return (y + k) & 0xFF;
    return y;
}

int restore(int y, int k)
{
    if (y == ((10 + k) & 0xFF) || y == ((13 + k) & 0xFF))
        return (y - 2 * k) & 0xFF;
    return (y - k) & 0xFF;
}

QString shift(const QString &texto, int sign)
{
    const QByteArray in = bv::cp1252::encode(texto);
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const int c = static_cast<unsigned char>(in[i]);
        if (c == 13 || c == 10) {
            out.append(QChar(char16_t(c)));
            continue;
        }
        // Position i+1 (counting from 1) uses key character ((i+1) mod 6) + 1.
        const int k = kKey[(i + 1) % 6];
        out.append(bv::cp1252::character(sign > 0 ? scramble(c, k) : restore(c, k)));
    }
    return out;
}

} // namespace

QString Codificar(const QString &texto)
{
    return shift(texto, +1);
}

QString Decodificar(const QString &texto)
{
    return shift(texto, -1);
}
