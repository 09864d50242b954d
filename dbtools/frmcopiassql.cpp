#include "frmcopiassql.h"

#include "basedatos.h"
#include "carpetacopias.h"
#include "clsbackuprestore.h"
#include "clock.h"
#include "controles.h"
#include "dialogs.h"
#include "ejecucion.h"
#include "formularios.h"
#include "frmresumen.h"
#include "herramienta.h"
#include "marcoherramienta.h"
#include "mensajes.h"
#include "paths.h"
#include "safefiles.h"
#include "sumacontrol.h"
#include "workfolderlock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>
#include <optional>

namespace bv::sqltools {

namespace {

FrmCopiasSQL::Copiador g_copiador;
// A backup that is not, on its way to the backup folder, the one written in the work folder (or
// whose record there cannot be read): that database has no copy tonight.
constexpr long kCopiaAlterada = 9996;
// Failures that end a run and say what happened in their own words: the message box shows
// their description alone. (75 is only for a file that another program holds.)
constexpr long kCopiaInterrumpida = 9995;
constexpr long kTrabajoIlegible = 9994;
constexpr long kTrabajoSinVaciar = 9993;
// A backup not placed for an old record beside it that could not be removed, and one placed
// without its record: that database has no whole copy tonight.
constexpr long kNoColocada = 9992;
constexpr long kSinSuma = 9991;
// A weekday folder, or the computer folder above the work folder, that is not this user's own
// real folder: nothing is written there.
constexpr long kCarpetaAjena = 9990;
std::function<bool(const QString &)> g_antesDeReemplazar;

// The tools' database backup class, connected with the Windows login.
QString copiaReal(const QString &servidor, const QString &base, const QString &fichero,
                  const std::function<void(int)> &progreso)
{
    clsBackupRestoreHerramienta clase;
    clase.PercentComplete = progreso;
    QString texto = clase.Connect(servidor, QString(), QString(), true);
    if (texto.isEmpty())
        texto = clase.BackupDatabaseToFile(base, fichero);
    clase.Disconnect();
    return texto;
}

QLabel *texto(QWidget *parent, const QString &t, const QRect &r)
{
    auto *l = new QLabel(t, parent);
    l->setGeometry(r);
    l->setWordWrap(true);
    return l;
}

// Whether the system's error says that another program holds the file.
bool enUsoPorOtro(int err)
{
    return err == EBUSY || err == ETXTBSY;
}

// A folder for backups, open to its owner only: what it holds has the users table.
bool crearCarpetaPropia(const QString &carpeta)
{
    return QDir().mkdir(carpeta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

const QStringList kSistema = {QStringLiteral("master"), QStringLiteral("model"), QStringLiteral("msdb"),
                              QStringLiteral("tempdb"), QStringLiteral("distribution")};

} // namespace

void copiarReemplazando(const QString &origen, const QString &destino)
{
    const QString origenDesc = QStringLiteral("Copias");
    const QString carpeta = QDir::toNativeSeparators(QFileInfo(destino).absolutePath());
    const QString nombre = QFileInfo(destino).fileName();
    // A backup travels with its checksum: what arrives is compared with what was written in
    // the work folder, and the copy in the backup folder gets its own record.
    const bool conSuma = destino.endsWith(QLatin1String(".bak"), Qt::CaseInsensitive);
    std::optional<db::Checksum> grabada;
    if (conSuma) {
        try {
            grabada = db::readChecksum(origen);
        } catch (const BvError &e) {
            throw BvError(kCopiaAlterada, origenDesc, e.descripcion());
        }
    }
    db::Checksum suma;
    QFile in;
    auto noSeLee = [&](const QString &motivo, int err) {
        if (enUsoPorOtro(err))
            return BvError(75, origenDesc,
                           QStringLiteral("El fichero %1 de la carpeta de trabajo está abierto por otro programa.")
                               .arg(QDir::toNativeSeparators(origen)));
        return BvError(kTrabajoIlegible, origenDesc,
                       QStringLiteral("No se han terminado las copias: no se puede leer el fichero %1 de la carpeta de "
                                      "trabajo%2. La copia anterior se conserva.")
                           .arg(QDir::toNativeSeparators(origen), motivo));
    };
    switch (safefiles::openForReading(origen, in)) {
    case safefiles::ReadState::Ok:
        break;
    case safefiles::ReadState::NotRegular:
        throw BvError(kTrabajoIlegible, origenDesc,
                      QStringLiteral("No se han terminado las copias: no se puede leer en la carpeta de trabajo %1. "
                                     "La copia anterior se conserva.")
                          .arg(safefiles::notRegularText(origen)));
    default: {
        const int err = errno;
        throw noSeLee(QStringLiteral(" [%1]").arg(qt_error_string(err)), err);
    }
    }
    // Written beside the old copy under a name of its own, never through a link put there, and
    // renamed over it when whole and checked.
    safefiles::TempFile out(QFileInfo(destino).absolutePath(), nombre, db::backupTempKind());
    // The reason a write failed: a full disk is said as such (only where the system says so: a
    // share may know no free-space figure), other failures as the system gives them.
    auto fallo = [&](int err, const QString &detalle = {}) {
        out.discard();
        if (err == ENOSPC || err == EDQUOT)
            return BvError(61, origenDesc,
                           QStringLiteral("El disco de la carpeta %1 está lleno: no cabe la copia %2.")
                               .arg(carpeta, nombre));
        return BvError(70, origenDesc,
                       QStringLiteral("No se puede escribir la copia %1 en la carpeta %2 [%3].")
                           .arg(nombre, carpeta, detalle.isEmpty() ? qt_error_string(err) : detalle));
    };
    if (!out.isOpen())
        throw fallo(out.error());
    QByteArray buf(4 << 20, Qt::Uninitialized);
    qint64 leidos;
    while ((leidos = in.read(buf.data(), buf.size())) > 0) {
        if (!out.write(buf.constData(), leidos))
            throw fallo(out.error());
        if (conSuma) {
            suma.crc = db::crc32Update(suma.crc, buf.constData(), leidos);
            suma.size += leidos;
        }
    }
    if (in.error() != QFile::NoError)
        throw noSeLee(QStringLiteral(" [%1]").arg(in.errorString()), 0);
    if (!out.sync())
        throw fallo(out.error());
    if (grabada && !(suma == *grabada))
        throw BvError(kCopiaAlterada, origenDesc, db::checksumMismatch(QDir::toNativeSeparators(origen), *grabada, suma));
    safefiles::TempFile registro;
    if (conSuma) {
        int err = 0;
        try {
            registro = db::prepareChecksum(destino, suma, &err);
        } catch (const BvError &e) {
            throw fallo(err, e.descripcion());
        }
    }
    if (g_antesDeReemplazar && !g_antesDeReemplazar(destino))
        throw BvError(kCopiaInterrumpida, origenDesc,
                      QStringLiteral("No se han terminado las copias: la copia %1 se ha interrumpido antes de terminar. "
                                     "La copia anterior se conserva.")
                          .arg(QDir::toNativeSeparators(destino)));
    if (!conSuma) {
        if (!out.place(destino))
            throw fallo(out.error());
        return;
    }
    QString motivo;
    int err = 0;
    switch (db::placeBackup(out, destino, registro, &motivo, &err)) {
    case db::Placed::Whole:
        return;
    case db::Placed::NotPlaced:
        if (motivo.isEmpty())
            throw fallo(err);
        throw BvError(kNoColocada, origenDesc, QDir::toNativeSeparators(motivo));
    case db::Placed::WithoutRecord:
        throw BvError(kSinSuma, origenDesc, QDir::toNativeSeparators(motivo));
    }
}

void FrmCopiasSQL::setCopiador(Copiador copiador)
{
    g_copiador = std::move(copiador);
}

void FrmCopiasSQL::setAntesDeReemplazar(std::function<bool(const QString &)> hook)
{
    g_antesDeReemplazar = std::move(hook);
}

FrmCopiasSQL::FrmCopiasSQL(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmCopiasSQL"));
    setWindowTitle(QStringLiteral("Copias Seguridad Bases de Datos SQL"));
    setFixedSize(540, 330);

    menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("menu"));
    menu->setGeometry(0, 0, width(), 24);
    mnuConfi = menu->addAction(QStringLiteral("Configuración"));
    mnuConfi->setObjectName(QStringLiteral("mnuConfi"));
    mnuAyuda = menu->addAction(QStringLiteral("Ayuda"));
    mnuAyuda->setObjectName(QStringLiteral("mnuAyuda"));
    connect(mnuConfi, &QAction::triggered, this, &FrmCopiasSQL::menuConfiguracion);
    connect(mnuAyuda, &QAction::triggered, this, &FrmCopiasSQL::menuAyuda);

    auto *cabecera = new QLabel(QStringLiteral("Hacer Copias de Seguridad"), this);
    cabecera->setGeometry(0, 24, width(), 44);
    cabecera->setAutoFillBackground(true);
    cabecera->setStyleSheet(QStringLiteral("QLabel { background: white; padding-left: 14px; "
                                           "font-weight: bold; font-size: 13pt; border-bottom: 1px solid #a0a0a0; }"));

    const QRect lugar(0, 70, width(), height() - 70);
    auto panel = [&](const char *nombre) {
        auto *p = new QWidget(this);
        p->setObjectName(QString::fromLatin1(nombre));
        p->setGeometry(lugar);
        return p;
    };

    PicAviso = panel("PicAviso");
    texto(PicAviso, QStringLiteral("Si desea modificar  los datos de  configuración pulse el boton de cancelar. "),
          QRect(20, 16, width() - 40, 22));
    texto(PicAviso, QStringLiteral("En caso contrario se iniciará la copia automáticamente."),
          QRect(20, 40, width() - 40, 22));
    lblTCopias = texto(PicAviso, QString(), QRect(20, 90, width() - 40, 26));
    lblTCopias->setObjectName(QStringLiteral("lblTCopias"));
    lblTCopias->setStyleSheet(QStringLiteral("QLabel { color: #c00000; font-weight: bold; font-size: 11pt; }"));
    lblTCopias->setAlignment(Qt::AlignCenter);
    cmdCancelar = new VeZaviv2(QStringLiteral("Cancelar"), PicAviso);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cmdCancelar->setGeometry(width() - 140, lugar.height() - 50, 120, 32);

    PicConf = panel("PicConf");
    texto(PicConf, QStringLiteral("Si desea modificar  los datos de  configuración pulse en el menú \"Configuración\"."),
          QRect(20, 16, width() - 40, 22));
    texto(PicConf, QStringLiteral("Si  desea  iniciar  la  copia manualmente  pulse  en  el  botón de \"Inicio Copia\"."),
          QRect(20, 40, width() - 40, 22));
    cmdInicioCopia = new VeZaviv2(QStringLiteral("Inicio Copia"), PicConf);
    cmdInicioCopia->setObjectName(QStringLiteral("cmdInicioCopia"));
    cmdInicioCopia->setGeometry(width() - 272, lugar.height() - 50, 120, 32);
    Cmdsalir = new VeZaviv2(QStringLiteral("&Salir"), PicConf);
    Cmdsalir->setObjectName(QStringLiteral("Cmdsalir"));
    Cmdsalir->setGeometry(width() - 140, lugar.height() - 50, 120, 32);

    picCopias = panel("picCopias");
    auto *titulo = texto(picCopias, QStringLiteral("-. REALIZANDO COPIAS SQL .-"), QRect(20, 10, width() - 40, 24));
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; color: #1f4e8c; }"));
    Lblemp = texto(picCopias, QString(), QRect(20, 48, width() - 40, 22));
    Lblemp->setObjectName(QStringLiteral("Lblemp"));
    Pb = new QProgressBar(picCopias);
    Pb->setObjectName(QStringLiteral("Pb"));
    Pb->setGeometry(20, 74, width() - 40, 22);
    Pb->setRange(0, 100);
    Lblcuantas = texto(picCopias, QString(), QRect(20, 124, width() - 40, 22));
    Lblcuantas->setObjectName(QStringLiteral("Lblcuantas"));
    Pb1 = new QProgressBar(picCopias);
    Pb1->setObjectName(QStringLiteral("Pb1"));
    Pb1->setGeometry(20, 150, width() - 40, 22);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, &FrmCopiasSQL::Timer_Tick);
    connect(cmdCancelar, &QAbstractButton::clicked, this, &FrmCopiasSQL::cmdCancelar_Click);
    connect(cmdInicioCopia, &QAbstractButton::clicked, this, &FrmCopiasSQL::cmdInicioCopia_Click);
    connect(Cmdsalir, &QAbstractButton::clicked, this, &FrmCopiasSQL::SalirPrograma);

    bv::registerForm(this);

    // Load
    Timer->stop();
    m_segundos = 10;
    MostrarCuentaAtras();
    if (SqlToolState().CopiasAuto == QLatin1String("S")) {
        Timer->start();
        mostrarPanel(PicAviso);
    } else {
        mostrarPanel(PicConf);
    }
}

FrmCopiasSQL::~FrmCopiasSQL() = default;

void FrmCopiasSQL::mostrarPanel(QWidget *panel)
{
    for (QWidget *p : {PicAviso, PicConf, picCopias})
        p->setVisible(p == panel);
}

void FrmCopiasSQL::MostrarCuentaAtras()
{
    lblTCopias->setText(QStringLiteral("La copia se iniciará automáticamente en: %1 Seg.").arg(m_segundos));
}

void FrmCopiasSQL::Timer_Tick()
{
    m_segundos = qMax(0, m_segundos - 1);
    MostrarCuentaAtras();
    if (m_segundos > 0)
        return;
    Timer->stop();
    mnuConfi->setEnabled(false);
    mostrarPanel(picCopias);
    const bool ok = RealizarCopias();
    setCodigoSalida(ok && copiaCompleta() ? SalidaCorrecta : SalidaConFallos);
    if (desatendido())
        AnotarMensajesDesatendidos(m_carpetaResumen, m_inicio);
    MostrarResumen(m_carpetaResumen, true);
    SalirPrograma();
}

void FrmCopiasSQL::cmdCancelar_Click()
{
    Timer->stop();
    mostrarPanel(PicConf);
}

void FrmCopiasSQL::cmdInicioCopia_Click()
{
    mnuConfi->setEnabled(false);
    mostrarPanel(picCopias);
    const bool ok = RealizarCopias();
    setCodigoSalida(ok && copiaCompleta() ? SalidaCorrecta : SalidaConFallos);
    mnuConfi->setEnabled(true);
    mostrarPanel(PicConf);
    if (SqlToolState().Resumen == QLatin1String("S") && ok)
        MostrarResumen(m_carpetaResumen);
}

void FrmCopiasSQL::SalirPrograma()
{
    if (Frmini1 *marco = Frmini1::actual())
        marco->SalirPrograma();
    else
        close();
}

void FrmCopiasSQL::menuConfiguracion()
{
    // The settings are being changed: no run may start under the form with the old ones.
    if (Timer->isActive())
        cmdCancelar_Click();
    if (MostrarConfiguracion())
        CargarConfiguracionCopias();
}

void FrmCopiasSQL::menuAyuda()
{
    const QString pdf = paths::findNoCase(paths::installFolder(), QStringLiteral("AyudaCopiasSql.pdf"));
    if (QFileInfo(pdf).isFile())
        AbrirDocumento(pdf, 3);
}

QString FrmCopiasSQL::rutaResumen() const
{
    return ResumenCopias(m_destino, m_inicio).ruta();
}

void FrmCopiasSQL::MostrarResumen(const QString &carpeta, bool aparte)
{
    if (carpeta.isEmpty())
        return;
    const QString ruta = ResumenCopias(carpeta, m_inicio.isValid() ? m_inicio : Clock::now()).ruta();
    if (!QFileInfo(ruta).isFile())
        return;
    // Nobody would see a window: the output the scheduler keeps says where the summary is.
    if (desatendido() && QGuiApplication::platformName() == QLatin1String("offscreen")) {
        AnunciarResumen(ruta);
        return;
    }
    VerResumen(ruta, aparte, this);
}

QStringList FrmCopiasSQL::ListarBasesUsuario(const QString &servidor)
{
    ConnectionString cs;
    cs.server = servidor;
    cs.integrated = true;
    cs.catalog = QStringLiteral("master");
    const db::Result r = db::engine().connect(cs)->run(
        QStringLiteral("SELECT name FROM master.dbo.sysdatabases ORDER BY name"));
    QStringList bases;
    for (const QVariantList &fila : r.rows) {
        const QString nombre = fila.value(0).toString();
        if (!kSistema.contains(nombre, Qt::CaseInsensitive))
            bases << nombre;
    }
    return bases;
}

bool FrmCopiasSQL::CopiarBaseDatos(const QString &base, const QString &fichero, QString &textoError)
{
    Pb->setValue(0);
    Pb->show();
    textoError.clear();
    const Copiador &copiar = g_copiador ? g_copiador : Copiador(copiaReal);
    textoError = copiar(SqlToolState().NomServidor, base, fichero, [this](int p) {
        Pb->setValue(p);
        QApplication::processEvents();
    });
    Pb->setValue(0);
    Pb->hide();
    return true;
}

// The run's log written anew in `r`'s folder: why it is not where it is looked for first
// (`porque`, when it is not), the entries so far, the totals, and the `final` line.
void FrmCopiasSQL::escribirResumen(ResumenCopias &r, const QString &porque, const QString &final)
{
    r.CrearResumen();
    if (!porque.isEmpty())
        r.AnadirResumen(porque);
    for (const QString &e : std::as_const(m_entradas))
        r.AnadirResumen(e);
    if (m_total >= 0)
        r.CerrarResumen(m_creados, m_total - m_creados);
    if (!final.isEmpty())
        r.AnadirResumen(final);
}

// The run's own log in place of whatever an earlier run of the day left there, when an error
// ended it: the entries so far, the totals, and why it ended. Written in the first folder of
// `carpetas` that takes it; where something not ours stands in its way in one, the next says so.
void FrmCopiasSQL::anotarFallo(const QString &mensaje, const QStringList &carpetas)
{
    QString linea = mensaje;
    linea.replace(QLatin1String("\r\n"), QLatin1String(" "));
    linea.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString porque;
    for (const QString &carpeta : carpetas) {
        if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir())
            continue;
        ResumenCopias r(carpeta, m_inicio);
        try {
            escribirResumen(r, porque,
                            QStringLiteral("****** COPIA NO TERMINADA: ") + linea.simplified() + QStringLiteral(" *****"));
            m_carpetaResumen = carpeta;
            return;
        } catch (const BvError &) {
            const QString impedido = resumenImpedido(r.ruta());
            if (!impedido.isEmpty()) {
                if (porque.isEmpty())
                    porque = impedido;
            } else {
                QFile::remove(r.ruta());  // ours, cut short: it says nothing true; try the next folder
            }
        }
    }
}

// The run's log from the work folder to the backup folder. Where something not ours stands at
// its name there (another user's file, a folder...), it is written in the fixed folder, saying
// why first: the log is no copy, and the run's result stays that of its copies. A disk that
// will not take it fails the run as any other write.
void FrmCopiasSQL::colocarResumen(const QString &dest)
{
    const QString destino = m_resumen.rutaEn(dest);
    try {
        copiarReemplazando(m_resumen.ruta(), destino);
        m_carpetaResumen = dest;
        return;
    } catch (const BvError &) {
        const QString impedido = resumenImpedido(destino);
        if (impedido.isEmpty() || esCarpetaFija(dest))
            throw;
        ResumenCopias r(paths::fixedFolder(), m_inicio);
        escribirResumen(r, impedido, QString());
        m_carpetaResumen = r.carpeta();
    }
}

bool FrmCopiasSQL::copiaCompleta() const
{
    return m_total > 0 && m_creados == m_total;
}

bool FrmCopiasSQL::RealizarCopias()
{
    const TrabajoEnCurso enCurso;
    SqlToolValues &s = SqlToolState();
    const QDateTime inicio = Clock::now();
    const QString origen = QStringLiteral("Copias");
    m_destino.clear();
    m_carpetaResumen.clear();
    m_inicio = inicio;
    m_entradas.clear();
    m_creados = 0;
    m_total = -1;  // not listed yet
    const QString rutaCopias = s.RutaCopias.trimmed().isEmpty() ? QString() : paths::local(s.RutaCopias);
    try {
        // 1. destination, with its weekday folder
        QString dest = rutaCopias;
        if (dest.isEmpty() || !QFileInfo(dest).isDir())
            throw BvError(76, origen, s.RutaCopias.trimmed());  // the folder follows the message
        if (s.CopDir == QLatin1String("S")) {
            dest += QLatin1Char('/') + NombreDiaSemana(inicio.date());
            const safefiles::OwnFolder dia = safefiles::takeOwnFolder(dest);
            if (dia.refused())
                throw BvError(kCarpetaAjena, origen,
                              carpetaDiaNoUsable(dest, dia.text()) + QStringLiteral(" No se ha hecho ninguna copia."));
            if (!dia.ok())
                throw BvError(70, origen,
                              QStringLiteral("No se puede crear la carpeta del día %1.").arg(QDir::toNativeSeparators(dest)));
        }
        m_destino = dest;
        m_resumen = ResumenCopias(QString(), inicio);
        // 2. write test, with a file of its own (nothing put in the folder is written through);
        // what a killed run left in the folder goes
        db::sweepBackups(dest);
        if (const int err = safefiles::tryWriting(dest))
            throw BvError(70, origen,
                          QStringLiteral("No se puede escribir en la carpeta de copias %1 [%2].")
                              .arg(QDir::toNativeSeparators(dest), qt_error_string(err)));
        // 3. the work folder, held for the whole run
        QString trabajo = s.CarpetaTrabajo;
        if (trabajo.isEmpty()) {
            const QString raiz = RaizCarpetaTrabajo(s.NomServidor);
            trabajo = (raiz.startsWith(QLatin1String("\\\\"))
                           ? QStringLiteral("//") + QString(raiz.mid(2)).replace(QLatin1Char('\\'), QLatin1Char('/'))
                           : paths::local(raiz))
                      + QLatin1Char('/') + s.NomEquipo + QStringLiteral("/CopSQL");
        }
        if (const QString ajena = carpetaEquipoNoUsable(trabajo, false); !ajena.isEmpty())
            throw BvError(kCarpetaAjena, origen, ajena);
        const bv::WorkFolderLock bloqueo(trabajo);
        if (!bloqueo.taken())
            throw BvError(9997, origen, mensajeCarpetaNoDisponible(bloqueo));
        bool enUso = false;
        if (const QString motivo = vaciarCarpetaTrabajo(trabajo, &enUso); !motivo.isEmpty())
            throw BvError(enUso ? 75 : kTrabajoSinVaciar, origen, motivo);
        if (!crearCarpetaPropia(trabajo))
            throw BvError(76, origen,
                          QStringLiteral("No se puede crear la carpeta de trabajo %1.").arg(QDir::toNativeSeparators(trabajo)));
        s.CarpetaTrabajo = trabajo;
        // 4. the log, named once for the whole run
        m_resumen = ResumenCopias(trabajo, inicio);
        m_resumen.CrearResumen();
        // 5.-6. the user databases (always with the Windows login)
        QStringList bases;
        db::engine().connect([&] {
            ConnectionString cs;
            cs.server = s.NomServidor;
            cs.integrated = true;
            return cs;
        }());
        try {
            bases = ListarBasesUsuario(s.NomServidor);
        } catch (const BvError &e) {
            const QString texto = QStringLiteral("No se han podido listar las bases de datos del servidor %1: %2")
                                      .arg(s.NomServidor, e.descripcion());
            m_entradas << texto;
            m_resumen.AnadirResumen(texto);
            if (!desatendido()) {
                StandardRequest r;
                r.text = texto;
                r.title = origen;
                dialogs().standardBox(r);
            }
        }
        // 7.-8. one database after another
        const int n = bases.size();
        m_total = n;
        Pb1->setRange(0, n);
        for (int i = 1; i <= n; ++i) {
            const QString &base = bases.at(i - 1);
            Pb1->setValue(i);
            Lblcuantas->setText(QStringLiteral("Copiando %1 de %2").arg(i).arg(n));
            repaint();
            Lblemp->setText(QStringLiteral("Copiando Bd: ") + base);
            repaint();
            QApplication::processEvents();
            const QString fichero = trabajo + QLatin1Char('/') + base + QStringLiteral(".bak");
            QString textoError;
            QString entrada;
            bool errorEjecucion = false;
            try {
                CopiarBaseDatos(base, fichero, textoError);
            } catch (const BvError &e) {
                textoError = e.descripcion();
                errorEjecucion = true;
            }
            // What a backup that reported a failure left behind is no copy: it never replaces
            // the one in the backup folder.
            if (!textoError.isEmpty())
                QFile::remove(fichero);
            if (QFileInfo(fichero).isFile()) {
                try {
                    copiarReemplazando(fichero, dest + QLatin1Char('/') + base + QStringLiteral(".bak"));
                    ++m_creados;
                    entrada = ResumenCopias::entradaCreada(base, Clock::now().time());
                } catch (const BvError &e) {
                    // changed on its way from the work folder, or its record not beside it: this
                    // database has no whole copy tonight, and the run goes on with the others
                    if (e.numero() != kCopiaAlterada && e.numero() != kNoColocada && e.numero() != kSinSuma)
                        throw;
                    if (e.numero() == kSinSuma)
                        entrada = ResumenCopias::entradaError(base, e.descripcion());
                    else
                        entrada = ResumenCopias::entradaSinFichero(
                            base,
                            QStringLiteral("no se ha podido copiar la base de datos %1 [%2]").arg(base, e.descripcion()));
                }
            } else if (errorEjecucion) {
                entrada = ResumenCopias::entradaError(base, textoError);
            } else {
                entrada = ResumenCopias::entradaSinFichero(
                    base, textoError.isEmpty()
                              ? QStringLiteral("el servidor no ha dejado el fichero %1.").arg(QDir::toNativeSeparators(fichero))
                              : QStringLiteral("no se ha podido copiar la base de datos %1 [%2]").arg(base, textoError));
            }
            m_entradas << entrada;
            m_resumen.AnadirResumen(entrada);
        }
        // 9.-11.
        m_resumen.CerrarResumen(m_creados, n - m_creados);
        db::engine().closeAll();
        colocarResumen(dest);
        // 12. the reminder dates, only when every database has its copy
        if (copiaCompleta()) {
            const QString fechas = paths::installFolder() + QStringLiteral("/datos/Copias.ini");
            if (!copias::RegistrarFechasHerramienta(fechas))
                MostrarMensaje(QStringLiteral("No se han podido anotar las fechas de las copias en ")
                                   + QDir::toNativeSeparators(fechas),
                               48);
        }
        return true;
    } catch (const BvError &e) {
        db::engine().closeAll();
        // The message of the error's kind, then what exactly failed.
        QString mensaje;
        int icono = 64;
        switch (e.numero()) {
        case 70:
            mensaje = QStringLiteral("No se puede escribir en el disco \r\n"
                                     " 1.- Compruebe que la unidad no está protegida contra escritura.\r\n"
                                     " 2.- Verifique que la unidad de red esté conectada.");
            icono = 16;
            break;
        case 75:
            mensaje = QStringLiteral("No se pueden realizar las copias, Algún usuario está utilizando el programa.");
            break;
        case 76:
            mensaje = QStringLiteral("La carpeta donde haremos la copia, no existe. Imposible continuar.");
            icono = 16;
            break;
        case 61:
            icono = 16;
            break;
        default:
            break;
        }
        if (!e.descripcion().isEmpty())
            mensaje += (mensaje.isEmpty() ? QString() : QStringLiteral("\r\n")) + e.descripcion();
        anotarFallo(mensaje, {m_destino, rutaCopias, paths::fixedFolder()});
        // Unattended, the log says it; nobody would read a message.
        if (!desatendido())
            MostrarMensaje(mensaje, icono);
        return false;
    }
}

} // namespace bv::sqltools
