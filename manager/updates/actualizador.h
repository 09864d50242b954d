#pragma once
// Updates from the update site: the pages asked, the update file list, the update-date store
// (fechasArchivo.txt), the manager's own update date (fechasArchivo.ini), unpacking of the
// packages, the staging folder and the restart script, and the background update check.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class BvLabel7;
class QNetworkAccessManager;
class QNetworkReply;

namespace bv {

// ---------------------------------------------------------------- transfer control

// A one-request-at-a-time HTTP client. openUrl asks synchronously while window events keep
// running; execute starts a GET whose body is read by chunks once stateChanged(12) arrives.
class Inet : public QObject
{
    Q_OBJECT

public:
    // Still executing last request.
    static constexpr long ErrOcupado = 35764;
    // The request failed (no connection, time-out, error status).
    static constexpr long ErrPeticion = 35761;
    static constexpr int ResponseCompleted = 12;

    explicit Inet(QObject *parent = nullptr);
    ~Inet() override;

    // Request time-out in seconds; 0 waits without limit.
    int requestTimeout() const { return m_timeout; }
    void setRequestTimeout(int seconds) { m_timeout = seconds; }

    QString URL;

    // The reply as text. Raises BvError ErrOcupado while another request runs, ErrPeticion
    // when the request fails.
    QString openUrl(const QString &url);
    // Starts a GET of URL; stateChanged(12) follows when it has ended.
    void execute();
    bool stillExecuting() const { return m_reply != nullptr; }
    // After execute: whether the last response arrived whole with a success status.
    bool lastOk() const { return m_lastOk; }
    // Why the last request failed (Spanish, without the address); empty when it did not.
    QString lastError() const { return m_lastError; }
    // The HTTP status of the last answer; 0 when none came (no connection, time-out).
    int lastStatus() const { return m_lastStatus; }
    // The next at most `size` bytes of the last response; empty at its end.
    QByteArray getChunk(int size);
    void cancel();

signals:
    void stateChanged(int state);

private:
    QNetworkAccessManager *m_nam;
    QNetworkReply *m_reply = nullptr;
    QByteArray m_body;
    qsizetype m_pos = 0;
    bool m_lastOk = false;
    QString m_lastError;
    int m_lastStatus = 0;
    int m_timeout = 0;
};

// The launcher's transfer control, shared by the background check and the wizard's manager step.
Inet &inetActu();

// How long a download or a request of the update wizard may go without receiving anything
// before it is given up, in seconds (30 unless set).
int tiempoEsperaDescarga();
void setTiempoEsperaDescarga(int segundos);

// Downloads an address into a file while window events run; `cancelado`, asked meanwhile, stops
// it. 0 when the file arrived whole with a success status; the file is replaced only then.
// Otherwise `porque` receives why (Spanish, without the address).
int descargarAFichero(const QString &url, const QString &fichero, QString *porque = nullptr,
                      const std::function<bool()> &cancelado = {});

// ---------------------------------------------------------------- protocol

// The account user at the update site (settings file of the workstation, section
// "Actualizacion", keys "Usuario" and "Clave", the password scrambled).
struct CuentaActualizacion
{
    QString usuario;
    QString clave;
};
CuentaActualizacion cuentaActualizacion();
// Keeps the account where cuentaActualizacion reads it (nothing is written when it is the one
// kept). False when the settings file cannot be written.
bool guardarCuentaActualizacion(const CuentaActualizacion &cuenta);

// A user name or password as the pages take it: apostrophes removed, capital Ñ sent as "[".
QString codificarCuenta(const QString &texto);

// "ficherosact.aspx?usuario=...&clave=...&prg=n&ano=yy" after the base address; every value
// percent-encoded.
QString urlListaFicheros(const QString &base, const QString &usuario, const QString &clave,
                         int programa, const QString &anoDigitos);
// "downexeB.aspx?file=...&program=n&usuario=...&clave=..." after the base address, every value
// percent-encoded, trimmed.
QString urlDescarga(const QString &base, const QString &fichero, int programa,
                    const QString &usuario, const QString &clave);
// The manager package: http://<host of the update site>/ficheros/exe/actu/Gestor.exe.
QString urlPaqueteGestor(const QString &base);
// True when the update pages are the local server's (UrlPortal is its portal address).
bool modoLocal();

// One entry of an update file list.
struct EntradaLista
{
    QString nombre;
    QString tamano;
    QString fecha;
};

// Walks an update file list ("name--size--date|...|**"). next() raises BvError when an entry
// lacks its "|" (the list has no end mark).
class ListaFicheros
{
public:
    explicit ListaFicheros(const QString &respuesta);
    // False when the reply holds no entries (two characters or fewer).
    bool tieneEntradas() const { return m_resto.size() > 2; }
    // The next entry; false at the end mark.
    bool next(EntradaLista &entrada);

private:
    QString m_resto;
};

// True when a listed file name names a file of the installation folder itself (no folder
// part, no control characters), so that it can be fetched there.
bool nombreFicheroValido(const QString &nombre);

// A date text of the pages or the store (dd/mm/yyyy [h:mm[:ss]]). Raises BvError 13 when the
// text is not a date.
QDateTime fechaDeTexto(const QString &texto);
// A date as the store writes it: the date, and the time only when it is not midnight.
QString textoDeFecha(const QDateTime &fecha);

// Files of the installation folder, found without regard to case.
QString rutaInstalacion(const QString &nombre);
QString ficheroAlmacen();  // fechasArchivo.txt
QString ficheroFechaGestor();  // fechasArchivo.ini
QString carpetaStaging();  // dovirizovir
QString scriptReinicio();  // ActuBrivane.sh

// The manager's update date: FechaAct of fechasArchivo.ini, or the last-modified date of the
// installed manager when that is the zero date.
QDateTime fechaGestorInstalado();
// The installed manager executable (rovevuzu or rovevuzu.exe); empty when missing.
QString gestorInstalado();
// The staged manager executable; empty when missing.
QString gestorPreparado();

// Program files by program code (1 to 5) and year digits, relative to the installation folder.
QString ejecutablePrograma(int programa, const QString &yy);
QString paquetePrograma(int programa, const QString &yy);
QString ficheroVersion(int programa, const QString &yy);
QString ejecutableImpresos(const QString &yy);

// Writes the restart script when it is missing (an existing one is never rewritten).
void escribirScriptReinicio();
// Starts the restart script for the manager of process `pid`: once that manager has ended,
// the self-updater replaces it and starts it again. Other managers, of this installation or
// any other, are left alone. False when the script is missing or cannot be started.
bool iniciarReinicio(qint64 pid);

// Unpacks an archive into a folder through the shared archive layer (every member, or only
// those whose name is in `solo`, compared without regard to case, taken from the archive's
// top level). All or nothing: a damaged archive, or one with a member that would leave the
// folder, a link or a device, writes nothing. A file held by a running program is left as it
// is. Files keep the archive's modification time. False, with `error` (Spanish), otherwise.
bool extraerArchivo(const QString &archivo, const QString &destino,
                    const QStringList &solo = {}, QString *error = nullptr);

} // namespace bv

// ---------------------------------------------------------------- routines

// True when the file of that server date is not installed yet.
bool NecesitaActualizar(const QString &fichero, const QDateTime &fecha);
// Records that the file of that server date is installed. Raises BvError on failure.
void GrabarFechaFichero(const QString &fichero, const QDateTime &fecha);
// Unpacks a package of the installation folder into it. False when it could not be read.
bool DescomprimirActualizacion(const QString &paquete);
// Extracts only the manager executable of a package into the staging folder.
bool DescomprimirGestor(const QString &paquete);
// True when the file exists and is held by a running program.
bool FicheroEnUso(const QString &ruta);
// The first line of a text file; empty when missing or unreadable.
QString LeerVersion(const QString &ruta);

// The background update check: "|Gestor de aplicaciones" and "|<file>" for each new item;
// fills LblAvi's tooltip with the notice.
QString ComprobarActualizaciones(BvLabel7 *LblAvi);

namespace bv {
// Installs the launcher's hooks of this part (update check and update wizard).
void instalarActualizaciones();
} // namespace bv
