#pragma once
// The copy wizard's run without its window: what the user chose goes in, the archive in the
// destination (verified) and the copy log and summary come out. The window shows the progress
// through the callbacks and lets its events run there.

#include <QString>
#include <QStringList>
#include <functional>

namespace bv::copias {

struct PeticionCopia
{
    QString letra;        // C, O, F, R, A, N, T
    QString destino;      // destination folder with its trailing separator
    QString ambito;       // copy scope from the type page ("T", "U", "V", "R", "A"; empty for N and T)
    QString anoCon;       // year field of the accounting/modules page, as typed
    QString anoResto;     // year field of the payroll/income tax/agenda page, as typed
    bool general = false; // payroll: general data
    bool impresos = false;// forms ("Realizar copia de impresos", or payroll's "Copia de impresos")
    QStringList empresas; // codes of the ticked companies, in list order
};

struct ProgresoCopia
{
    // The step in progress: caption (null: unchanged), bar value (-1: unchanged), bar maximum
    // (0: unchanged).
    std::function<void(const QString &texto, int valor, int maximo)> paso;
    // The overall bar: caption (null hides the caption and the bar), value, maximum.
    std::function<void(const QString &texto, int valor, int maximo)> total;
    // Packing starts (true) or ends (false).
    std::function<void(bool)> comprimiendo;
};

struct ResultadoCopia
{
    enum Estado {
        Fallida,        // no archive was made (or the old one was kept); mensaje says why
        NadaQueCopiar,  // the choice holds no data: no archive; mensaje says why
        Incompleta,     // the archive was made without the databases in `faltan`
        Correcta        // the archive holds everything chosen (companies in `omitidas` have no data)
    };
    Estado estado = Fallida;
    bool correcta = false;  // estado == Correcta
    QString nombreCopia;  // archive name without extension
    QString ambito;       // the scope the run used (payroll sets it)
    QString archivo;      // full path of the archive made
    QString mensaje;      // what went wrong, for the message box
    int estilo = 64;
    QStringList omitidas; // companies left out, "code: why"
    QStringList faltan;   // databases the archive lacks, each with the reason
};

// Runs a copy: write test of the destination (a new file of its own, removed at once), the work
// folder (held against another copy or restore of this computer) and copy list, the program's
// copy, the archive (written beside the old one under a new hidden name, read back, then renamed
// over it), and only then the reminder dates (not for an incomplete copy), the copy log and the
// summary. The work folder is emptied at the end.
ResultadoCopia EjecutarCopia(PeticionCopia peticion, const ProgresoCopia &progreso);

// The codes of ResultadoCopia::omitidas.
QStringList CodigosOmitidos(const QStringList &omitidas);
// ResultadoCopia::faltan without the reasons in brackets ("la base de datos Comun").
QStringList SinMotivo(const QStringList &faltan);


// "Todas" for a complete copy; otherwise every ticked code followed by one blank.
QString TextoEmpresas(const QString &ambito, const QStringList &empresas);

} // namespace bv::copias
