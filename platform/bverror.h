#pragma once
// The error the system's routines raise to their callers: a number, the routine that
// raised it (source) and a Spanish description, plus a help text.

#include <QString>
#include <exception>

class BvError : public std::exception
{
public:
    BvError(long numero, QString origen, QString descripcion, QString ayuda = {})
        : m_numero(numero), m_origen(std::move(origen)), m_descripcion(std::move(descripcion)),
          m_ayuda(std::move(ayuda)), m_what(m_descripcion.toUtf8())
    {
    }

    long numero() const { return m_numero; }
    const QString &origen() const { return m_origen; }
    const QString &descripcion() const { return m_descripcion; }
    // The help text: often the description of the error that was caught.
    const QString &ayuda() const { return m_ayuda; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    long m_numero;
    QString m_origen;
    QString m_descripcion;
    QString m_ayuda;
    QByteArray m_what;
};
