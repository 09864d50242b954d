/*
 * Implements the copy work folder, the copy archive names, the copy list, packing and extracting
 * archives, the copy reminder dates and the wizards' last destination. PrepararCarpetaTrabajo
 * works under a lock on the work folder: the caller's own lock, or one it takes through
 * ReservarCarpetaTrabajo for its own duration. Only with that lock held does it prepare the folder
 * and store it in AppState. NombreArchivoCopia builds the names that LeerNombreCopia reads back.
 * ListaCopia writes the copy list line by line, and CrearArchivoCopia packs it only when every
 * listed file exists. The reminder functions write dates through GrabarIni, and 01/01/2090 in
 * FechaCopias means the reminder is off.
 */
#include "carpetacopias.h"

#include "appstate.h"
#include "basedatos.h"
#include "bverror.h"
#include "clock.h"
#include "cp1252.h"
#include "ficini.h"
#include "nombres.h"
#include "paths.h"
#include "safefiles.h"
#include "sysnames.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace bv::copias {

namespace {

// The work folder's path from AppState's server name and installation folder. `motivo` is passed
// through, so the reason for an empty result reaches the caller.
QString rutaTrabajo(QString *motivo = nullptr)
{
    const AppState &s = appState();
    return RutaCarpetaRecuperacion(s.NomServidor, s.RutaInstalacion, motivo);
}

// Where the computers' work folders go (see RutaCarpetaRecuperacion).
QString raizTrabajo()
{
    const AppState &s = appState();
    const QString servidor = s.NomServidor.toUpper();
    const QString equipo = (s.NomEquipo.isEmpty() ? bv::computerName() : s.NomEquipo).toUpper();
    // Local when the server is named "LOCAL" or when ServidorDeRuta of its name equals this
    // computer's name, compared case-insensitively.
    const bool local = servidor == QLatin1String("LOCAL") || ServidorDeRuta(s.NomServidor).toUpper() == equipo;
    const QString raiz = local ? bv::paths::fixedFolder() : bv::paths::installFolder();
    // When the chosen root is not an existing folder, falls back to CopTemp under the installation
    // folder, so the message still names some place.
    return QFileInfo(raiz).isDir() ? raiz : bv::paths::local(s.RutaInstalacion) + QStringLiteral("/CopTemp");
}

} // namespace

QString PrepararCarpetaTrabajo(const bv::WorkFolderLock *uso, bool *ocupada, QString *motivo)
{
    AppState &s = appState();
    // Both outputs are reset first, so a caller never reads a reason or an occupied flag left by
    // an earlier call.
    if (motivo)
        motivo->clear();
    if (ocupada)
        *ocupada = false;
    std::unique_ptr<bv::WorkFolderLock> propio;
    // A lock taken here is owned by `propio` and released when the function returns. The caller's
    // lock is used as it is.
    if (!uso || !uso->taken()) {
        propio = ReservarCarpetaTrabajo(motivo);
        if (!propio || !propio->taken()) {
            // Cleared first, so an unprepared folder never leaves the previous run's path in
            // AppState.
            s.CarpetaTrabajo.clear();
            if (propio && propio->result() == bv::WorkFolderLock::Result::InUse) {
                // another run's files: not ours to empty
                if (ocupada)
                    *ocupada = true;
                // Only the InUse case keeps the path, so the caller can name the busy folder. With
                // no lock object, or a folder whose lock could not be created, the path stays
                // empty.
                s.CarpetaTrabajo = rutaTrabajo();
            }
            return {};
        }
    }
    // Reached only with a held lock. The result of CarpetaRecuperacion, even an empty one, is both
    // stored and returned.
    s.CarpetaTrabajo = CarpetaRecuperacion(s.NomServidor, s.RutaInstalacion, motivo);
    return s.CarpetaTrabajo;
}

std::unique_ptr<bv::WorkFolderLock> ReservarCarpetaTrabajo(QString *motivo)
{
    const QString trabajo = rutaTrabajo(motivo);
    // No path means no lock object. `motivo` already holds what rutaTrabajo reported.
    if (trabajo.isEmpty())
        return nullptr;
    return std::make_unique<bv::WorkFolderLock>(trabajo);
}

QString mensajeCarpetaTrabajoNoDisponible(const bv::WorkFolderLock *uso, int *icono, const QString &motivo)
{
    if (icono)
        *icono = uso && uso->result() == bv::WorkFolderLock::Result::InUse ? 48 : 16;
    // With no lock object, the reason from ReservarCarpetaTrabajo comes first. Without one, the
    // generic text names the root that raizTrabajo picks.
    if (!uso && !motivo.isEmpty())
        return mensajeCarpetaTrabajoNoPreparada(motivo);
    if (!uso)
        return QStringLiteral("No se ha podido preparar la carpeta de trabajo de las copias: no se puede crear "
                              "la carpeta de este ordenador en %1.")
            .arg(QDir::toNativeSeparators(raizTrabajo()));
    switch (uso->result()) {
    case bv::WorkFolderLock::Result::Taken:
        // A held lock has nothing to report.
        return {};
    case bv::WorkFolderLock::Result::InUse:
        return mensajeCarpetaTrabajoOcupada();
    case bv::WorkFolderLock::Result::CannotCreate:
        break;
    }
    // CannotCreate ends here, with the lock's own failure text.
    return uso->failureText();
}

QString mensajeCarpetaTrabajoNoPreparada(const QString &motivo)
{
    // For example, motivo "x" gives "...de las copias: x." and an empty motivo gives "...de las
    // copias.".
    return QStringLiteral("No se ha podido preparar la carpeta de trabajo de las copias")
           + (motivo.isEmpty() ? QString() : QStringLiteral(": ") + motivo) + QLatin1Char('.');
}

bool VaciarCarpetaTrabajo(const QString &carpeta)
{
    // An empty folder name counts as success, because there is nothing to empty.
    return carpeta.isEmpty() || bv::safefiles::emptyFolder(carpeta, bv::safefiles::Emptying::Files).ok();
}

QString mensajeCarpetaTrabajoOcupada()
{
    return QStringLiteral("Hay otra copia o recuperación en curso en este ordenador.\r\n"
                          "Espere a que termine y vuelva a intentarlo.");
}

// ---------------------------------------------------------------- archive names

QStringList extensionesCopia()
{
    return {QStringLiteral(".zip"), QStringLiteral(".rar"), QStringLiteral(".7z")};
}

QString SinExtensionCopia(const QString &fichero)
{
    // The first extension that matches wins, without regard to case: "CopCT.ZIP" gives "CopCT".
    for (const QString &ext : extensionesCopia())
        if (fichero.endsWith(ext, Qt::CaseInsensitive))
            return fichero.left(fichero.size() - ext.size());
    return fichero;
}

bool EsArchivoCopia(const QString &fichero)
{
    const QString name = QFileInfo(fichero).fileName();
    // The name must have shed an extension, so "CopCT.txt" is refused while "copct.7z" is
    // accepted.
    return name.startsWith(QLatin1String("Cop"), Qt::CaseInsensitive) &&
           SinExtensionCopia(name).size() < name.size();
}

QString NombreArchivoCopia(const DatosNombreCopia &d)
{
    const QString year = d.ejercicio.trimmed();
    const bool conAno = !year.isEmpty();
    // The letter is appended as given. Only the comparisons below use its upper-case form.
    QString n = QStringLiteral("Cop") + d.letra;
    const QChar L = d.letra.toUpper();
    if (L == QLatin1Char('N')) {
        // With no year, both boxes are forced on: letra 'N' with no year gives "CopNGI". Year
        // "2011" with only impresos gives "CopNDI-11".
        const bool gen = d.generales || !conAno;
        const bool imp = d.impresos || !conAno;
        n += gen ? QLatin1Char('G') : QLatin1Char('D');
        if (imp)
            n += QLatin1Char('I');
        if (conAno)
            n += QLatin1Char('-') + year.right(2);
        return n;
    }
    // invoicing has no year field: its names never carry one
    const bool anoEnNombre = conAno && L != QLatin1Char('F');
    const QString alcance = d.alcance.trimmed().toUpper();
    // Scope "T" never carries a year: "CopCT".
    if (alcance == QLatin1String("T")) {
        n += QLatin1Char('T');
    } else if (alcance == QLatin1String("U")) {
        // Example: letra C, empresa "12", year "2011" gives "CopCU-12-2011". Letra F, empresa "7"
        // gives "CopFU-7".
        n += QStringLiteral("U-") + d.empresa.trimmed();
        if (anoEnNombre)
            n += QLatin1Char('-') + year;
    } else if (L == QLatin1Char('R') || L == QLatin1Char('A')) {
        // Renta and agenda without scope T or U put the full year straight after the letter:
        // "CopR-2010".
        if (conAno)
            n += QLatin1Char('-') + year;
    } else {
        // Any other scope, an empty one included, is treated as several companies: "CopCV-2011",
        // or "CopTV" for letter T with no year.
        n += QLatin1Char('V');
        if (anoEnNombre)
            n += QLatin1Char('-') + year;
    }
    return n;
}

CopiaDescrita LeerNombreCopia(const QString &fichero)
{
    CopiaDescrita c;
    c.fichero = SinExtensionCopia(QFileInfo(fichero).fileName());
    const QString &name = c.fichero;
    c.ejercicio = QStringLiteral("todos");
    // Names shorter than four characters keep only `fichero` and the default year.
    if (name.size() < 4)
        return c;
    c.letra = name.mid(3, 1);
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    const qsizetype dash2 = dash < 0 ? -1 : name.indexOf(QLatin1Char('-'), dash + 1);
    auto after = [&](qsizetype pos, int len) {
        return pos < 0 ? QStringLiteral("todos") : name.mid(pos + 1, len);
    };
    const QChar L = name.at(3);
    // The letter is compared as it stands, so a lower-case program letter fills in nothing beyond
    // `letra`.
    if (L == QLatin1Char('C') || L == QLatin1Char('O') || L == QLatin1Char('F')) {
        c.aplicacion = L == QLatin1Char('C')   ? QStringLiteral("Contabilidad")
                       : L == QLatin1Char('O') ? QStringLiteral("Estimación")
                                               : QStringLiteral("Facturación ");
        c.alcance = name.mid(4, 1).toUpper();
        if (c.alcance == QLatin1String("T")) {
            c.empresa = QStringLiteral("TODAS LAS EMPRESAS  ");
        } else if (c.alcance == QLatin1String("V")) {
            c.ejercicio = after(dash, 4);
            c.empresa = QStringLiteral("VARIAS EMPRESAS ");
        } else if (c.alcance == QLatin1String("U")) {
            if (dash >= 0)
                c.codigo = dash2 < 0 ? name.mid(dash + 1) : name.mid(dash + 1, dash2 - dash - 1);
            c.ejercicio = after(dash2, 4);
        }
    } else if (L == QLatin1Char('N')) {
        c.aplicacion = QStringLiteral("Nómina");
        if (dash >= 0)
            c.ejercicio = QStringLiteral("20") + name.mid(dash + 1, 2);
    } else if (L == QLatin1Char('R')) {
        c.aplicacion = QStringLiteral("Renta");
        c.ejercicio = after(dash, 4);
        c.empresa = QStringLiteral("TODOS LOS DECLARANTES");
    } else if (L == QLatin1Char('A')) {
        c.aplicacion = QStringLiteral("Agenda");
        c.ejercicio = after(dash, 4);
        c.empresa = QStringLiteral("TAREAS ") + c.ejercicio;
    } else if (L == QLatin1Char('T')) {
        c.aplicacion = QStringLiteral("Todas");
        c.empresa = QStringLiteral("TODAS LAS APLICACIONES");
    }
    return c;
}

// ---------------------------------------------------------------- copy list

ListaCopia::ListaCopia(const QString &carpeta)
{
    // The path is set even for an empty folder, so the error can name the file. Opening with
    // Truncate replaces any earlier list.
    m_file.setFileName(bv::paths::local(carpeta) + QLatin1Char('/') + nombre());
    if (carpeta.isEmpty() || !m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw BvError(75, QStringLiteral("Copias"),
                      QStringLiteral("No se puede crear la lista de ficheros de la copia: ") +
                          m_file.fileName(),
                      m_file.errorString());
}

ListaCopia::~ListaCopia()
{
    cerrar();
}

void ListaCopia::anadir(const QString &fichero)
{
    // Each line is flushed as soon as it is written, so the list on disk keeps pace with the files
    // made. A file enters `m_lista` only after its line is safely written.
    const QByteArray line = bv::cp1252::encode(fichero) + "\r\n";
    if (!m_file.isOpen() || m_file.write(line) != line.size() || !m_file.flush())
        throw BvError(75, QStringLiteral("Copias"),
                      QStringLiteral("No se puede escribir en la lista de ficheros de la copia: ") +
                          m_file.fileName(),
                      m_file.errorString());
    m_lista << fichero;
}

void ListaCopia::cerrar()
{
    if (m_file.isOpen())
        m_file.close();
}

QStringList ListaCopia::faltan() const
{
    QStringList out;
    for (const QString &f : m_lista)
        if (!QFileInfo(bv::paths::local(f)).isFile())
            out << f;
    return out;
}

QStringList ListaCopia::leer(const QString &ruta)
{
    QFile f(bv::paths::local(ruta));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // Splitting on LF and then dropping a trailing CR reads both CRLF and LF lists. The empty
    // piece after the last line end is skipped.
    for (QByteArray line : f.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            out << bv::cp1252::decode(line);
    }
    return out;
}

// ---------------------------------------------------------------- the archive

bv::archiver::Result CrearArchivoCopia(const ListaCopia &lista, const QString &destino, const QString &nombre,
                                       const bv::archiver::ProgressFn &progreso)
{
    // Missing files are checked before the empty-list case, so the message names every file that
    // is absent.
    const QStringList faltan = lista.faltan();
    if (!faltan.isEmpty()) {
        bv::archiver::Result r;
        r.error = QStringLiteral("El fichero de Copia NO se generó: faltan los ficheros\n") + faltan.join(QLatin1Char('\n'));
        return r;
    }
    if (lista.ficheros().isEmpty()) {
        bv::archiver::Result r;
        r.error = QStringLiteral("El fichero de Copia NO se generó: la copia no contiene ningún fichero.");
        return r;
    }
    QStringList files;
    for (const QString &f : lista.ficheros())
        files << bv::paths::local(f);
    QString folder = destino;
    // Adds a separator when the destination lacks one: "D:\Copias" with "CopCT" gives
    // "D:\Copias/CopCT.zip", which is then passed through paths::local.
    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return bv::archiver::writeZip(bv::paths::local(folder + nombre + extensionCopia()), files, progreso);
}

bv::archiver::Result DescomprimirCopia(const QString &archivo, const QString &carpeta,
                                       const bv::archiver::ProgressFn &progreso)
{
    bv::archiver::ExtractOptions o;
    o.layout = bv::archiver::Layout::FlatFiles;
    return bv::archiver::extract(bv::paths::local(archivo), bv::paths::local(carpeta), o, progreso);
}

// ---------------------------------------------------------------- reminder dates

namespace {

const QString kSeccion = QStringLiteral("Copias");
const QString kFechaCopias = QStringLiteral("FechaCopias");
// The sentinel that AlternarAvisoCopias writes as "01/01/2090" to switch the reminder off.
const QDate kApagado(2090, 1, 1);

QDate fechaDe(const QString &clave, const QString &fichero)
{
    const QString v = LeerIni(kSeccion, clave, fichero);
    try {
        const QDateTime d = FechaValida(v);
        // The zero date reads as invalid, so a key holding it counts as no copy.
        return d == FechaCero() ? QDate() : d.date();
    } catch (const BvError &) {
        return {};  // not a date: reads as no copy
    }
}

} // namespace

QString ficheroFechasCopias()
{
    return appState().RutaInstalacion + QStringLiteral("\\datos\\Copias.ini");
}

QString claveFechaPrograma(QChar letra)
{
    // The letter is upper-cased first, so 'c' and 'C' give the same key.
    switch (letra.toUpper().unicode()) {
    case 'N': return QStringLiteral("FechaNomina");
    case 'O': return QStringLiteral("FechaOsi");
    case 'C': return QStringLiteral("FechaContabilidad");
    case 'F': return QStringLiteral("FechaFactura");
    case 'R': return QStringLiteral("FechaRenta");
    default: return {};
    }
}

QStringList clavesFechasProgramas()
{
    return {QStringLiteral("FechaNomina"), QStringLiteral("FechaOsi"),
            QStringLiteral("FechaContabilidad"), QStringLiteral("FechaFactura"),
            QStringLiteral("FechaRenta")};
}

QString textoFecha(const QDate &fecha)
{
    return fecha.toString(QStringLiteral("dd/MM/yyyy"));
}

QDate LeerFechaCopia(const QString &clave)
{
    return fechaDe(clave, ficheroFechasCopias());
}

bool AvisoCopiasDesactivado()
{
    return LeerFechaCopia(kFechaCopias) == kApagado;
}

bool RegistrarFechasCopia(QChar letra)
{
    // While the reminder is off, nothing is written, so the 2090 sentinel is never replaced by
    // today's date. The call then counts as success.
    if (AvisoCopiasDesactivado())
        return true;
    const QString file = ficheroFechasCopias();
    const QString hoy = textoFecha(bv::Clock::today());
    bool ok = GrabarIni(kSeccion, kFechaCopias, hoy, file);
    QStringList claves;
    // Letter T updates all five program keys. Letters without a key, such as the agenda's A,
    // update only FechaCopias.
    if (letra.toUpper() == QLatin1Char('T'))
        claves = clavesFechasProgramas();
    else if (const QString k = claveFechaPrograma(letra); !k.isEmpty())
        claves << k;
    for (const QString &k : claves)
        ok = GrabarIni(kSeccion, k, hoy, file) && ok;
    return ok;
}

bool AlternarAvisoCopias()
{
    const bool apagar = !AvisoCopiasDesactivado();
    // Any date other than the sentinel leaves the reminder on. 01/01/2000 is simply a past date.
    const QString valor = apagar ? QStringLiteral("01/01/2090") : QStringLiteral("01/01/2000");
    if (!GrabarIni(kSeccion, kFechaCopias, valor, ficheroFechasCopias()))
        throw BvError(75, QStringLiteral("Copias"),
                      QStringLiteral("No se ha podido grabar el aviso de copias en ") +
                          ficheroFechasCopias());
    return apagar;
}

bool RegistrarFechasHerramienta(const QString &fichero)
{
    const QString hoy = textoFecha(bv::Clock::today());
    bool ok = true;
    for (const QString &k : clavesFechasProgramas())
        ok = GrabarIni(kSeccion, k, hoy, fichero) && ok;
    return ok;
}

// ---------------------------------------------------------------- last destination

QString ficheroUltimaRuta()
{
    // A different file from the reminder dates: this one lies in the installation root, not in
    // datos.
    return appState().RutaInstalacion + QStringLiteral("\\Copias.ini");
}

QString FormaCarpeta(const QString &carpeta)
{
    // "\" is typed as a separator here too
    QString c = carpeta.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (c.size() > 1 && c.endsWith(QLatin1Char('/')))
        c.chop(1);
    return QDir::toNativeSeparators(c);
}

QString FicheroEnCarpeta(const QString &carpeta, const QString &fichero)
{
    const QString c = FormaCarpeta(carpeta);
    // The separator check covers a folder that ends in one, such as the root "/", so no separator
    // is doubled.
    return c.endsWith(QDir::separator()) ? c + fichero : c + QDir::separator() + fichero;
}

QString CarpetaDocumentos()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when Qt reports no documents location or the one it reports is
    // not a folder.
    return FormaCarpeta(!docs.isEmpty() && QFileInfo(docs).isDir() ? docs : QDir::homePath());
}

QString LeerUltimaRuta()
{
    const QString v = LeerIni(kSeccion, QStringLiteral("UltimaRutaCopias"), ficheroUltimaRuta()).trimmed();
    if (!v.isEmpty()) {
        // The stored text is trimmed and mapped to a local path. It is offered only while that
        // path is still a folder.
        const QString local = bv::paths::local(v);
        if (QFileInfo(local).isDir())
            return FormaCarpeta(local);
    }
    return CarpetaDocumentos();
}

bool GrabarUltimaRuta(const QString &ruta)
{
    // The text is stored as given. LeerUltimaRuta does the trimming when it reads it back.
    return GrabarIni(kSeccion, QStringLiteral("UltimaRutaCopias"), ruta, ficheroUltimaRuta());
}

} // namespace bv::copias
