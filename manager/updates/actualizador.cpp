/*
 * Checks for and fetches updates of the manager and its programs over HTTP, and keeps the local
 * record of what was installed. Inet runs one request at a time, either blocking (openUrl) or
 * asynchronous (execute, then getChunk on the stored body); descargarAFichero writes a download to
 * a file through QSaveFile. The URL builders, ListaFicheros and the path helpers turn the server's
 * '|'-separated replies into names, dates and installation paths. NecesitaActualizar and
 * GrabarFechaFichero read and rewrite fechasArchivo.txt, which holds pairs of lines: a name, then
 * its date. ComprobarActualizaciones ties these together into a '|'-joined list of pending
 * updates.
 */
#include "actualizador.h"

#include "appstate.h"
#include "archiver.h"
#include "balloontip.h"
#include "bvlabel7.h"
#include "basedatos.h"
#include "bverror.h"
#include "clock.h"
#include "cp1252.h"
#include "ficini.h"
#include "ganchos.h"
#include "lanzador.h"
#include "paths.h"
#include "scrambler.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>
#include <QStringDecoder>
#include <QUrl>
#include <QWidget>


#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace bv {

// ---------------------------------------------------------------- transfer control

namespace {

QString replyText(const QByteArray &bytes)
{
    // The reply is read as UTF-8 first; only when that decoding reports an error is it read again
    // as CP1252, so ASCII replies come out the same either way.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return cp1252::decode(bytes);
}

bool replyOk(QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError)
        return false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means the reply carries no HTTP status attribute; such a reply counts as success
    // when the network layer saw no error.
    return status == 0 || (status >= 200 && status < 300);
}

// Why a request failed, without its address (it carries the account's password).
QString failure(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString why;
    // Timeout and cancellation share one text because setTransferTimeout aborts a stalled
    // transfer, and Qt reports that as OperationCanceledError.
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError: why = QStringLiteral("conexión rechazada"); break;
    case QNetworkReply::HostNotFoundError: why = QStringLiteral("servidor no encontrado"); break;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: why = QStringLiteral("tiempo de espera agotado"); break;
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("La transferencia se ha cortado antes de terminar (el servidor de "
                              "actualizaciones ha cerrado la conexión)");
    default:
        // Any other error shows the HTTP status when there is one, as in "respuesta 404", or else
        // Qt's numeric error code.
        why = status != 0 ? QStringLiteral("respuesta %1").arg(status)
                          : QStringLiteral("error de red %1").arg(int(reply->error()));
    }
    return QStringLiteral("El servidor de actualizaciones no responde (") + why + QLatin1Char(')');
}

QNetworkRequest request(const QString &url, int timeoutSeconds)
{
    QNetworkRequest req{QUrl(url)};
    // Redirects are followed, except from https to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::NoLessSafeRedirectPolicy);
    // Zero or a negative value sets no transfer timeout on the request.
    if (timeoutSeconds > 0)
        req.setTransferTimeout(timeoutSeconds * 1000);
    return req;
}

} // namespace

Inet::Inet(QObject *parent) : QObject(parent), m_nam(new QNetworkAccessManager(this)) {}

Inet::~Inet()
{
    // Aborts any request still in flight before the object goes.
    cancel();
}

QString Inet::openUrl(const QString &url)
{
    // Only one request at a time: a call while m_reply is set throws ErrOcupado, which
    // ComprobarActualizaciones treats as no reply.
    if (m_reply)
        throw BvError(ErrOcupado, QStringLiteral("Inet"),
                      QStringLiteral("Todavía se está ejecutando la última solicitud"));
    QNetworkReply *reply = m_nam->get(request(url, m_timeout));
    m_reply = reply;
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The nested loop blocks this call while events and other signals keep running until the reply
    // finishes; the check covers a reply that was already finished.
    if (!reply->isFinished())
        loop.exec();
    // cancel() may have cleared m_reply while the loop ran, so it is cleared here only when it
    // still points at this reply.
    if (m_reply == reply)
        m_reply = nullptr;
    // deleteLater keeps the reply readable for the status and readAll below; it is freed once
    // control is back in an event loop.
    reply->deleteLater();
    m_lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_lastError.clear();
    if (!replyOk(reply)) {
        m_lastError = failure(reply);
        throw BvError(ErrPeticion, QStringLiteral("Inet"), m_lastError);
    }
    return replyText(reply->readAll());
}

void Inet::execute()
{
    if (m_reply)
        throw BvError(ErrOcupado, QStringLiteral("Inet"),
                      QStringLiteral("Todavía se está ejecutando la última solicitud"));
    m_body.clear();
    m_pos = 0;
    m_lastOk = false;
    m_lastError = QStringLiteral("Operación cancelada");
    m_lastStatus = 0;
    // Returns at once. The finished handler fills m_body and the status fields, then emits
    // stateChanged(ResponseCompleted).
    QNetworkReply *reply = m_nam->get(request(URL.trimmed(), m_timeout));
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (m_reply != reply)
            return;  // cancelled
        m_lastOk = replyOk(reply);
        m_lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_lastError = m_lastOk ? QString() : failure(reply);
        m_body = reply->readAll();
        m_pos = 0;
        reply->deleteLater();
        // Still executing until the handler has read the response.
        emit stateChanged(ResponseCompleted);
        // Cleared only after the emit, so handlers of ResponseCompleted still see this request as
        // running, and only if no handler has cancelled it meanwhile.
        if (m_reply == reply)
            m_reply = nullptr;
    });
}

QByteArray Inet::getChunk(int size)
{
    // Successive calls walk the body from m_pos. A 10-byte body read with getChunk(4) gives 4, 4
    // and 2 bytes, then empty arrays.
    const QByteArray chunk = m_body.mid(m_pos, size);
    m_pos += chunk.size();
    return chunk;
}

void Inet::cancel()
{
    // m_reply is cleared before abort, so the finished signal that abort emits finds m_reply !=
    // reply and leaves the result fields alone.
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
}

Inet &inetActu()
{
    // Made once, on first use, as a child of the application object, with a 60-second transfer
    // timeout. Every caller of inetActu shares this one control, so overlapping requests get
    // ErrOcupado.
    static Inet *inet = [] {
        auto *i = new Inet(QCoreApplication::instance());
        i->setRequestTimeout(60);
        return i;
    }();
    return *inet;
}

namespace {
// Seconds of transfer timeout for descargarAFichero; it is read on each call, so a change applies
// from the next download.
int g_tiempoEspera = 30;
} // namespace

int tiempoEsperaDescarga() { return g_tiempoEspera; }
void setTiempoEsperaDescarga(int segundos) { g_tiempoEspera = segundos; }

int descargarAFichero(const QString &url, const QString &fichero, QString *porque,
                      const std::function<bool()> &cancelado)
{
    // Each call gets its own access manager, so downloads are not refused as busy by the shared
    // Inet.
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(request(url.trimmed(), g_tiempoEspera));
    bool parado = false;
    QEventLoop loop;
    QTimer vigia;  // looks for a cancellation now and then
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The callback is polled every 50 ms inside the loop; the first time it returns true, the
    // reply is aborted, and its finished signal ends the loop.
    QObject::connect(&vigia, &QTimer::timeout, &loop, [&] {
        if (!parado && cancelado && cancelado()) {
            parado = true;
            reply->abort();
        }
    });
    vigia.start(50);
    if (!reply->isFinished())
        loop.exec();
    vigia.stop();
    // A download stopped by the callback counts as failed even if the reply had completed.
    const bool ok = replyOk(reply) && !parado;
    const QByteArray body = reply->readAll();
    if (!ok && porque)
        *porque = parado ? QStringLiteral("Operación cancelada") : failure(reply);
    // Deleted at once because nothing reads the reply after this, and the local manager goes away
    // on return.
    delete reply;
    // The return codes are 0 when written, 1 when the download failed or was cancelled, and 2 when
    // the file could not be written. `porque` is filled only for 1 or 2, and only when given.
    if (!ok)
        return 1;
    // QSaveFile replaces the target only on commit, so a failed write leaves any older file as it
    // was.
    QSaveFile out(fichero);
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit()) {
        if (porque)
            *porque = QStringLiteral("No se puede escribir el fichero ") + QDir::toNativeSeparators(fichero);
        return 2;
    }
    return 0;
}

// ---------------------------------------------------------------- protocol

CuentaActualizacion cuentaActualizacion()
{
    const QString ini = paths::machineSettingsFile();
    CuentaActualizacion c;
    c.usuario = LeerIni(QStringLiteral("Actualizacion"), QStringLiteral("Usuario"), ini);
    const QString clave = LeerIni(QStringLiteral("Actualizacion"), QStringLiteral("Clave"), ini);
    // The key is stored encoded with Codificar; an empty stored value stays empty and is not
    // decoded.
    c.clave = clave.isEmpty() ? QString() : Decodificar(clave);
    return c;
}

bool guardarCuentaActualizacion(const CuentaActualizacion &cuenta)
{
    const CuentaActualizacion antes = cuentaActualizacion();
    // Nothing is written when the stored account is already the same.
    if (antes.usuario == cuenta.usuario && antes.clave == cuenta.clave)
        return true;
    const QString ini = paths::machineSettingsFile();
    // False when either write fails; the user may already be written when the key write fails.
    return GrabarIni(QStringLiteral("Actualizacion"), QStringLiteral("Usuario"), cuenta.usuario, ini)
        && GrabarIni(QStringLiteral("Actualizacion"), QStringLiteral("Clave"),
                     cuenta.clave.isEmpty() ? QString() : Codificar(cuenta.clave), ini);
}

QString codificarCuenta(const QString &texto)
{
    // Apostrophes are dropped and Ñ becomes '[': "O'Ñ" gives "O[".
    QString t = texto;
    t.remove(QLatin1Char('\''));
    t.replace(QChar(0x00D1), QLatin1Char('['));
    return t;
}

namespace {

// A value of a query: every character but letters, digits and "-._~" percent-encoded (UTF-8),
// so that "&", "#", "=", "+" or a blank in a user name or a key stay inside their parameter.
QString valor(const QString &texto)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(texto));
}

} // namespace

QString urlListaFicheros(const QString &base, const QString &usuario, const QString &clave,
                         int programa, const QString &anoDigitos)
{
    // For example, user "a b", key "x&y", program 3 and year "24" give base +
    // ficherosact.aspx?usuario=a%20b&clave=x%26y&prg=3&ano=24.
    return base + QStringLiteral("ficherosact.aspx?usuario=") + valor(usuario) + QStringLiteral("&clave=")
        + valor(clave) + QStringLiteral("&prg=") + QString::number(programa) + QStringLiteral("&ano=")
        + valor(anoDigitos);
}

QString urlDescarga(const QString &base, const QString &fichero, int programa,
                    const QString &usuario, const QString &clave)
{
    // The address is trimmed of blanks at both ends: the key's trailing blanks go too.
    QString key = clave;
    while (!key.isEmpty() && key.back().isSpace())
        key.chop(1);
    return (base + QStringLiteral("downexeB.aspx?file=") + valor(fichero) + QStringLiteral("&program=")
            + QString::number(programa) + QStringLiteral("&usuario=") + valor(usuario)
            + QStringLiteral("&clave=") + valor(key))
        .trimmed();
}

QString urlPaqueteGestor(const QString &base)
{
    const QUrl u(base);
    // Only the host and port of the base are kept; its scheme and path give way to http and the
    // fixed package path.
    return QStringLiteral("http://") + u.authority() + QStringLiteral("/ficheros/exe/actu/Gestor.exe");
}

bool modoLocal()
{
    const AppState &s = appState();
    const QUrl u(s.UrlActualizacion);
    if (u.scheme() != QLatin1String("http") || u.authority().isEmpty())
        return false;
    return s.UrlPortal == QStringLiteral("http://") + u.authority() + QStringLiteral("/portal.aspx");
}

ListaFicheros::ListaFicheros(const QString &respuesta) : m_resto(respuesta) {}

bool ListaFicheros::next(EntradaLista &entrada)
{
    // The list ends only on exactly "**". A list without that marker runs out of '|' after its
    // last item and throws.
    if (m_resto == QLatin1String("**"))
        return false;
    const qsizetype bar = m_resto.indexOf(QLatin1Char('|'));
    if (bar < 0)
        throw BvError(5, QStringLiteral("ListaFicheros"),
                      QStringLiteral("La lista de ficheros de actualización está incompleta"));
    const QString item = m_resto.left(bar);
    m_resto = m_resto.mid(bar + 1);
    const QString sep = QStringLiteral("--");
    const qsizetype a = item.indexOf(sep);
    entrada = {};
    // An item is a name, a name--size, or a name--size--date. For example, "a.exe--1200" gives
    // name a.exe, size 1200 and an empty date; an item without "--" keeps only its name.
    if (a < 0) {
        entrada.nombre = item;
        return true;
    }
    entrada.nombre = item.left(a);
    const QString rest = item.mid(a + 2);
    const qsizetype b = rest.indexOf(sep);
    entrada.tamano = b < 0 ? rest : rest.left(b);
    entrada.fecha = b < 0 ? QString() : rest.mid(b + 2);
    return true;
}

bool nombreFicheroValido(const QString &nombre)
{
    // Blank names, "." and "..", and names holding '/', '\', ':' or a control character are
    // refused, so an entry can only name a file directly in its folder.
    if (nombre.trimmed().isEmpty() || nombre == QLatin1String(".") || nombre == QLatin1String(".."))
        return false;
    for (const QChar c : nombre)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return false;
    return true;
}

QDateTime fechaDeTexto(const QString &texto)
{
    // A blank text throws error 13 here rather than being passed to FechaValida.
    if (texto.trimmed().isEmpty())
        throw BvError(13, QStringLiteral("CDate"), QStringLiteral("No coinciden los tipos"));
    return FechaValida(texto.trimmed());
}

QString textoDeFecha(const QDateTime &fecha)
{
    // Midnight is written as the date alone; any other time is written with it.
    if (fecha.time() == QTime(0, 0))
        return fecha.toString(QStringLiteral("dd/MM/yyyy"));
    return fecha.toString(QStringLiteral("dd/MM/yyyy H:mm:ss"));
}

QString rutaInstalacion(const QString &nombre)
{
    // Falls back to paths::installFolder when the start has not set RutaInstalacion yet; the name
    // is found without regard to case.
    QString folder = appState().RutaInstalacion;
    if (folder.isEmpty())
        folder = paths::installFolder();
    return paths::findNoCase(folder, nombre);
}

QString ficheroAlmacen() { return rutaInstalacion(QStringLiteral("fechasArchivo.txt")); }
QString ficheroFechaGestor() { return rutaInstalacion(QStringLiteral("fechasArchivo.ini")); }
QString carpetaStaging() { return rutaInstalacion(QStringLiteral("dovirizovir")); }
QString scriptReinicio() { return rutaInstalacion(QStringLiteral("ActuBrivane.sh")); }

namespace {

// The manager executable below `folder` (rovevuzu, or rovevuzu.exe); empty when missing.
QString managerIn(const QString &folder)
{
    // Tried in this order, so the bare name wins when both exist; only a regular file counts.
    for (const QString &name : {QStringLiteral("rovevuzu"), QStringLiteral("rovevuzu.exe")}) {
        const QFileInfo fi(paths::findNoCase(folder, name));
        if (fi.isFile())
            return fi.filePath();
    }
    return {};
}

} // namespace

QString gestorInstalado()
{
    return managerIn(rutaInstalacion(QString()));
}

QString gestorPreparado()
{
    return managerIn(carpetaStaging());
}

// The FechaAct value under [Gestor] in fechasArchivo.ini is used first. When that value is
// missing, unreadable or the zero date, the installed executable's modification time is used, and
// FechaCero when there is no executable.
QDateTime fechaGestorInstalado()
{
    QDateTime fecha;
    try {
        fecha = FechaValida(
            LeerIni(QStringLiteral("Gestor"), QStringLiteral("FechaAct"), ficheroFechaGestor()));
    } catch (const BvError &) {
        fecha = FechaCero();
    }
    if (fecha == FechaCero() || !fecha.isValid()) {
        const QString exe = gestorInstalado();
        fecha = exe.isEmpty() ? FechaCero() : QFileInfo(exe).lastModified();
    }
    return fecha;
}

namespace {

struct ProgramFiles
{
    const char *exe;
    const char *package;
    const char *version;
};

// Row n-1 holds program n's executable, download package and version file, each with %1 for the
// two-digit year; the rows are in the same order as kWords.
const ProgramFiles kPrograms[5] = {
    {"bvosi/osi%1.exe", "Osiw%1.exe", "bvosi/VerOsi%1.txt"},
    {"bvfac/factur%1.exe", "Facturw%1.exe", "bvfac/VerFac%1.txt"},
    {"bvnom/nomsql%1.exe", "Nominaw%1.exe", "bvnom/VerNom%1.txt"},
    {"bvren/renta%1.exe", "Rentaw%1.exe", "bvren/VerRen%1.txt"},
    {"bvcon/conta%1.exe", "Contaw%1.exe", "bvcon/VerCon%1.txt"},
};

// Codes outside 1 to 5 give an empty text. For example, program 2 with yy "24" and
// &ProgramFiles::package gives Facturw24.exe.
QString programFile(int programa, const QString &yy, const char *ProgramFiles::*field)
{
    if (programa < 1 || programa > 5)
        return {};
    return QString::fromLatin1(kPrograms[programa - 1].*field).arg(yy);
}

} // namespace

QString ejecutablePrograma(int programa, const QString &yy)
{
    const QString rel = programFile(programa, yy, &ProgramFiles::exe);
    if (rel.isEmpty())
        return {};
    // Built on this platform without the .exe ending.
    const QString path = rutaInstalacion(rel);
    if (!QFileInfo::exists(path)) {
        // Dropping the last four characters removes ".exe", so bvfac/factur24.exe becomes
        // bvfac/factur24; when neither exists, the .exe path is returned.
        const QString bare = rutaInstalacion(rel.left(rel.size() - 4));
        if (QFileInfo::exists(bare))
            return bare;
    }
    return path;
}

QString paquetePrograma(int programa, const QString &yy)
{
    return programFile(programa, yy, &ProgramFiles::package);
}

QString ficheroVersion(int programa, const QString &yy)
{
    const QString rel = programFile(programa, yy, &ProgramFiles::version);
    return rel.isEmpty() ? QString() : rutaInstalacion(rel);
}

QString ejecutableImpresos(const QString &yy)
{
    // Same rule as ejecutablePrograma: impre24sql.exe, or else impre24sql when only that one
    // exists.
    const QString path = rutaInstalacion(QStringLiteral("impre%1sql.exe").arg(yy));
    if (!QFileInfo::exists(path)) {
        const QString bare = rutaInstalacion(QStringLiteral("impre%1sql").arg(yy));
        if (QFileInfo::exists(bare))
            return bare;
    }
    return path;
}

void escribirScriptReinicio()
{
    const QString path = scriptReinicio();
    // An existing script is never rewritten, so edits to the text below reach only installations
    // that lack the file.
    if (QFileInfo::exists(path))
        return;
    // Started with the process id of the manager that asked for the restart: waits for that
    // manager alone to end (asking it to, after a while), then the self-updater puts the new
    // manager in place, unless another manager of this installation still runs, and starts it.
    const QString text = QStringLiteral(
        "#!/bin/sh\n"
        "cd \"$(dirname \"$0\")\" || exit 1\n"
        "pid=\"$1\"\n"
        "case \"$pid\" in ''|*[!0-9]*) pid= ;; esac\n"
        "if [ -n \"$pid\" ]; then\n"
        "  i=0\n"
        "  while kill -0 \"$pid\" 2>/dev/null; do\n"
        "    i=$((i + 1))\n"
        "    [ \"$i\" -eq 300 ] && kill -TERM \"$pid\" 2>/dev/null\n"
        "    [ \"$i\" -ge 600 ] && break\n"
        "    sleep 0.1\n"
        "  done\n"
        "fi\n"
        "for f in ./actubrivane ./ActuBrivane ./actubrivane.exe ./ActuBrivane.exe; do\n"
        "  [ -f \"$f\" ] && [ -x \"$f\" ] && exec \"$f\"\n"
        "done\n"
        "exit 1\n");
    // The script's loop polls every 0.1 s. After 300 rounds, about 30 s, it sends TERM; after 600,
    // about 60 s, it stops waiting and runs the updater anyway. A missing or non-numeric pid skips
    // the wait.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return;
    // The text is written as CP1252. Execute rights for owner, group and others are added to the
    // existing permissions only after a successful commit.
    out.write(cp1252::encode(text));
    if (out.commit())
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner
                                        | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

bool iniciarReinicio(qint64 pid)
{
    const QString script = scriptReinicio();
    // False when the script is missing or cannot be started; it runs detached in its own folder
    // with the pid as its only argument.
    return QFileInfo(script).isFile()
        && QProcess::startDetached(script, {QString::number(pid)}, QFileInfo(script).absolutePath());
}

bool extraerArchivo(const QString &archivo, const QString &destino, const QStringList &solo,
                    QString *error)
{
    // The destination is created first; its absolute path is the root that each accepted entry is
    // checked under.
    QDir().mkpath(destino);
    const QString root = QDir(destino).absolutePath();
    archiver::ExtractOptions o;
    o.layout = archiver::Layout::Tree;
    o.accept = [&](const QString &rel) {
        // With a `solo` list, only top-level entries whose name matches one of its names, ignoring
        // case, are taken, such as ROVEVUZU.EXE for DescomprimirGestor; an entry in a subfolder
        // never is.
        if (!solo.isEmpty()) {
            if (rel.contains(QLatin1Char('/')))
                return false;
            if (std::none_of(solo.begin(), solo.end(),
                             [&](const QString &n) { return n.compare(rel, Qt::CaseInsensitive) == 0; }))
                return false;
        }
        // A running program is left alone, as the archiver leaves a file in use.
        return !FicheroEnUso(root + QLatin1Char('/') + rel);
    };
    const archiver::Result r = archiver::extract(archivo, root, o, [](const archiver::Progress &) {
        // Events other than user input are handled during extraction, so windows repaint but take
        // no clicks; returning true lets the extraction go on.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    });
    // `error` is set only on failure, and only when given.
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}

} // namespace bv

using namespace bv;

// ---------------------------------------------------------------- update-date store

namespace {

QStringList storeLines(const QByteArray &bytes)
{
    // CRLF and LF line ends are both accepted; the empty piece after a final newline is dropped,
    // so a file ending in a newline gives no empty last line.
    QString text = cp1252::decode(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

bool NecesitaActualizar(const QString &fichero, const QDateTime &fecha)
{
    const QString path = ficheroAlmacen();
    // With no store yet, every file needs updating; a store that cannot be opened reports no
    // update.
    if (!QFileInfo::exists(path))
        return true;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = storeLines(f.readAll());
    f.close();
    bool result = true;
    // Lines come in pairs: a name, then its date. The whole store is walked, so a bad date in any
    // pair returns false, even for another file. A matching name whose stored date is at or after
    // `fecha` makes the answer false.
    for (qsizetype i = 0; i < lines.size(); i += 2) {
        if (i + 1 >= lines.size()) {
            // A name without its date: the store is damaged; start again without it.
            QFile::remove(path);
            return false;
        }
        QDateTime stored;
        try {
            stored = fechaDeTexto(lines.at(i + 1));
        } catch (const BvError &) {
            return false;
        }
        if (lines.at(i).compare(fichero, Qt::CaseInsensitive) == 0 && stored >= fecha)
            result = false;
    }
    return result;
}

void GrabarFechaFichero(const QString &fichero, const QDateTime &fecha)
{
    const QString path = ficheroAlmacen();
    QString out;
    if (QFileInfo::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw BvError(70, QStringLiteral("GrabarFechaFichero"),
                          QStringLiteral("Permiso denegado: ") + path);
        const QStringList lines = storeLines(f.readAll());
        f.close();
        for (qsizetype i = 0; i < lines.size(); i += 2) {
            // An odd number of lines throws rather than dropping data; a bad date throws from
            // fechaDeTexto before anything is written.
            if (i + 1 >= lines.size())
                throw BvError(62, QStringLiteral("GrabarFechaFichero"),
                              QStringLiteral("La entrada ha sobrepasado el final del archivo"));
            // The pairs for this file are dropped and written once at the end, so after the call
            // this file has exactly one pair, the last; every other date is rewritten through
            // fechaDeTexto and textoDeFecha.
            if (lines.at(i).compare(fichero, Qt::CaseInsensitive) == 0)
                continue;
            out += lines.at(i) + QStringLiteral("\r\n") + textoDeFecha(fechaDeTexto(lines.at(i + 1)))
                + QStringLiteral("\r\n");
        }
    }
    out += fichero + QStringLiteral("\r\n") + textoDeFecha(fecha) + QStringLiteral("\r\n");
    QSaveFile save(path);
    // The store is written whole through QSaveFile, so a failure leaves the old store as it was.
    if (!save.open(QIODevice::WriteOnly) || save.write(cp1252::encode(out)) < 0 || !save.commit())
        throw BvError(70, QStringLiteral("GrabarFechaFichero"),
                      QStringLiteral("Permiso denegado: ") + path);
}

bool DescomprimirActualizacion(const QString &paquete)
{
    // Extracts every entry of the package into the installation folder itself; files in use are
    // skipped by extraerArchivo's accept rule.
    return extraerArchivo(rutaInstalacion(paquete), rutaInstalacion(QString()));
}

bool DescomprimirGestor(const QString &paquete)
{
    const QString staging = carpetaStaging();
    QDir().mkpath(staging);
    // Only the manager executable is taken out, into the staging folder where gestorPreparado
    // looks for it.
    return extraerArchivo(rutaInstalacion(paquete), staging,
                          {QStringLiteral("rovevuzu.exe"), QStringLiteral("rovevuzu")});
}

bool FicheroEnUso(const QString &ruta)
{
    if (!QFileInfo::exists(ruta))
        return false;
    const QByteArray name = QFile::encodeName(ruta);
    // Opening for writing with O_APPEND changes nothing, and the descriptor is closed at once. A
    // refused open means "in use" only for ETXTBSY, EACCES or EPERM; any other error reads as not
    // in use.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    // A running executable cannot be opened for writing (text file busy).
    return errno == ETXTBSY || errno == EACCES || errno == EPERM;
}

QString LeerVersion(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Only the first line is read, decoded as CP1252 and stripped of its line end; an unreadable
    // file gives an empty text.
    QString line = cp1252::decode(f.readLine());
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

// ---------------------------------------------------------------- background check

namespace {

void waitWhileBusy(Inet &inet)
{
    // Wakes at least every 50 ms to check Cerrando, so closing the manager ends the wait even
    // while a request is still running.
    while (inet.stillExecuting()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        if (appState().Cerrando)
            return;
    }
}

// Indexed by program code minus one, like kPrograms; each word ends in ", " so the tooltip list
// can grow by plain appending.
const char *const kWords[5] = {"Estimación, ", "Facturación, ", "Nómina, ", "Renta, ",
                               "Contabilidad, "};

} // namespace

QString ComprobarActualizaciones(BvLabel7 *LblAvi)
{
    // A QPointer, so the tooltip is set only while the label still exists, because events run
    // during the check.
    QPointer<QWidget> label(LblAvi);
    QString tip;
    auto setTip = [&](const QString &t) {
        tip = t;
        if (label)
            label->setToolTip(t);
    };
    setTip(QString());
    QString result;
    AppState &s = appState();
    Inet &inet = inetActu();
    try {
        const CuentaActualizacion cuenta = cuentaActualizacion();
        // The manager package.
        QString reply;
        try {
            reply = inet.openUrl(s.UrlActualizacion + QStringLiteral("FechaAct.aspx?fichero=Gestor.exe"));
        } catch (const BvError &e) {
            // A busy control leaves the reply empty and the manager check is skipped; any other
            // error ends the whole check.
            if (e.numero() != Inet::ErrOcupado)
                throw;
        }
        if (!reply.trimmed().isEmpty()) {
            // The manager is pending when the server's date is later than fechaGestorInstalado.
            if (fechaDeTexto(reply) > fechaGestorInstalado()) {
                result += QStringLiteral("|Gestor de aplicaciones");
                setTip(QStringLiteral("Gestor, "));
            }
        }
        // The year goes as its last two digits, so a year ending in 24 gives "24".
        const QString yy = QString::number(Clock::today().year()).right(2);
        for (int code = 1; code <= 5; ++code) {
            // Closing the manager ends the check with what was found, without the tooltip summary.
            if (s.Cerrando)
                return result;
            if (!ProgramaInstalado(quint8(code)))
                continue;
            bool found = false;
            const QString user = codificarCuenta(cuenta.usuario);
            const QString pass = codificarCuenta(cuenta.clave);
            QString list;
            try {
                list = inet.openUrl(urlListaFicheros(s.UrlActualizacion, user, pass, code, yy));
            } catch (const BvError &e) {
                if (e.numero() != Inet::ErrOcupado)
                    throw;
                continue;  // the control is busy: no reply for this program
            }
            // An empty reply stops asking about the remaining programs; a reply of at most two
            // characters, such as a bare "**", means nothing for this program.
            if (list.isEmpty())
                break;
            if (list.size() <= 2)
                continue;
            ListaFicheros walk(list);
            EntradaLista entry;
            for (;;) {
                // Runs events while the shared control is still executing, before each entry is
                // read.
                waitWhileBusy(inet);
                if (!walk.next(entry))
                    break;
                // A missing or bad date throws from fechaDeTexto, which ends the whole check at
                // the outer catch.
                if (NecesitaActualizar(entry.nombre, fechaDeTexto(entry.fecha))) {
                    result += QLatin1Char('|') + entry.nombre;
                    found = true;
                }
            }
            if (found)
                setTip(tip + QString::fromUtf8(kWords[code - 1]));
        }
        // The tip's trailing ", " is cut, so "Gestor, Nómina, " becomes "De los programas: Gestor,
        // Nómina".
        if (!result.isEmpty())
            setTip(QStringLiteral("De los programas: ") + tip.left(tip.size() - 2));
    } catch (const BvError &) {
        // Ends the check with what was found.
    }
    // Each pending item is preceded by '|', as in "|Gestor de aplicaciones|<name>"; the text is
    // empty when nothing is pending.
    return result;
}
