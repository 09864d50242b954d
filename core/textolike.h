#pragma once
// Text the user typed, put into a LIKE pattern so that it matches as typed.

#include <QString>

namespace bv {

// `_` and `[` (and `%` unless `comodinPorcentaje`) as one-character classes ([_], [[], [%]),
// which both engines read as the character itself. Quotes are left to bv::sqlText.
inline QString textoLike(const QString &texto, bool comodinPorcentaje = false)
{
    QString out;
    out.reserve(texto.size() + 8);
    for (const QChar c : texto) {
        if (c == QLatin1Char('[') || c == QLatin1Char('_') || (c == QLatin1Char('%') && !comodinPorcentaje))
            out += QLatin1Char('[') + QString(c) + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

} // namespace bv
