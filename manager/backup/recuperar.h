#pragma once
// Merging a restored copy's table export pairs into the live tables: the company walks of the
// accounting, modules and invoicing programs, the program-wide walks (notes and notices, forms
// tables, payroll, agenda tasks, income-tax addresses) and the merge of each pair.
//
// Every pair is loaded into a temporary table whose name no other merge uses, and its
// statements run in one transaction on one connection: a failure leaves the live table as it
// was, drops the temporary table, and reaches the caller as BvError naming the live table.
// A walk stops at the first failure. Before it changes a database, a merge waits a bounded time
// (bv::db::restoreWaitLimit) for other programs that hold it, then gives up with nothing changed.

#include <QString>
#include <QStringList>
#include <functional>

namespace bv::backup {

// What a walk shows while it works: the restore wizard's progress bar (PBar) and its file label
// (LblFic or Lblpro). Every member may be empty. The investments choice is asked through
// bv::copias::ElegirRecuperacionInversiones (FrmReInv).
struct AvanceRecuperacion
{
    std::function<void()> mostrarEtiqueta;          // makes the label visible
    std::function<void(const QString &)> etiqueta;  // the label's caption
    std::function<int()> maximo;                    // PBar.Max (100 when not given)
    std::function<void(int)> valor;                 // PBar.Value
    // the walk waits because another program holds the database `base` (called between tries)
    std::function<void(const QString &base)> esperando;
};

} // namespace bv::backup

// Company walks (accounting "C", modules "O", invoicing "F"). The year is the copy's year, empty
// for a copy of the whole company; `mantener` keeps live addresses present in the copy.
void RecuperarContabilidad(const QString &carpeta, qint32 codigo, const QString &ano, bool mantener,
                           const bv::backup::AvanceRecuperacion &avance = {});
void RecuperarModulos(const QString &carpeta, qint32 codigo, const QString &ano, bool mantener,
                      const bv::backup::AvanceRecuperacion &avance = {});
void RecuperarFacturacion(const QString &carpeta, qint32 codigo, const QString &ano, bool mantener,
                          const bv::backup::AvanceRecuperacion &avance = {});

// Program-wide walks.
void RecuperarFicherosGenerales(const QString &carpeta, bool soloNotas, const QString &letra,
                                const bv::backup::AvanceRecuperacion &avance = {});
void RecuperarNomina(const QString &carpeta, bool soloNotas, const QString &ano,
                     const bv::backup::AvanceRecuperacion &avance = {});
void RecuperarAgenda(const QString &carpeta, const QString &ano, const bv::backup::AvanceRecuperacion &avance = {});
void RecuperarRenta(const QString &carpeta, const bv::backup::AvanceRecuperacion &avance = {});

// Merges of one pair.
void RecuperarTablaEmpreConta(const QString &prefijo, const QString &tabla, qint32 codigo, const QString &ano,
                              bool mantener);
void RecuperarNotasAvisos(const QString &prefijo, const QString &tabla, const QString &letra, qint32 codigo,
                          const QString &ano);
void RecuperarTablaEjercicio(const QString &prefijo, const QString &tabla, qint32 codigo, const QString &ano);
void RecuperarImpresosEmpresa(const QString &base, const QString &tabla, const QString &letra, qint32 codigo,
                              const QString &ano);
void RecuperarNotasAvisosPrograma(const QString &par, const QString &tabla, const QString &letra);
void RecuperarImpresosCompleta(const QString &par, const QString &tabla, const QString &letra);
void RecuperarImpresosNomina(const QString &par, const QString &tabla, const QString &ano);
void RecuperarTareas(const QString &par, const QString &tabla, const QString &ano);
void RecuperarDireccionesRenta(const QString &par, const QString &tabla);
void RecuperarTablaEmpreContaModulos(const QString &prefijo, const QString &tabla, qint32 codigo,
                                     const QString &ano, bool mantener);
void RecuperarTablaEjercicioModulos(const QString &prefijo, const QString &tabla, qint32 codigo,
                                    const QString &ano);
void RecuperarTablaFacturacion(const QString &prefijo, const QString &tabla, qint32 codigo, bool mantener);

namespace bv::backup {
// The error of a copy refused because one of its tables carries a column that the live table
// lacks (its data would be lost). Nothing has changed when it is raised.
constexpr int ErrColumnasCopia = 1001;

// Runs `recorrido` (one of the walks above) with its merges only checking that every pair fits
// its live table: nothing changes; BvError ErrColumnasCopia when one does not.
void ComprobarRecuperacion(const std::function<void()> &recorrido);

// The file prefixes a company walk of program C, O or F merges ("empre" for Empre-12.dat...).
QStringList prefijosRecuperados(QChar letra);

// The process-wide values the walks set: whether the company's own database exists (set at
// the start of each company walk), and the last answer of the investments dialog.
// Tests: called in every merge once its pair is loaded into its temporary table (named in the
// argument), before the merge's transaction starts. An empty function removes it.
void setTrasCargarPar(std::function<void(const QString &temporal)> llamada);

bool existeBaseEmpresa();
void setExisteBaseEmpresa(bool existe);
bool respuestaSoloAno();
void setRespuestaSoloAno(bool soloAno);
} // namespace bv::backup
