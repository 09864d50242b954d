/*
 * Validar keeps a leading X, Y, Z or M, drops every non-digit, and picks a letter by the number
 * modulo 23. It writes prefix, digits and letter back into m_nif. setNif just stores the text and
 * calls it.
 */
#include "vnif.h"

namespace {
// Indexed by the number modulo 23; with 23 letters, every remainder from 0 to 22 has one.
const QString kLetras = QStringLiteral("TRWAGMYFPDXBNJZSQVHLCKE");
}

void Vnif::setNif(const QString &nif)
{
    m_nif = nif;
    Validar(nif);
}

QString Vnif::Validar(const QString &nif)
{
    // Always the given text: a call without assigning Nif first works on what it is given.
    m_nif = nif;
    const QString original = nif;
    QString prefijo;
    // Only the first character decides. A prefix letter is removed and the rest trimmed; any other
    // non-digit start returns the text unchanged.
    const QChar first = m_nif.isEmpty() ? QChar() : m_nif.at(0).toUpper();
    if (first == QLatin1Char('X') || first == QLatin1Char('Y') || first == QLatin1Char('Z') ||
        first == QLatin1Char('M')) {
        prefijo = first;
        m_nif = m_nif.mid(1).trimmed();
    } else if (first.isNull() || !(first >= QLatin1Char('0') && first <= QLatin1Char('9'))) {
        return m_nif;
    }

    const QString digitos = ExtraerDigitos(m_nif);
    // More than eight digits returns the original text, prefix included.
    if (digitos.size() > 8) {
        m_nif = original;
        return m_nif;
    }
    QString letra;
    // With no digits the result is just the prefix, or an empty string.
    if (!digitos.isEmpty()) {
        QString numero = digitos;
        // Y and Z count as a leading 1 and 2 in the number; X and M add nothing to it.
        if (prefijo == QLatin1String("Y"))
            numero.prepend(QLatin1Char('1'));
        else if (prefijo == QLatin1String("Z"))
            numero.prepend(QLatin1Char('2'));
        m_ultimoNumero = numero.toInt();
        m_ultimaLetra = CalcularLetra();
        letra = m_ultimaLetra;
    }
    m_nif = prefijo + digitos + letra;
    return m_nif;
}

QString Vnif::ExtraerDigitos(const QString &texto)
{
    QString out;
    for (QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    return out;
}

QString Vnif::CalcularLetra() const
{
    return kLetras.at(m_ultimoNumero % 23);
}
