#include "clscorreo.h"

#include "appstate.h"
#include "clock.h"
#include "safefiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString kOrigen = QStringLiteral("ClsCorreo");

// CLng of a port text: rounds a number, refuses anything else.
int puertoNumerico(const QString &texto)
{
    bool ok = false;
    QString t = texto.trimmed();
    double v = t.toDouble(&ok);
    if (!ok) {
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        v = t.toDouble(&ok);
    }
    if (!ok)
        throw BvError(13, kOrigen, QStringLiteral("No coinciden los tipos"));
    if (v < -2147483648.0 || v > 2147483647.0)
        throw BvError(6, kOrigen, QStringLiteral("Desbordamiento"));
    return qRound(v);
}

} // namespace

ClsCorreo::ClsCorreo()
    : Puerto(QStringLiteral("25")), UsarAutentificacion(true), UsarSSL(false), AcuseRecibo(false)
{
    crearMensaje();
}

ClsCorreo::~ClsCorreo() = default;

void ClsCorreo::crearMensaje()
{
    if (!m_mensaje)
        m_mensaje = std::make_unique<bv::mail::Message>();
}

QString ClsCorreo::rutaLog()
{
    return QDir(appState().RutaLogCorreo).filePath(QStringLiteral("LogMail.txt"));
}

bool ClsCorreo::EnviarMail()
{
    UltimoError.clear();
    UltimoNumero = 0;
    crearMensaje();
    bv::mail::Account cuenta;
    cuenta.server = ServidorSMTP;
    cuenta.port = puertoNumerico(Puerto);
    cuenta.authenticate = UsarAutentificacion;
    cuenta.connectTimeout = TiempoEspera > 0 ? TiempoEspera : 60;
    if (UsarAutentificacion) {
        cuenta.user = Usuario;
        cuenta.password = Password;
        cuenta.ssl = UsarSSL;
    }

    bv::mail::Message &m = *m_mensaje;
    m.bcc = QStringList{Para};
    m.from = De;
    m.subject = Asunto;
    m.html = Mensaje;
    m.attachments.clear();
    if (!Adjuntos.isEmpty()) {
        const QStringList items = Adjuntos.split(QLatin1Char(';'));
        // The item counter is a byte: the 256th item overflows it.
        for (int i = 0; i < items.size(); ++i) {
            if (i > 255)
                throw BvError(6, kOrigen, QStringLiteral("Desbordamiento"));
            if (items[i].isEmpty())
                throw BvError(bv::mail::ErrFichero, kOrigen,
                              QStringLiteral("La lista de adjuntos tiene un nombre de fichero vacío."));
            m.attachments << items[i];
        }
        if (items.size() > 255)
            throw BvError(6, kOrigen, QStringLiteral("Desbordamiento"));
    }
    m.readReceipt = AcuseRecibo;
    m.ownAttachments = AdjuntosPropios;

    // Every file is opened here, once, and sent from that open file.
    std::unique_ptr<bv::mail::OpenFiles> ficheros;
    try {
        ficheros = std::make_unique<bv::mail::OpenFiles>(m);
    } catch (const BvError &fallo) {
        const BvError e(fallo.numero(), kOrigen, fallo.descripcion());
        UltimoError = e.descripcion();
        UltimoNumero = e.numero();
        registrarFallo(e);
        m_mensaje.reset();
        throw e;
    }

    bool resultado = true;
    try {
        if (cuenta.port < 1 || cuenta.port > 65535)
            throw BvError(bv::mail::ErrConexion, kOrigen,
                          QStringLiteral("El transporte no pudo conectarse al servidor. Puerto %1 no válido.")
                              .arg(cuenta.port));
        bv::mail::send(cuenta, m, *ficheros, Cancelar);
    } catch (const BvError &e) {
        resultado = false;
        UltimoError = e.descripcion();
        UltimoNumero = e.numero();
        if (e.numero() != bv::mail::ErrCancelado)
            registrarFallo(e);
    }
    m_mensaje.reset();
    return resultado;
}

namespace {

// One entry of the failure log: the time, the company line the caller gives (or none), the
// error, and its detail where it has one, each of its lines on a line of the entry (blank
// lines dropped, so that the entry ends at its own blank line).
QString entradaLog(const QString &empresa, long numero, const QString &descripcion, const QString &detalle)
{
    const QString crlf = QStringLiteral("\r\n");
    QString entrada = bv::Clock::now().toString(QStringLiteral("dd/MM/yyyy H:mm:ss")) + crlf;
    if (!empresa.isEmpty())
        entrada += empresa + crlf;
    entrada += QStringLiteral("Error número: ") + QString::number(numero) + crlf;
    entrada += QStringLiteral("Descripción error: ") + descripcion + crlf;
    QStringList lineas;
    for (const QString &l : detalle.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        if (!l.trimmed().isEmpty())
            lineas << l;
    if (!lineas.isEmpty())
        entrada += QStringLiteral("Detalle: ") + lineas.join(crlf) + crlf;
    return entrada + crlf;
}

// One write of the whole entry, to this user's own log standing under its name, opened
// without blocking; a log that cannot be written (or something else in its place) loses it.
void anotar(const QString &entrada)
{
    QFile f;
    if (bv::safefiles::openLogForAppending(ClsCorreo::rutaLog(), f) == bv::safefiles::ReadState::Ok)
        f.write(entrada.toUtf8());
}

} // namespace

void ClsCorreo::registrarFallo(const BvError &e)
{
    const QString empresa = Apli == QLatin1String("F") ? QString::number(CodEmpresa) + QStringLiteral(" - ") + NomEmpresa
                                                       : QString();
    QString descripcion = e.descripcion();
    // Whatever the server or the library echoed, the password stays out of the log.
    if (Password.size() >= 3) {
        descripcion.replace(Password, QStringLiteral("********"));
        UltimoError.replace(Password, QStringLiteral("********"));
    }
    anotar(entradaLog(empresa, e.numero(), descripcion, QString()));
}

void ClsCorreo::PasarAlPrograma(const bv::mail::ClientMessage &m)
{
    try {
        bv::mail::handOff(m);
    } catch (const BvError &e) {
        anotar(entradaLog(QString(), e.numero(), e.descripcion(), e.ayuda()));
        throw;
    }
}

void ClsCorreo::ImgEmbebida(const QString &NomImg, const QString &RutaImg)
{
    crearMensaje();
    QFile f;
    if (bv::safefiles::openForReading(RutaImg, f) != bv::safefiles::ReadState::Ok)
        throw BvError(bv::mail::ErrFichero, kOrigen,
                      QStringLiteral("El sistema no puede encontrar el archivo especificado."));
    m_mensaje->related.append({NomImg, RutaImg});
}
