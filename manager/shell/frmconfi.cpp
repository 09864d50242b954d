/*
 * Builds the modal "Datos de Configuración" dialog with five tabs, fills it from the shared and
 * machine settings files (falling back to the older ini files under c:\dedazire), and writes every
 * value back when the user accepts. aceptar first runs ComprobarCarpetas over all path fields,
 * then writes the keys one by one, saves the mail tab, and accepts only if CargarConfiguracion
 * succeeds. An event filter installed on every child drives the keyboard: Enter walks a fixed
 * chain of fields across the tabs, Up walks it back, PageDown accepts and Escape cancels.
 * mostrarConfiguracion keeps a second copy from opening, and instalarVentanasConfiguracion wires
 * it and the connection check into the shell hooks.
 */
#include "frmconfi.h"

#include "appstate.h"
#include "arranque.h"
#include "basedatos.h"
#include "confmail.h"
#include "controles.h"
#include "dialogs.h"
#include "ejecucion.h"
#include "ficini.h"
#include "formularios.h"
#include "frmconex.h"
#include "frmini1.h"
#include "frmlisserv.h"
#include "ganchos.h"
#include "iconstore.h"
#include "lanzador.h"
#include "mensajes.h"
#include "motor.h"
#include "paths.h"
#include "scrambler.h"
#include "sysnames.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>

namespace {

const QString kConfi = QStringLiteral("Confi");
const QString kImpre = QStringLiteral("c:\\dedazire\\impre.ini");
const QString kConta = QStringLiteral("c:\\dedazire\\conta.ini");
const QString kRenta = QStringLiteral("c:\\dedazire\\renta.ini");

// Set only while mostrarConfiguracion has a dialog running.
bool g_abierto = false;

// A key of a settings file; a file that cannot be read counts as empty and is reported once.
QString leer(const QString &clave, const QString &fichero, QStringList *errores)
{
    try {
        // Only BvError is caught. Each distinct description is kept once, so ten unreadable keys
        // in one file give one message, which cargar shows at its end.
        return LeerIni(kConfi, clave, fichero);
    } catch (const BvError &e) {
        if (errores && !errores->contains(e.descripcion()))
            *errores << e.descripcion();
    }
    return {};
}

QString instalacion()
{
    // An empty RutaInstalacion falls back to the folder reported by bv::paths.
    const QString r = appState().RutaInstalacion;
    return r.isEmpty() ? bv::paths::installFolder() : r;
}

QString nombreEquipo()
{
    const QString n = appState().NomEquipo;
    return n.isEmpty() ? bv::computerName().toUpper() : n;
}

// A folder or file named as the system writes it, on this machine. Paths on another drive
// have no place here: they are reported missing.
QString local(const QString &ruta)
{
    const QString p = bv::paths::local(ruta);
    // A converted path whose second character is a colon, such as "d:/x", becomes empty.
    // existeCarpeta and existeFichero then report false, and ComprobarCarpetas refuses the field.
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':'))
        return {};
    return p;
}

bool existeCarpeta(const QString &ruta)
{
    const QString p = local(ruta);
    return !p.isEmpty() && QFileInfo(p).isDir();
}

bool existeFichero(const QString &ruta)
{
    const QString p = local(ruta);
    return !p.isEmpty() && QFileInfo(p).isFile();
}

void mensaje(const QString &texto, int estilo)
{
    MostrarMensaje(texto, estilo);
}

QLabel *etiqueta(QWidget *parent, const QString &texto, const QRect &r)
{
    auto *l = new QLabel(texto, parent);
    l->setGeometry(r);
    return l;
}

txtLetras2 *campo(QWidget *parent, const char *name, int limite, const QString &ayuda,
                  const QRect &r, bool lupa)
{
    auto *t = new txtLetras2(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setMaxLength(limite);
    t->setToolTip(ayuda);
    t->setTextoAyuda(ayuda);
    t->setGeometry(r);
    t->setLupa(lupa);
    return t;
}

BvCheck *casilla(QWidget *parent, const char *name, const QString &texto, const QString &ayuda,
                 const QRect &r)
{
    auto *c = new BvCheck(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setText(texto);
    c->setToolTip(ayuda);
    c->setTextoAyuda(ayuda);
    c->setGeometry(r);
    return c;
}

QLabel *banda(QWidget *parent, int picture, const QRect &r)
{
    auto *l = new QLabel(parent);
    l->setGeometry(r);
    l->setScaledContents(true);
    // The picture number is kept only as the "DataField" property, and lower() keeps the band
    // behind the controls created after it.
    l->setProperty("DataField", QString::number(picture));
    l->lower();
    return l;
}

} // namespace

// ---------------------------------------------------------------------------------------

QString FrmConfi::programaKv63()
{
    return QStringLiteral("Dorvika5");
}

QString FrmConfi::rutaKv63PorDefecto()
{
    return QStringLiteral("c:\\Archivos de Programa\\Dorvika5\\Dorvika5.exe");
}

FrmConfi::FrmConfi(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmConfi"));
    setWindowTitle(QStringLiteral("Datos de Configuración"));
    setFixedSize(620, 540);
    setModal(true);

    // Header
    banda(this, 13, QRect(0, 0, width(), 58));
    auto *icono = new QLabel(this);
    icono->setGeometry(12, 9, 40, 40);
    icono->setPixmap(bv::IconStore::imgLbot2(1).scaled(40, 40, Qt::KeepAspectRatio,
                                                        Qt::SmoothTransformation));
    auto *titulo = etiqueta(this, QStringLiteral("Datos de configuración"), QRect(62, 8, 500, 22));
    QFont negrita = titulo->font();
    negrita.setBold(true);
    // The title is bold and 1.2 times the label's usual size, so 9 points becomes 10.8.
    negrita.setPointSizeF(negrita.pointSizeF() * 1.2);
    titulo->setFont(negrita);
    etiqueta(this, QStringLiteral("Parámetros de configuración de la aplicación"),
             QRect(62, 30, 500, 20));

    Ficha = new QTabWidget(this);
    Ficha->setObjectName(QStringLiteral("Ficha"));
    Ficha->setGeometry(8, 66, width() - 16, 380);

    // Tab 0: General
    auto *general = new QWidget;
    etiqueta(general, QStringLiteral("Nombre Servidor Sql:"), QRect(14, 14, 160, 22));
    txtConfSer = campo(general, "txtConfSer", 64, QStringLiteral("Nombre del Servidor Sql"),
                       QRect(176, 12, 290, 24), true);
    auto *grupo = new QGroupBox(general);
    grupo->setGeometry(14, 42, 450, 56);
    optConnType[0] = new QRadioButton(QStringLiteral("&Autentificación Windows"), grupo);
    optConnType[1] = new QRadioButton(QStringLiteral("&Autentificación SQL"), grupo);
    for (int i = 0; i < 2; ++i) {
        optConnType[i]->setObjectName(QStringLiteral("optConnType"));
        // Both buttons share one object name and are told apart by the "Index" property, 0 for
        // Windows and 1 for SQL authentication.
        optConnType[i]->setProperty("Index", i);
        optConnType[i]->setGeometry(12 + i * 220, 18, 210, 24);
    }
    Bvpru = new RiZodoz(QStringLiteral("&Prueba Conexión"), general);
    Bvpru->setObjectName(QStringLiteral("Bvpru"));
    Bvpru->setGeometry(474, 56, 118, 30);
    etiqueta(general, QStringLiteral("Carpeta del gestor de aplicaciones"), QRect(14, 108, 400, 20));
    TxtGes = campo(general, "TxtGes", 64, QStringLiteral("Carpeta del gestor de aplicaciones"),
                   QRect(14, 128, 578, 24), false);
    // Only shown here, never edited; aceptar writes its text to the machine file as RutaDatos.
    TxtGes->setReadOnly(true);
    etiqueta(general, QStringLiteral("Carpeta programa registro mercantil (Ad-Hoc):"),
             QRect(14, 160, 400, 20));
    TxtAd = campo(general, "TxtAd", 64, QStringLiteral("Carpeta del programa del registro mercantíl Ad-Hoc"),
                  QRect(14, 180, 578, 24), true);
    ChkUsu = casilla(general, "ChkUsu",
                     QStringLiteral("Habilitar control usuarios  (Sólo gestionada por el administrador )"),
                     QStringLiteral("Opción sólo gestionada por el administrador. Deberá reiniciar la "
                                    "aplicación para efectuar cambios"),
                     QRect(14, 216, 578, 22));
    ChkConex = casilla(general, "ChkConex", QStringLiteral("Dispone de conexión a internet en este equipo"),
                       QStringLiteral("Marcar si dispone de conexión a internet desde este equipo"),
                       QRect(14, 244, 578, 22));
    // The checkbox starts checked and CmbPrg disabled. The ChkConex clicked handler and cargar
    // keep the combo enabled only while the box is checked.
    ChkConex->setChecked(true);
    etiqueta(general, QStringLiteral("Aplicación a mostrar en el inicio:"), QRect(14, 280, 240, 22));
    CmbPrg = new QComboBox(general);
    CmbPrg->setObjectName(QStringLiteral("CmbPrg"));
    CmbPrg->setGeometry(256, 278, 260, 26);
    CmbPrg->setEnabled(false);
    Ficha->addTab(general, QStringLiteral("General"));

    // Tab 1: Impresos
    auto *impresos = new QWidget;
    etiqueta(impresos, QStringLiteral("Carpeta Módulos Impresión"), QRect(14, 12, 400, 20));
    txtrImp = campo(impresos, "txtrImp", 64, QStringLiteral("Carpeta de los módulos de impresión de la AEAT"),
                    QRect(14, 32, 578, 24), true);
    etiqueta(impresos, QStringLiteral("Carpeta presentación telemática"), QRect(14, 62, 400, 20));
    TxtAeat = campo(impresos, "TxtAeat", 64,
                    QStringLiteral("Carpeta destinataria de las presentaciones telemáticas"),
                    QRect(14, 82, 578, 24), true);
    etiqueta(impresos, QStringLiteral("Pasarela Bancaria:"), QRect(14, 118, 140, 22));
    CmbPas = new QComboBox(impresos);
    CmbPas->setObjectName(QStringLiteral("CmbPas"));
    CmbPas->setGeometry(156, 116, 260, 26);
    CmbPas->addItems({QStringLiteral("1 - Ninguna"), QStringLiteral("2 - Banco Ibérico de Pagos")});
    // No item is selected until cargar picks the first one.
    CmbPas->setCurrentIndex(-1);
    Chkpago = casilla(impresos, "Chkpago",
                      QStringLiteral("Pago en Efectivo ( no tener en cuenta la Cta bancaria de la Empresa ) "),
                      QStringLiteral("Marcar si el pago es en efectivo"), QRect(14, 156, 578, 22));
    ChkValida = casilla(impresos, "ChkValida",
                        QStringLiteral("Evitar la Validación en el envío telemático de los Impresos"),
                        QStringLiteral("Marcar para evitar la validación al enviar telemáticamente los impresos"),
                        QRect(14, 184, 578, 22));
    ChkCar = casilla(impresos, "ChkCar",
                     QStringLiteral("Generar los ficheros de Telemática en carpetas por año y modelo"),
                     QStringLiteral("Marcar para generar una capeta por año y modelos de los impresos"),
                     QRect(14, 212, 578, 22));
    ChkTime = casilla(impresos, "ChkTime",
                      QStringLiteral("Evitar mensaje en validación plataforma informativas de 'Time Out' "),
                      QStringLiteral("Marcar para evitar los mjes de validación de las informativas de Time Out"),
                      QRect(14, 240, 578, 22));
    ChkNom = casilla(impresos, "ChkNom",
                     QStringLiteral("Incluir el nombre del perceptor en el fichero de envío por internet"),
                     QStringLiteral("Marcar si queremos incluir el nombre del perceptor en el fichero para "
                                    "enviar por internet"),
                     QRect(14, 268, 578, 22));
    Ficha->addTab(impresos, QStringLiteral("Impresos"));

    // Tab 2: Correo
    Correo = new FichaCorreo;
    Ficha->addTab(Correo, QStringLiteral("Correo"));

    // Tab 3: Otros
    auto *otros = new QWidget;
    etiqueta(otros, QStringLiteral("Carpeta Otros"), QRect(14, 12, 400, 20));
    txtOtros = campo(otros, "txtOtros", 100, QStringLiteral("Carpeta de otros"), QRect(14, 32, 578, 24), true);
    Ficha->addTab(otros, QStringLiteral("Otros"));

    // Tab 4: the partner's program
    auto *kv63 = new QWidget;
    etiqueta(kv63, programaKv63(), QRect(14, 12, 400, 20));
    txtKv63 = campo(kv63, "txtKv63", 100, QStringLiteral("Carpeta de otros"), QRect(14, 32, 578, 24), true);
    Ficha->addTab(kv63, QStringLiteral("Kv63"));

    // Footer and help bar
    banda(this, 14, QRect(0, 452, width(), 60));
    cmdAceptar = new RiZodoz(QStringLiteral("&Aceptar"), this);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    cmdAceptar->setTipoIcon(1);
    cmdAceptar->setPicture(bv::IconStore::imgLbot(12));
    cmdAceptar->setGeometry(width() - 236, 468, 110, 30);
    Cmdsalir = new RiZodoz(QStringLiteral("&Cancelar"), this);
    Cmdsalir->setObjectName(QStringLiteral("Cmdsalir"));
    Cmdsalir->setIdImg(9);
    Cmdsalir->setGeometry(width() - 118, 468, 110, 30);
    bvAyu = new RaDerad2(this);
    bvAyu->setObjectName(QStringLiteral("bvAyu"));
    bvAyu->setGeometry(0, height() - 26, width(), 26);

    // The explicit tab order links only the controls of the General tab.
    setTabOrder(txtConfSer, optConnType[0]);
    setTabOrder(optConnType[0], optConnType[1]);
    setTabOrder(optConnType[1], Bvpru);
    setTabOrder(Bvpru, TxtAd);
    setTabOrder(TxtAd, ChkUsu);
    setTabOrder(ChkUsu, ChkConex);
    setTabOrder(ChkConex, CmbPrg);

    connect(cmdAceptar, &QAbstractButton::clicked, this, &FrmConfi::aceptar);
    connect(Cmdsalir, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(Bvpru, &QAbstractButton::clicked, this, &FrmConfi::probarConexion);
    connect(txtConfSer, &bv::TextField::lupaClicked, this, &FrmConfi::buscarServidor);
    connect(TxtAd, &bv::TextField::lupaClicked, this,
            [this] { elegirCarpeta(TxtAd, QStringLiteral("Directorio Programa Registro Ad-Hoc:")); });
    connect(txtrImp, &bv::TextField::lupaClicked, this,
            [this] { elegirCarpeta(txtrImp, QStringLiteral("Carpeta Módulos Impresión:")); });
    connect(TxtAeat, &bv::TextField::lupaClicked, this,
            [this] { elegirCarpeta(TxtAeat, QStringLiteral("Carpeta Presentación Telemática:")); });
    connect(txtOtros, &bv::TextField::lupaClicked, this,
            [this] { elegirCarpeta(txtOtros, QStringLiteral("Carpeta:")); });
    connect(txtKv63, &bv::TextField::lupaClicked, this, &FrmConfi::elegirKv63);
    connect(ChkConex, &QAbstractButton::clicked, this,
            [this] { CmbPrg->setEnabled(ChkConex->isChecked()); });
    connect(Ficha, &QTabWidget::currentChanged, this, &FrmConfi::fichaCambiada);

    // Key preview: the form sees the keys of every control first.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    bv::registerForm(this);
    VestirFormulario(this);
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    // Loading runs last, once every field and connection exists.
    cargar();
}

FrmConfi::~FrmConfi() = default;

bool FrmConfi::tabKv63Visible() const
{
    // Index 4 is the Kv63 tab, which cargar shows only when datos/colabora.ini is found.
    return Ficha->isTabVisible(4);
}

// Lists only the programs ProgramaInstalado accepts, in this fixed order. Because PrgIni stores
// the combo index, the same number means a different program on machines with other programs
// installed. For example, with only codes 3 and 2 installed, index 1 is "F - Facturación".
void FrmConfi::CargarProgramas()
{
    CmbPrg->clear();
    const struct
    {
        quint8 code;
        const char *text;
    } programas[] = {{5, "C - Contabilidad"}, {3, "N - Nóminas y SS"}, {1, "O - Módulos/Est.Directa"},
                     {2, "F - Facturación"}, {4, "R - Renta"}};
    for (const auto &p : programas)
        if (ProgramaInstalado(p.code))
            CmbPrg->addItem(QString::fromUtf8(p.text));
    if (CmbPrg->count() > 0)
        CmbPrg->setCurrentIndex(0);
}

void FrmConfi::cargar()
{
    QStringList errores;
    const QString shared = bv::paths::sharedSettingsFile();
    const QString machine = bv::paths::machineSettingsFile();
    const AppState &s = appState();
    // The members start from the values already in AppState and are replaced only where a settings
    // file has a value.
    NomServidor = s.NomServidor;
    AutenSql = s.AutenSql;
    ConInter = s.ConInter;

    // 1-3
    Ficha->setCurrentIndex(0);
    optConnType[0]->setChecked(true);
    CargarProgramas();
    CrearTablaConfMail();
    TxtGes->setText(instalacion());

    auto cargarImpresos = [&](const QString &file) {
        txtrImp->setText(leer(QStringLiteral("RutaPdf"), file, &errores));
        TxtAeat->setText(leer(QStringLiteral("RutaInter"), file, &errores));
        Chkpago->setChecked(EsVerdadero(leer(QStringLiteral("Efectivo"), file, &errores)));
        ChkValida->setChecked(EsVerdadero(leer(QStringLiteral("NoValida"), file, &errores)));
        ChkCar->setChecked(EsVerdadero(leer(QStringLiteral("CarSep"), file, &errores)));
        ChkTime->setChecked(EsVerdadero(leer(QStringLiteral("TimeOut"), file, &errores)));
        ChkNom->setChecked(EsVerdadero(leer(QStringLiteral("NomInter"), file, &errores)));
    };

    // A server name in the shared file means the current files are in use. Otherwise the old
    // per-program ini files are read.
    const QString servidor = leer(QStringLiteral("NomServidor"), shared, &errores);
    if (!servidor.isEmpty()) {
        NomServidor = servidor;
        TxtAd->setText(leer(QStringLiteral("AdHoc"), machine, &errores));
        AutenSql = leer(QStringLiteral("AutenSql"), machine, &errores);
        ConInter = leer(QStringLiteral("ConInter"), machine, &errores);
        const QString prg = leer(QStringLiteral("PrgIni"), machine, &errores).trimmed();
        // The selection changes only for -1, which clears it, or for an index inside the list.
        // With 3 programs, "5" leaves the first item selected by CargarProgramas.
        const int pos = prg.toInt();  // an empty or unreadable key counts as 0
        if (pos >= -1 && pos < CmbPrg->count())
            CmbPrg->setCurrentIndex(pos);
        cargarImpresos(machine);
        // Pedusu is stored through Codificar, so it is decoded before being tested, matching what
        // aceptar writes.
        ChkUsu->setChecked(EsVerdadero(Decodificar(leer(QStringLiteral("Pedusu"), shared, &errores))));
        if (AutenSql == QLatin1String("S"))
            optConnType[1]->setChecked(true);
        // A missing ConInter counts as "S", so the checkbox stays checked.
        if (ConInter.isEmpty())
            ConInter = QStringLiteral("S");
        if (ConInter == QLatin1String("N"))
            ChkConex->setChecked(false);
        txtOtros->setText(leer(QStringLiteral("RutaOtros"), machine, &errores));
        txtKv63->setText(leer(QStringLiteral("RutaKv63"), machine, &errores));
        CmbPrg->setEnabled(ChkConex->isChecked());
        txtConfSer->setText(NomServidor);
    } else {
        // The older layout is tried next: impre.ini first for the server, the authentication and
        // the form options.
        NomServidor = leer(QStringLiteral("NomServidor"), kImpre, &errores);
        if (!NomServidor.isEmpty()) {
            AutenSql = leer(QStringLiteral("AutenSql"), kImpre, &errores);
            cargarImpresos(kImpre);
        } else {
            Chkpago->setChecked(false);
            ChkValida->setChecked(false);
            ChkCar->setChecked(false);
            ChkTime->setChecked(false);
            for (const QString &f : {QStringLiteral("osi.ini"), QStringLiteral("nomina.ini"),
                                    QStringLiteral("facturas.ini"), QStringLiteral("renta.ini"),
                                    QStringLiteral("conta.ini")}) {
                // Stops at the first of these files that names a server. When no file names one,
                // NomServidor stays empty.
                NomServidor = leer(QStringLiteral("NomServidor"), QStringLiteral("c:\\dedazire\\") + f, &errores);
                if (!NomServidor.isEmpty())
                    break;
            }
        }
        if (!NomServidor.isEmpty()) {
            txtConfSer->setText(NomServidor);
            optConnType[1]->setChecked(true);
        } else {
            // With no server found, the member holds the plain computer name, while the field
            // shows that name followed by "\BRIVANE".
            NomServidor = nombreEquipo();
            txtConfSer->setText(nombreEquipo() + QStringLiteral("\\BRIVANE"));
        }
        // Whichever legacy file gave the server, Ad-Hoc is always read from conta.ini and NomInter
        // from renta.ini.
        TxtAd->setText(leer(QStringLiteral("AdHoc"), kConta, &errores));
        ChkNom->setChecked(EsVerdadero(leer(QStringLiteral("NomInter"), kRenta, &errores)));
        if (ConInter == QLatin1String("S")) {
            ChkConex->setChecked(true);
            CmbPrg->setEnabled(true);
        }
    }

    // 6-11
    if (txtrImp->text().isEmpty())
        txtrImp->setText(instalacion() + QStringLiteral("\\Modelos"));
    if (TxtAeat->text().isEmpty())
        TxtAeat->setText(QStringLiteral("c:\\AEAT"));
    if (CmbPas->currentIndex() < 0)
        CmbPas->setCurrentIndex(0);
    // Only the user with code "001" can change user control.
    ChkUsu->setEnabled(appState().CodUsu == QLatin1String("001"));
    Correo->CargarCorreo();
    const bool colaborador = QFileInfo::exists(bv::paths::findNoCase(instalacion(), QStringLiteral("datos/colabora.ini")));
    Ficha->setTabVisible(4, colaborador);
    // The default program path is offered only when the Kv63 tab is shown, the field is empty and
    // the file exists on this machine.
    if (colaborador && txtKv63->text().isEmpty() && existeFichero(rutaKv63PorDefecto()))
        txtKv63->setText(rutaKv63PorDefecto());

    // The collected read errors are shown only after the dialog has been filled, each distinct one
    // once.
    for (const QString &e : std::as_const(errores))
        mensaje(e, 16);
}

bool FrmConfi::ValidaServ(const QString &Servidor, const QString &ModoA)
{
    // "S" selects a connection with SQL credentials, and any other mode uses integrated Windows
    // security. The server name is added to the end.
    const QString cadena = ModoA == QLatin1String("S")
        ? QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=true;")
              + QStringLiteral("User ID=sa;Password=kd7243m;Data Source=") + Servidor
        : QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;")
              + QStringLiteral("Persist Security Info=False;Data Source=") + Servidor;
    try {
        // The attempt goes through the application's database engine. Its error, or a
        // std::exception text, is shown, and the result is false.
        bv::db::engine().connect(bv::ConnectionString::parse(cadena));
        return true;
    } catch (const BvError &e) {
        mensaje(e.descripcion(), 16);
    } catch (const std::exception &e) {
        mensaje(QString::fromLocal8Bit(e.what()), 16);
    }
    return false;
}

bool FrmConfi::ProbarServidor(const QString &ModoA)
{
    return ValidaServ(txtConfSer->text(), ModoA);
}

void FrmConfi::probarConexion()
{
    const QString modo = optConnType[1]->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    const bool ok = ProbarServidor(modo);
    // The engine error, if any, has already been shown by ValidaServ, so this adds only the
    // overall result.
    mensaje(QStringLiteral("Prueba de conexión ") + (ok ? QStringLiteral("CORRECTA") : QStringLiteral("INCORRECTA")), 0);
}

// indice picks one check (1 Ad-Hoc, 2 print modules, 3 telematic folder, 4 others, 5 Kv63), and
// todas runs all of them in that order. Empty fields always pass. The first failure switches to
// its tab, focuses its field and returns false.
bool FrmConfi::ComprobarCarpetas(int indice, bool todas)
{
    if ((indice == 1 || todas) && !TxtAd->text().isEmpty()
        && !existeFichero(TxtAd->text() + QStringLiteral("\\legalia\\legalia.exe"))) {
        mensaje(QStringLiteral("No existe el programa del Registro Ad-Hoc en la carpeta especificada"), 16);
        Ficha->setCurrentIndex(0);
        TxtAd->setFocus();
        return false;
    }
    if ((indice == 2 || todas) && !txtrImp->text().isEmpty() && !existeCarpeta(txtrImp->text())) {
        mensaje(QStringLiteral("No existe la Carpeta de Módulos de Impresión"), 16);
        Ficha->setCurrentIndex(1);
        txtrImp->setFocus();
        return false;
    }
    if ((indice == 3 || todas) && !TxtAeat->text().isEmpty() && !existeCarpeta(TxtAeat->text())) {
        const short r = MostrarMensaje(QStringLiteral("La Carpeta de Presentación telemática no Existe")
                                           + QStringLiteral("\r\n") + QStringLiteral("¿Creamos la Carpeta?"),
                                       36);
        // Any reply other than 6 leaves the check failed without creating anything or moving
        // focus.
        if (r != 6)
            return false;
        const QString p = local(TxtAeat->text());
        // QDir::mkdir creates only the last folder of the path, so the parent must already exist.
        if (p.isEmpty() || !QDir().mkdir(p)) {
            mensaje(QStringLiteral("No se ha podido crear la Carpeta de Presentación telemática"), 16);
            Ficha->setCurrentIndex(1);
            TxtAeat->setFocus();
            return false;
        }
    }
    if ((indice == 4 || todas) && !txtOtros->text().isEmpty() && !existeCarpeta(txtOtros->text())) {
        mensaje(QStringLiteral("No existe la Carpeta de otros"), 16);
        Ficha->setCurrentIndex(3);
        txtOtros->setFocus();
        return false;
    }
    // Under todas, Kv63 is checked only while its tab is shown. An explicit indice 5 checks it
    // regardless.
    if ((indice == 5 || (todas && tabKv63Visible())) && !txtKv63->text().isEmpty()
        && !existeFichero(txtKv63->text())) {
        mensaje(QStringLiteral("No existe el fichero del programa ") + programaKv63(), 16);
        Ficha->setCurrentIndex(4);
        txtKv63->setFocus();
        return false;
    }
    return true;
}

void FrmConfi::aceptar()
{
    if (!ComprobarCarpetas(0, true))
        return;
    const QString shared = bv::paths::sharedSettingsFile();
    const QString machine = bv::paths::machineSettingsFile();
    auto sn = [](bool on) { return on ? QStringLiteral("S") : QStringLiteral("N"); };
    // Keys are written in this order, each to the file paired with it. NomServidor and Pedusu go
    // to the shared file, the rest to the machine file.
    const QList<std::pair<QString, std::pair<QString, QString>>> claves{
        {shared, {QStringLiteral("NomServidor"), txtConfSer->text()}},
        {machine, {QStringLiteral("AdHoc"), TxtAd->text()}},
        {machine, {QStringLiteral("AutenSql"), optConnType[0]->isChecked() ? QStringLiteral("N") : QStringLiteral("S")}},
        {shared, {QStringLiteral("Pedusu"), Codificar(sn(ChkUsu->isChecked()))}},
        {machine, {QStringLiteral("ConInter"), sn(ChkConex->isChecked())}},
        {machine, {QStringLiteral("PrgIni"), QString::number(CmbPrg->currentIndex())}},
        {machine, {QStringLiteral("RutaPdf"), txtrImp->text()}},
        {machine, {QStringLiteral("RutaInter"), TxtAeat->text()}},
        {machine, {QStringLiteral("Efectivo"), ValorCheck(Chkpago->checkState(), Chkpago->tag())}},
        {machine, {QStringLiteral("NoValida"), ValorCheck(ChkValida->checkState(), ChkValida->tag())}},
        {machine, {QStringLiteral("CarSep"), ValorCheck(ChkCar->checkState(), ChkCar->tag())}},
        {machine, {QStringLiteral("TimeOut"), ValorCheck(ChkTime->checkState(), ChkTime->tag())}},
        {machine, {QStringLiteral("NomInter"), ValorCheck(ChkNom->checkState(), ChkNom->tag())}},
        {machine, {QStringLiteral("RutaOtros"), txtOtros->text()}},
        {machine, {QStringLiteral("RutaKv63"), txtKv63->text()}},
        {machine, {QStringLiteral("RutaDatos"), TxtGes->text()}},
    };
    // The first failed write stops the loop and names its file. Keys already written stay written,
    // and the dialog stays open.
    for (const auto &c : claves) {
        if (!GrabarIni(kConfi, c.second.first, c.second.second, c.first)) {
            mensaje(QStringLiteral("No se ha podido grabar la configuración en ")
                        + QDir::toNativeSeparators(c.first),
                    16);
            return;
        }
    }
    Correo->GrabarCorreo();
    // The dialog closes only if the new configuration loads. Otherwise it stays open with the
    // values already saved.
    if (CargarConfiguracion(false))
        accept();
}

void FrmConfi::buscarServidor()
{
    // The server list fills txtConfSer directly.
    FrmLisServ::mostrar(txtConfSer, FrmLisServ::Variante::Gestor, this);
}

void FrmConfi::elegirCarpeta(txtLetras2 *field, const QString &titulo)
{
    const QString carpeta = ElegirCarpeta(this, titulo);
    // A cancelled browser leaves the folder that was there.
    if (!carpeta.isEmpty())
        field->setText(carpeta);
    field->setFocus();
}

void FrmConfi::elegirKv63()
{
    bv::FileRequest r;
    r.title = QStringLiteral("Ruta programa");
    r.filter = QStringLiteral("Archivos Ejecutables exe (*.exe)");
    // An empty result leaves the previous path in place.
    const QString f = bv::dialogs().chooseFile(r);
    if (!f.isEmpty())
        txtKv63->setText(f);
    txtKv63->setFocus();
}

void FrmConfi::irA(int tab, QWidget *w)
{
    Ficha->setCurrentIndex(tab);
    if (w)
        w->setFocus();
}

void FrmConfi::fichaCambiada(int index)
{
    // Moves focus to the first field of the newly shown tab. On tab 0 this happens only if the
    // server field can be shown inside the dialog.
    switch (index) {
    case 0:
        if (txtConfSer->isVisibleTo(this))
            txtConfSer->setFocus();
        break;
    case 1: txtrImp->setFocus(); break;
    case 2: Correo->ChkOutlook->setFocus(); break;
    case 3: txtOtros->setFocus(); break;
    case 4: txtKv63->setFocus(); break;
    default: break;
    }
}

// Enter in a control; true when consumed.
bool FrmConfi::enterEn(QObject *w)
{
    // On the server field, Enter with no name opens the server list. Otherwise the Ad-Hoc check
    // runs, and Enter is consumed only if it fails. When it passes, the filter moves focus to the
    // next field.
    if (w == txtConfSer) {
        if (txtConfSer->text().isEmpty()) {
            buscarServidor();
            return true;
        }
        if (!ComprobarCarpetas(1, false)) {
            return true;
        }
        return false;
    }
    // These three fields stop Enter while their own check fails. Once it passes, the filter moves
    // on to the next field.
    if (w == TxtAd || w == txtrImp || w == TxtAeat) {
        const int i = w == TxtAd ? 1 : w == txtrImp ? 2 : 3;
        return !ComprobarCarpetas(i, false);
    }
    // With the Kv63 tab hidden, Enter here saves the whole dialog. Otherwise it moves on to the
    // Kv63 tab.
    if (w == txtOtros) {
        if (ComprobarCarpetas(4, false)) {
            if (!tabKv63Visible())
                aceptar();
            else
                irA(4, txtKv63);
        }
        return true;
    }
    if (w == txtKv63) {
        if (ComprobarCarpetas(5, false))
            aceptar();
        return true;
    }
    // With the connection checked, Enter goes to the start program combo. Without it, Enter skips
    // the disabled combo and goes to the Impresos tab.
    if (w == ChkConex) {
        if (ChkConex->isChecked())
            CmbPrg->setFocus();
        else
            irA(1, txtrImp);
        return true;
    }
    if (w == CmbPrg) {
        irA(1, txtrImp);
        return true;
    }
    if (w == CmbPas) {
        Chkpago->setFocus();
        return true;
    }
    // These jumps cross tabs in the Enter chain: ChkNom leads to the mail tab, and the mail
    // password leads to the Otros tab.
    if (w == ChkNom) {
        irA(2, Correo->TxtMail);
        return true;
    }
    if (w == Correo->TxtPass) {
        irA(3, txtOtros);
        return true;
    }
    return false;
}

// Up arrow in a control; true when consumed.
bool FrmConfi::arribaEn(QObject *w)
{
    // Walks the Enter chain backwards across tabs. From the print module field, Up returns to the
    // combo only while it is enabled.
    if (w == txtrImp) {
        irA(0, ChkConex->isChecked() ? static_cast<QWidget *>(CmbPrg) : ChkConex);
        return true;
    }
    if (w == Correo->TxtMail) {
        irA(1, ChkNom);
        return true;
    }
    if (w == txtOtros) {
        irA(2, Correo->TxtPass);
        return true;
    }
    if (w == txtKv63) {
        irA(3, txtOtros);
        return true;
    }
    return false;
}

bool FrmConfi::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // PageDown saves and Escape cancels from any filtered control, even while a field is being
        // edited.
        if (k->key() == Qt::Key_PageDown) {
            aceptar();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (enterEn(watched))
                return true;
            // The letter fields pass Enter on to the next control.
            if (qobject_cast<bv::TextField *>(watched)) {
                focusNextChild();
                return true;
            }
        }
        if (k->key() == Qt::Key_Up && qobject_cast<bv::TextField *>(watched) && arribaEn(watched))
            return true;
    } else if (event->type() == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(event);
        // For the two combos, Up is handled on release and not on auto-repeat. The press itself is
        // not consumed here, so the combo receives it before focus moves.
        if (k->key() == Qt::Key_Up && !k->isAutoRepeat()) {
            if (watched == CmbPrg) {
                ChkConex->setFocus();
                return true;
            }
            if (watched == CmbPas) {
                TxtAeat->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmConfi::keyPressEvent(QKeyEvent *event)
{
    // Enter that reaches the dialog is swallowed, so QDialog's own Enter handling never presses a
    // default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------

namespace bv {

bool mostrarConfiguracion(QWidget *parent)
{
    // A second request while the dialog is open returns false without showing anything.
    if (g_abierto)
        return false;
    g_abierto = true;
    bool ok = false;
    {
        // The inner scope destroys the dialog before the flag is cleared.
        FrmConfi f(parent);
        ok = f.exec() == QDialog::Accepted;
    }
    g_abierto = false;
    return ok;
}

void instalarVentanasConfiguracion()
{
    // The parent is looked up each time a hook runs, not when the hooks are installed.
    shellHooks().showSettings = [] { mostrarConfiguracion(Frmini1::propietaria()); };
    shellHooks().checkInternet = [] { FrmConex::comprobar(Frmini1::propietaria()); };
}

} // namespace bv
