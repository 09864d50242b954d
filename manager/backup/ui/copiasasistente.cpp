/*
 * Runs one copy chosen in the wizard from start to end: it checks the destination folder, takes
 * and prepares the work folder, names the archive, has CopiaPrograma fill the copy list, packs and
 * verifies the archive, then writes the reminder dates, the copy log and the summary. Every early
 * return goes through fallo, which keeps a NadaQueCopiar state but otherwise marks the result
 * Fallida with a message and a box style. The work folder stays held and is emptied on every
 * return after it is prepared, including a caught BvError. TextoEmpresas, CodigosOmitidos and
 * SinMotivo reshape the result's lists for the log and the window.
 */
#include "copiasasistente.h"

#include "appstate.h"
#include "archiver.h"
#include "bverror.h"
#include "carpetacopias.h"
#include "copiasprogramas.h"
#include "motorcopia.h"
#include "safefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace bv::copias {

namespace {

QString nativo(const QString &ruta)
{
    // Destinations are typed as the user sees them; "\" is a separator here too. A destination
    // is a folder: the copy's name goes after its separator.
    QString r = ruta.trimmed();
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty entry stays empty instead of becoming "/"; example: " C:\Copias " becomes
    // "C:/Copias/".
    if (!r.isEmpty() && !r.endsWith(QLatin1Char('/')))
        r += QLatin1Char('/');
    return r;
}

// Takes the result by value and returns the changed copy; 16 is the default style, and callers
// pass 64 for an empty choice or a failed archive.
ResultadoCopia fallo(ResultadoCopia r, const QString &mensaje, int estilo = 16)
{
    r.correcta = false;
    // A NadaQueCopiar set by the caller before this call survives, so the window can tell an empty
    // choice from a failure.
    if (r.estado != ResultadoCopia::NadaQueCopiar)
        r.estado = ResultadoCopia::Fallida;
    r.mensaje = mensaje;
    r.estilo = estilo;
    return r;
}

} // namespace

QString TextoEmpresas(const QString &ambito, const QStringList &empresas)
{
    // Any scope other than "T" lists the codes; example: scope "U" with {"12","40"} gives "12 40 "
    // with its trailing blank, and an empty list gives an empty string.
    if (ambito == QLatin1String("T"))
        return QStringLiteral("Todas");
    QString t;
    for (const QString &c : empresas)
        t += c + QLatin1Char(' ');
    return t;
}

QStringList CodigosOmitidos(const QStringList &omitidas)
{
    QStringList out;
    for (const QString &o : omitidas)
        out << o.section(QStringLiteral(": "), 0, 0);
    return out;
}

QStringList SinMotivo(const QStringList &faltan)
{
    QStringList out;
    for (const QString &f : faltan)
        out << f.section(QStringLiteral(" ("), 0, 0);
    return out;
}

ResultadoCopia EjecutarCopia(PeticionCopia p, const ProgresoCopia &progreso)
{
    ResultadoCopia r;
    const QString letra = p.letra;
    const bool nomina = letra == QLatin1String("N");
    // Payroll, income tax and agenda read the year from anoResto; every other letter reads it from
    // anoCon.
    const bool resto = nomina || letra == QLatin1String("R") || letra == QLatin1String("A");
    const QString ano = (resto ? p.anoResto : p.anoCon).trimmed();

    // The destination must exist and take a file.
    const QString destino = nativo(p.destino);
    if (!QFileInfo(destino).isDir())
        return fallo(r, QStringLiteral("La carpeta donde haremos la copia, no existe. Imposible continuar"));
    // The destination is checked before the work folder is taken, so a bad destination holds
    // nothing.
    if (bv::safefiles::tryWriting(QDir::cleanPath(destino)) != 0)
        return fallo(r, QStringLiteral("No se puede escribir en la carpeta de destino: ") + p.destino.trimmed());

    // The work folder, ours until the end of the run: emptied, with the copy list in it.
    QString ajena;
    const std::unique_ptr<bv::WorkFolderLock> uso = ReservarCarpetaTrabajo(&ajena);
    // No lock, or one not taken, ends the run; the message is built from the lock and ajena, and
    // icono starts at 16 unless that call changes it.
    if (!uso || !uso->taken()) {
        int icono = 16;
        const QString motivo = mensajeCarpetaTrabajoNoDisponible(uso.get(), &icono, ajena);
        return fallo(r, motivo, icono);
    }
    QString motivo;
    const QString trabajo = PrepararCarpetaTrabajo(uso.get(), nullptr, &motivo);
    if (trabajo.isEmpty())
        return fallo(r, mensajeCarpetaTrabajoNoPreparada(motivo));
    // Its files are of no use once the run ends, whatever the outcome.
    struct Vaciar
    {
        QString carpeta;
        // Declared after uso, so it is destroyed first: the folder is emptied while it is still
        // held, and only once it has been prepared.
        ~Vaciar() { VaciarCarpetaTrabajo(carpeta); }
    } vaciar{trabajo};

    // The archive name.
    DatosNombreCopia datos;
    datos.letra = letra.isEmpty() ? QChar() : letra.at(0);
    // Payroll without a year forces general data, forms and scope "T"; with a year the scope
    // becomes "U". The archive's year is the untrimmed anoResto.
    if (nomina) {
        if (ano.isEmpty()) {
            p.general = true;
            p.impresos = true;
        }
        p.ambito = ano.isEmpty() ? QStringLiteral("T") : QStringLiteral("U");
        datos.generales = p.general;
        datos.impresos = p.impresos;
        datos.ejercicio = p.anoResto;
    } else {
        datos.ejercicio = resto ? p.anoResto : p.anoCon;
    }
    datos.alcance = p.ambito;
    // Only a single-company copy of a company program names the archive after a company, the last
    // ticked one.
    if (p.ambito == QLatin1String("U") && !nomina && !p.empresas.isEmpty())
        datos.empresa = p.empresas.last();
    r.ambito = p.ambito;
    r.nombreCopia = NombreArchivoCopia(datos);
    r.archivo = destino + r.nombreCopia + extensionCopia();

    try {
        ListaCopia lista(trabajo);
        if (progreso.total)
            progreso.total(QStringLiteral("Total"), 0, p.empresas.isEmpty() ? 100 : p.empresas.size());
        const CopiaRealizada hecha = CopiaPrograma(p, ano, lista, progreso);
        lista.cerrar();
        r.omitidas = hecha.omitidas;
        r.faltan = hecha.faltan;
        // Checked before the empty-choice test: when no file was listed because every database
        // failed, the run is a failure and not "nothing to copy".
        if (lista.ficheros().isEmpty() && !r.faltan.isEmpty())
            return fallo(r, QStringLiteral("El fichero de Copia NO se generó: no se ha podido copiar ")
                                + r.faltan.join(QStringLiteral(", ")));
        // The planner's message takes precedence; with an empty list and no message, the generic
        // text is shown with style 64.
        if (!hecha.nadaQueCopiar.isEmpty() || lista.ficheros().isEmpty()) {
            r.estado = ResultadoCopia::NadaQueCopiar;
            return fallo(r,
                         hecha.nadaQueCopiar.isEmpty()
                             ? QStringLiteral("No hay nada que copiar: ninguna base de datos ni fichero que guardar.")
                             : hecha.nadaQueCopiar,
                         64);
        }

        // Every listed file must be there: a copy with a missing file is not a copy.
        const QStringList faltan = lista.faltan();
        if (!faltan.isEmpty()) {
            // lista.faltan gives paths; only their file names go into the message.
            QStringList nombres;
            for (const QString &f : faltan)
                nombres << QFileInfo(f).fileName();
            return fallo(r, QStringLiteral("El fichero de Copia NO se generó: no se ha podido crear ")
                                + nombres.join(QStringLiteral(", ")));
        }

        // Pack, then read back before anything says the copy was made.
        if (progreso.comprimiendo)
            progreso.comprimiendo(true);
        // Returning true lets packing go on; processEvents keeps the window repainting during it.
        auto cede = [](const archiver::Progress &) {
            QCoreApplication::processEvents();
            return true;
        };
        // Written and checked under a temporary name: an older archive of the same name is
        // replaced only by a good one.
        archiver::WriteOptions comprobada;
        comprobada.verify = true;
        const archiver::Result a = archiver::writeZip(r.archivo, lista.ficheros(), cede, comprobada);
        if (progreso.comprimiendo)
            progreso.comprimiendo(false);
        if (!a)
            return fallo(r, QStringLiteral("El fichero de Copia NO se generó") + QStringLiteral("\r\n") + a.error, 64);

        // The copy is in place. Only a whole copy counts as the last copy for the reminder.
        const QString fichero = r.nombreCopia + extensionCopia();
        // An incomplete copy gets style 48 and never reaches RegistrarFechasCopia; a complete one
        // lists the omitted companies and then registers the dates.
        if (!r.faltan.isEmpty()) {
            r.mensaje = QStringLiteral("La copia %1 se ha hecho, pero está INCOMPLETA. No contiene:").arg(fichero);
            for (const QString &f : r.faltan)
                r.mensaje += QStringLiteral("\r\n   - ") + f;
            r.mensaje += QStringLiteral("\r\n\r\nNo se ha anotado como última copia realizada.");
            r.estilo = 48;
        } else {
            if (!r.omitidas.isEmpty()) {
                r.mensaje = QStringLiteral("La copia %1 no incluye estas empresas:").arg(fichero);
                for (const QString &o : r.omitidas)
                    r.mensaje += QStringLiteral("\r\n   - ") + o;
            }
            if (!RegistrarFechasCopia(datos.letra)) {
                r.mensaje += (r.mensaje.isEmpty() ? QString() : QStringLiteral("\r\n\r\n"))
                             + QStringLiteral("No se han podido guardar las fechas de la última copia.");
                r.estilo = 48;
            }
        }
        const QString empresas = TextoEmpresas(p.ambito, p.empresas);
        const QString ruta = FormaCarpeta(p.destino);
        // Incomplete copies are logged too: one HAC line, one OMI line for each omitted company
        // (its code, then the reason after ": "), and one INC line for each missing database.
        EscribirLogCopias(empresas, QStringLiteral("HAC"), ruta, datos.letra);
        for (const QString &o : r.omitidas)
            EscribirLogCopias(o.section(QStringLiteral(": "), 0, 0), QStringLiteral("OMI"),
                              QStringLiteral("No copiada: ") + o.section(QStringLiteral(": "), 1), datos.letra);
        for (const QString &f : r.faltan)
            EscribirLogCopias(QString(), QStringLiteral("INC"), QStringLiteral("Copia incompleta, falta ") + f,
                              datos.letra);
        ResumenCopia(ruta, r.nombreCopia, empresas, ano, datos.letra);
    } catch (const BvError &e) {
        // A BvError thrown by the copy list, the program's copy or the log writing ends the run as
        // Fallida with its description.
        return fallo(r, QStringLiteral("Error: ") + e.descripcion());
    }
    // Only a run that gets this far gets Correcta or Incompleta, depending on whether any database
    // is missing.
    r.estado = r.faltan.isEmpty() ? ResultadoCopia::Correcta : ResultadoCopia::Incompleta;
    r.correcta = r.estado == ResultadoCopia::Correcta;
    return r;
}

} // namespace bv::copias
