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

// The company's name as the register shows it, or empty. Errors reach the caller.
QString NombreEmpresaCopia(qint32 codigo, const QString &letra);

} // namespace bv::copias
