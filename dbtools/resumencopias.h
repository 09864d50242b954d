#pragma once
// The backup run's summary log "Copias<d><m><yy>.txt" (Windows-1252, CRLF) and the names of
// the weekday folders.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace bv::sqltools {

// "Copias" + day + month (no leading zeros) + two-digit year + ".txt": 21/06/2011 gives
// Copias21611.txt.
QString NombreResumen(const QDate &fecha);
// The weekday folder: LUNES, MARTES, MIERCOLES, JUEVES, VIERNES, SABADO, DOMINGO (always
// these Spanish names, whatever the language of the system).
QString NombreDiaSemana(const QDate &fecha);

// Why the log cannot stand at `ruta`: something stands in its way there that is not ours to
// replace (another user's file, a folder...), as the sentence "No se puede escribir el resumen de
// las copias en la carpeta X: 'X/Copias22611.txt' es un archivo de otro usuario (pepe)."; empty
// when nothing does.
QString resumenImpedido(const QString &ruta);

// One run's log. Its name is fixed when the run starts (a run across midnight keeps writing
// the same file). Every write appends and flushes; failures raise BvError 75 (or 76 when the
// folder is missing).
class ResumenCopias
{
public:
    ResumenCopias() = default;
    ResumenCopias(const QString &carpeta, const QDateTime &inicio);

    QString carpeta() const { return m_carpeta; }
    QString nombre() const { return NombreResumen(m_inicio.date()); }
    QString ruta() const;           // in the log's folder
    QString rutaEn(const QString &otraCarpeta) const;  // the same name in another folder

    // The header; an older file of the same name is replaced.
    void CrearResumen();
    // " " + text + CRLF.
    void AnadirResumen(const QString &texto);
    // The closing block (or the no-files line when both counts are zero).
    void CerrarResumen(int creados, int fallidos);

    // The entries of one database; the name is padded or cut to 15 characters.
    static QString entradaCreada(const QString &base, const QTime &hora);
    // A database without its copy, with the reason (the engine's text) when there is one.
    static QString entradaSinFichero(const QString &base, const QString &motivo = {});
    // A database whose backup ended by an error: "    ++ " + the error's text.
    static QString entradaError(const QString &base, const QString &texto);

private:
    void escribir(const QByteArray &bytes, bool nuevo);

    QString m_carpeta;
    QDateTime m_inicio;
};

} // namespace bv::sqltools
