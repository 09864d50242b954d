#pragma once
// How the restore wizard lists what a copy holds: the backup files of the work folder read
// back by their names (company, year, description, kind of copy), and the company names.

#include <QString>
#include <functional>

namespace bv::copias {

// One row of the restore wizard's file list.
struct FilaRecuperar
{
    QString cod;      // company code, or empty
    QString ejer;     // year text, "todos" or empty
    QString empresa;  // description
    QString fichero;  // backup file name without ".bak"
    QString tipo;     // kind of copy ("Solo Datos", "Datos Empresa", ...); empty when unknown
};

using NombreEmpresaFn = std::function<QString(qint32 codigo, const QString &letra)>;

// The row of the backup file `n` (without ".bak") of a copy of program `letraCopia` whose
// archive year is `ejercicioCopia`.
FilaRecuperar DescribirFicheroRecuperar(const QString &n, const QString &letraCopia,
                                        const QString &ejercicioCopia, const NombreEmpresaFn &nombreEmpresa);

// What the restore run of an accounting ("C"), modules ("O") or invoicing ("F") copy does with
// a ticked file.
struct PlanFilaEmpresas
{
    enum class Accion {
        Nada,       // no database of this program: the row is asked and does nothing
        Restaurar,  // the database is restored (then, in a partial copy, the company merged)
        Fusionar,   // a year marker: the company's rows of that year merged, nothing restored
        General     // the main or the forms database: restored whole after the confirmation, or merged
    };
    QString parte;          // text between the first and the second "-", or the first letter
    QString ano;            // four characters after the second "-", or empty
    bool empresa = false;   // parte is a company code
    qint32 codigo = 0;
    QString base;           // the database, or empty
    QString nombre;         // how the question names a database that is not a company's
    Accion accion = Accion::Nada;
};
PlanFilaEmpresas PlanificarFilaEmpresas(const QString &fichero, const QString &letraCopia);

// The company's name as the register shows it, or empty. Errors reach the caller.
QString NombreEmpresaCopia(qint32 codigo, const QString &letra);

} // namespace bv::copias
