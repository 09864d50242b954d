#pragma once
// Where a copy is assembled and what it is called: the work folder, the copy list, the
// archive name (built by the copy wizard, read back by the restore wizard), the copy reminder
// dates and the copy wizard's last destination.

#include "archiver.h"
#include "workfolderlock.h"

#include <QDate>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

namespace bv::copias {

// ---------------------------------------------------------------- work folder

// Empties (or makes) this computer's work folder from the server name and the installation
// folder, stores it in AppState.CarpetaTrabajo and returns it; empty when it cannot be made.
// A folder that another copy or restore is using (its lock held, in this or another program)
// is left as it is: the result is then empty, `ocupada` is set, and AppState.CarpetaTrabajo
// still names the folder. `uso`: the caller's own hold on the folder. `motivo` takes what stood
// in the way of a folder that could not be prepared (a link or another user's folder in its
// place, a read-only file in it...), as a Spanish clause.
QString PrepararCarpetaTrabajo(const bv::WorkFolderLock *uso = nullptr, bool *ocupada = nullptr,
                               QString *motivo = nullptr);

// The lock a copy or a restore holds on this computer's work folder, from before the folder is
// emptied until its files are no longer needed: the work-folder lock of the database tools,
// on "zoRazU.lock" beside the folder. A second holder, in this or another program of the
// computer, is refused; a lock left by a run that was killed is taken over. Null when the
// folder's place cannot be made (no computer folder can be created, or the one there is not
// this user's own real folder: `motivo` then says so).
std::unique_ptr<bv::WorkFolderLock> ReservarCarpetaTrabajo(QString *motivo = nullptr);
// What a copy or a restore says when `uso` (ReservarCarpetaTrabajo()) is not held: another run
// is using the folder (mensajeCarpetaTrabajoOcupada()), or why the folder or its lock could not
// be made (`motivo`, the reason ReservarCarpetaTrabajo() gave with no lock). `icono` takes the
// message box icon: 48 for a run in progress, 16 for a fault.
QString mensajeCarpetaTrabajoNoDisponible(const bv::WorkFolderLock *uso, int *icono = nullptr,
                                          const QString &motivo = {});
// What a copy or a restore says when PrepararCarpetaTrabajo() gives no folder although the
// folder was held, with the `motivo` it gave, when it gave one.
QString mensajeCarpetaTrabajoNoPreparada(const QString &motivo);
// Deletes the files (not folders) of the work folder, never through a link: a link or another
// user's folder in its place is left as it is. False when something stays.
bool VaciarCarpetaTrabajo(const QString &carpeta);
// What the second copy or restore is told.
QString mensajeCarpetaTrabajoOcupada();

// ---------------------------------------------------------------- archive names

// Extensions of copy archives: new copies are ".zip"; ".rar" (old copies) and ".7z" are read.
QStringList extensionesCopia();
// The extension of new copies.
inline QString extensionCopia() { return QStringLiteral(".zip"); }
// True for a file name "Cop*" with one of extensionesCopia() (without regard to case).
bool EsArchivoCopia(const QString &fichero);
// The name without the archive extension ("CopCT.zip" -> "CopCT"); unchanged otherwise.
QString SinExtensionCopia(const QString &fichero);

// What the copy wizard knows when it names the archive.
struct DatosNombreCopia
{
    QChar letra;          // program letter: C, O, F, R, A, N, T
    QString alcance;      // copy scope: "T", "U", "V"; the letter itself for R and A; empty for T
    QString ejercicio;    // the year as typed; for T the accounting and modules page's year
    QString empresa;      // code of the one ticked company (scope "U")
    bool generales = false;  // payroll: general-data box
    bool impresos = false;   // payroll: forms box
};

// The archive name without extension: CopCT, CopCU-12-2011, CopCV-2011, CopFU-7, CopR-2010,
// CopNGI, CopNDI-11, CopTV... Invoicing names never carry a year; a payroll copy of all years
// holds general data and forms whatever the boxes said.
QString NombreArchivoCopia(const DatosNombreCopia &datos);

// An archive name read back, as the restore wizard lists it.
struct CopiaDescrita
{
    QString fichero;      // the name without extension
    QString letra;        // 4th character ("" when the name is shorter)
    QString aplicacion;   // "Contabilidad", "Estimación", "Facturación ", "Nómina", ...
    QString alcance;      // C, O, F: the 5th character upper-cased ("T", "U", "V", other)
    QString codigo;       // one-company copies: the company code text
    QString ejercicio;    // four-digit year text, or "todos"
    QString empresa;      // "TODAS LAS EMPRESAS  ", "VARIAS EMPRESAS ", ... (company names
                          // of one-company copies are looked up by the caller)
};
CopiaDescrita LeerNombreCopia(const QString &fichero);

// ---------------------------------------------------------------- copy list

// The copy list "fiche.fic": one line per file to pack (full path, CR LF, Windows-1252),
// kept in the work folder so that workstations sharing a current folder never share it.
// The list is written as files are made; close() ends it. The archive is built from
// ficheros(), after comprobar() has found every listed file.
class ListaCopia
{
public:
    static QString nombre() { return QStringLiteral("fiche.fic"); }

    // Creates the list empty in `carpeta` (an existing list is replaced). Raises BvError
    // (75) when it cannot be created.
    explicit ListaCopia(const QString &carpeta);
    ~ListaCopia();
    ListaCopia(const ListaCopia &) = delete;
    ListaCopia &operator=(const ListaCopia &) = delete;

    QString ruta() const { return m_file.fileName(); }
    // Adds a line. Raises BvError (75) when it cannot be written or the list is closed.
    void anadir(const QString &fichero);
    void cerrar();
    bool abierta() const { return m_file.isOpen(); }

    // The files listed, in order.
    QStringList ficheros() const { return m_lista; }
    // The listed files that do not exist (or are not regular files).
    QStringList faltan() const;
    // Reads a list file back (lines without their line ends, empty lines skipped).
    static QStringList leer(const QString &ruta);

private:
    QFile m_file;
    QStringList m_lista;
};

// ---------------------------------------------------------------- the archive

// Packs the files of the copy list into <destino><nombre>.zip (destino ends in a separator),
// each under its bare name; an archive of that name is replaced only once the new one is
// complete. Refused, naming them, when listed files are missing: a copy never claims a file
// it does not hold.
bv::archiver::Result CrearArchivoCopia(const ListaCopia &lista, const QString &destino, const QString &nombre,
                                       const bv::archiver::ProgressFn &progreso = {});
// Extracts a copy archive (.zip; old .rar; .7z) into the work folder: bare names only, after
// the whole archive has been read without a fault.
bv::archiver::Result DescomprimirCopia(const QString &archivo, const QString &carpeta,
                                       const bv::archiver::ProgressFn &progreso = {});

// ---------------------------------------------------------------- reminder dates

// <install>\datos\Copias.ini, section "Copias".
QString ficheroFechasCopias();
// The key of a program letter: N FechaNomina, O FechaOsi, C FechaContabilidad, F FechaFactura,
// R FechaRenta; other letters have none.
QString claveFechaPrograma(QChar letra);
// The five program keys, in the order above.
QStringList clavesFechasProgramas();
// The date a key holds (FechaValida rule); invalid for the zero date.
QDate LeerFechaCopia(const QString &clave);
// True while FechaCopias reads as 01/01/2090 (the copy reminder is off).
bool AvisoCopiasDesactivado();
// Start of a copy run: unless the reminder is off, FechaCopias and the program's own key (the
// five for letter T, none for the agenda) take today's date. False when a key could not be
// written.
bool RegistrarFechasCopia(QChar letra);
// The copy wizard's toggle: FechaCopias becomes "01/01/2090" (reminder off) or back
// "01/01/2000". Returns true when the reminder is now off. Raises BvError when the file
// cannot be written.
bool AlternarAvisoCopias();
// The backup tool after a run without errors: the five program keys of `fichero` take today's
// date; FechaCopias is left alone. False when a key could not be written.
bool RegistrarFechasHerramienta(const QString &fichero);
// A date as the reminder file keeps it: dd/MM/yyyy.
QString textoFecha(const QDate &fecha);

// ---------------------------------------------------------------- last destination

// A folder as the copy and restore wizards take it, in whichever form it was typed: trimmed,
// with this system's separators and no trailing separator (a root stays "/"); empty stays
// empty. The last destination reads back in this form, and the copy log names folders in it.
QString FormaCarpeta(const QString &carpeta);
// A file in a folder given in any form.
QString FicheroEnCarpeta(const QString &carpeta, const QString &fichero);

// <install>\Copias.ini, section "Copias", key UltimaRutaCopias.
QString ficheroUltimaRuta();
// The folder a wizard proposes for copies: the last destination while it still exists, else
// CarpetaDocumentos(); in the form of FormaCarpeta().
QString LeerUltimaRuta();
// The user's documents folder, or the home folder when there is none.
QString CarpetaDocumentos();
// Stores the destination field's text as it stands (not trimmed). False when not written.
bool GrabarUltimaRuta(const QString &ruta);

} // namespace bv::copias
