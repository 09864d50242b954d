#pragma once
// What every program's copy shares: the copy logs, the one-database backup, the copy summary,
// the export of a program's common rows, and the wizard's captions and bars that the copy
// routines move.

#include <QChar>
#include <QDateTime>
#include <QString>
#include <functional>

namespace bv::copias {
class ListaCopia;

// What a copy routine shows while it works: the caption of the step in progress (the copy
// wizard's Lblpro) and the value of the step's bar (its PBar). Either may be empty; window
// events run after each caption.
struct AvanceCopia
{
    std::function<void(const QString &texto)> texto;
    std::function<void(int valor)> valor;
};

// ---------------------------------------------------------------- copy logs

// The copy log of a program letter and the application text of its header; empty for the
// letters without one (A, T, ...).
QString FicheroLogCopias(QChar letra);
QString AplicacionLogCopias(QChar letra);
// One line of a copy log (without its line end), laid out in columns, upper-cased after the
// leading blank.
QString LineaLogCopias(const QDateTime &momento, const QString &usuario, const QString &empresas,
                       const QString &accion, const QString &ruta);
// Appends a line for a copy ("HAC") or restore ("REC") to the program's copy log, creating it
// with its header first. The log is rewritten whole, so a failure leaves the old one. Raises
// BvError when it cannot be written.
void EscribirLogCopias(const QString &empresas, const QString &accion, const QString &ruta, QChar letra);

// ---------------------------------------------------------------- one-database backup

// Backs `baseDatos` up into `fichero` (full path) through the database backup class, telling
// `avance` the step and the backup's percentage. True only when the backup file was made; false when the database
// does not exist on the server or the backup failed (the class has shown why). `error`
// receives the reason.
bool CopiaBaseDatos(const QString &baseDatos, const QString &fichero, const AvanceCopia &avance = {},
                    QString *error = nullptr);

// ---------------------------------------------------------------- copy summary

// The title of a program in the summary: CONTABILIDAD, MÓDULOS Y ESTIMACIÓN, RENTA, NÓMINA,
// FACTURACIÓN; empty for the agenda.
QString TituloResumen(QChar letra);
// The summary's text (CR LF lines) for an archive name without extension.
QString TextoResumenCopia(const QDateTime &momento, const QString &destino, const QString &archivo,
                          const QString &empresas, const QString &ano, QChar letra);
// Rewrites <install>\datos\FicCop<L>.txt (nothing for letter T). Raises BvError when it cannot
// be written; the old summary stays then.
void ResumenCopia(const QString &destino, const QString &archivo, const QString &empresas,
                  const QString &ano, QChar letra);

// ---------------------------------------------------------------- common rows

// Exports the common rows of a program (DirNom for N, Notas, Avisos) into the work folder and
// the copy list. A test that cannot be made counts as passed; an export that fails raises
// BvError (the copy must not claim a file it does not hold).
void CopiaDatosComunes(const QString &carpeta, ListaCopia &lista, QChar letra, const AvanceCopia &avance,
                       const QString &ano);

} // namespace bv::copias
