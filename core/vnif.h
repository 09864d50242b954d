#pragma once
// Rebuilds a Spanish personal tax identifier (eight digits, or X, Y, Z or M and up to seven
// digits) with its modulus-23 control letter. Rejects nothing; other identifiers come back as
// they were.

#include <QString>

class Vnif
{
public:
    // Assigning stores the text and rebuilds it at once: reading gives the rebuilt form.
    QString Nif() const { return m_nif; }
    void setNif(const QString &nif);

    // The rebuilt identifier, also left in Nif.
    QString Validar(const QString &nif);

private:
    static QString ExtraerDigitos(const QString &texto);
    QString CalcularLetra() const;

    QString m_nif;
    qint32 m_ultimoNumero = 0;
    QString m_ultimaLetra;
};
