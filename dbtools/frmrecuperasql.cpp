/*
 * Lists the backup files of a chosen program and restores the checked ones into the SQL server.
 * The constructor builds the fixed layout and wires the controls. InicializarFormulario then picks
 * the first program, which reads that program's data folder from its ini file into SqlToolState.
 * LeerCarpetaCopias checks that the program's database exists in that folder, collects copies from
 * the chosen folder and its weekday folders (BuscarCopias, then ListarFicherosCopia) and fills the
 * list. Cmdrecup_Click restores each checked row through RecuperarBaseDatos, which calls
 * g_recuperador or recuperacionReal; recuperacionReal reports through g_sinSumaControl whether the
 * copy had no checksum.
 */
#include "frmrecuperasql.h"

#include "basedatos.h"
#include "clock.h"
#include "clsbackuprestore.h"
#include "controles.h"
#include "copiasrecuperables.h"
#include "dialogs.h"
#include "ejecucion.h"
#include "ficini.h"
#include "formularios.h"
#include "frmconfirmacion.h"
#include "herramienta.h"
#include "marcoherramienta.h"
#include "paths.h"
#include "resumencopias.h"
#include "safefiles.h"
#include "sumacontrol.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTreeWidget>
#include <algorithm>

namespace bv::sqltools {

namespace {

// Empty unless setRecuperador gave one; while it is empty, RecuperarBaseDatos uses
// recuperacionReal.
FrmRecuperaSQL::Recuperador g_recuperador;
// Whether the last restore's copy had no checksum to compare (only its structure was checked).
bool g_sinSumaControl = false;

// The list's columns before any copy is listed (the last one takes what is left).
constexpr int kAnchoColumna[] = {32, 170, 80, 90, 62, 100};

// The tools' database backup class, connected with the Windows login; a connection that
// fails is the file's failure.
QString recuperacionReal(const QString &servidor, const QString &base, const QString &ruta,
                         const std::function<void(int)> &progreso)
{
    // A new connection is made for each restore and closed before returning, so nothing stays open
    // between rows.
    clsBackupRestoreHerramienta clase;
    clase.PercentComplete = progreso;
    // Empty user and password with true as the last argument select the Windows login; a non-empty
    // text is the connection's failure and skips the restore.
    QString texto = clase.Connect(servidor, QString(), QString(), true);
    if (texto.isEmpty()) {
        const QFileInfo fi(ruta);
        // The class takes the folder and the file name separately, so the full path is split here,
        // for example "D:/Copias/Lunes/EMP.bak" into "D:/Copias/Lunes" and "EMP.bak".
        texto = clase.RestoreDatabaseFromFile(fi.path(), base, fi.fileName());
        // Set only on a successful restore. Cmdrecup_Click clears it before each row, so with a
        // test recuperador it stays false.
        g_sinSumaControl = texto.isEmpty() && clase.sinSumaControl();
    }
    // Runs whether or not Connect succeeded.
    clase.Disconnect();
    return texto;
}

// Returns the dialog's answer code. Cmdrecup_Click goes on with a row only when the answer is 6;
// the other callers ignore it.
int aviso(const QString &texto, int flags)
{
    StandardRequest r;
    r.text = texto;
    r.flags = flags;
    r.title = QStringLiteral("Copias");
    return dialogs().standardBox(r);
}

// Children of the returned box are placed relative to it, which is why the constructor's inner
// geometries start near 0.
QGroupBox *marco(QWidget *parent, const QString &titulo, const QRect &r)
{
    auto *g = new QGroupBox(titulo, parent);
    g->setGeometry(r);
    return g;
}

} // namespace

// Because RecuperarBaseDatos tests the function for emptiness, passing an empty one puts
// recuperacionReal back.
void FrmRecuperaSQL::setRecuperador(Recuperador recuperador)
{
    g_recuperador = std::move(recuperador);
}

// All geometry is absolute within the fixed 780x520 size; changing that size means recomputing x
// and w below.
FrmRecuperaSQL::FrmRecuperaSQL(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmRecuperaSQL"));
    setWindowTitle(QStringLiteral("Recuperar Copias de Seguridad (Bases de Datos SQL)"));
    setFixedSize(780, 520);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF6, 0xF5, 0xF2));  // &H00F2F5F6&
    setPalette(pal);

    menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("menu"));
    menu->setGeometry(0, 0, width(), 24);
    mnuConfi = menu->addAction(QStringLiteral("Configuración"));
    mnuConfi->setObjectName(QStringLiteral("mnuConfi"));
    connect(mnuConfi, &QAction::triggered, this, &FrmRecuperaSQL::menuConfiguracion);

    auto *banda = new QLabel(QStringLiteral(" Recuperar Copias de Seguridad"), this);
    banda->setGeometry(0, 24, width(), 40);
    banda->setAutoFillBackground(true);
    banda->setStyleSheet(QStringLiteral("QLabel { background: white; font-weight: bold; font-size: 13pt; "
                                        "border-bottom: 1px solid #a0a0a0; }"));

    auto *columna = new QWidget(this);
    columna->setGeometry(0, 64, 150, height() - 64);
    columna->setAutoFillBackground(true);
    columna->setStyleSheet(QStringLiteral("background: #dfe6f2;"));
    auto *tituloCol = new QLabel(QStringLiteral("Recuperar Copias"), columna);
    tituloCol->setGeometry(10, 14, 130, 22);
    tituloCol->setStyleSheet(QStringLiteral("font-weight: bold; color: #1f4e8c;"));
    Cmdrecup = new VeZaviv2(QStringLiteral("&Recuperar copia"), columna);
    Cmdrecup->setObjectName(QStringLiteral("Cmdrecup"));
    Cmdrecup->setGeometry(10, 50, 130, 32);
    Cmdsalir = new VeZaviv2(QStringLiteral("&Salir"), columna);
    Cmdsalir->setObjectName(QStringLiteral("Cmdsalir"));
    Cmdsalir->setGeometry(10, 90, 130, 32);

    // The right-hand area starts after the 150-pixel column. With width 780, w = 780 - 160 - 10 =
    // 610, so Txtdes is 440 wide and Cmdleer sits at 462.
    const int x = 160, w = width() - x - 10;
    auto *programa = marco(this, QStringLiteral(" Seleccione el programa del que desea recuperar la copia. "),
                           QRect(x, 72, w, 60));
    auto *lblProg = new QLabel(QStringLiteral("Programa. ...."), programa);
    lblProg->setGeometry(12, 24, 100, 24);
    cmbProg = new QComboBox(programa);
    cmbProg->setObjectName(QStringLiteral("cmbProg"));
    cmbProg->setGeometry(120, 24, 260, 26);
    for (const ProgramaRecuperable &p : ProgramasRecuperables())
        cmbProg->addItem(p.item);

    auto *carpeta = marco(this, QStringLiteral(" Carpeta de la copias de seguridad "), QRect(x, 140, w, 60));
    Txtdes = new txtLetras(carpeta);
    Txtdes->setObjectName(QStringLiteral("Txtdes"));
    Txtdes->setGeometry(12, 24, w - 170, 26);
    Txtdes->setLupa(true);
    Cmdleer = new VeZaviv2(QStringLiteral("&Leer Carpeta"), carpeta);
    Cmdleer->setObjectName(QStringLiteral("Cmdleer"));
    Cmdleer->setGeometry(w - 148, 22, 136, 30);

    auto *lista = marco(this, QStringLiteral(" Seleccione la copia a descomprimir  "), QRect(x, 208, w, 250));
    LstVrec = new QTreeWidget(lista);
    LstVrec->setObjectName(QStringLiteral("LstVrec"));
    LstVrec->setGeometry(10, 22, w - 20, 218);
    LstVrec->setRootIsDecorated(false);
    LstVrec->setHeaderLabels({QStringLiteral("M "), QStringLiteral("Contenido"), QStringLiteral("Fecha"),
                              QStringLiteral("Fichero"), QStringLiteral("Ejercicio"),
                              QStringLiteral("Tipo de copia"), QStringLiteral("Carpeta")});
    // Only the columns before ColCarpeta get a starting width from kAnchoColumna, indexed by
    // column; the last column keeps the remaining room.
    for (int c = ColM; c < ColCarpeta; ++c)
        LstVrec->setColumnWidth(c, kAnchoColumna[c]);

    Lblpro = new QLabel(this);
    Lblpro->setObjectName(QStringLiteral("Lblpro"));
    Lblpro->setGeometry(x, 464, w, 20);
    Lblpro->hide();
    PBar = new QProgressBar(this);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setGeometry(x, 488, w, 20);
    PBar->setRange(0, 100);
    PBar->hide();

    // Changing the program re-reads that program's data folder, so LeerCarpetaCopias always checks
    // the current program.
    connect(cmbProg, &QComboBox::currentIndexChanged, this, &FrmRecuperaSQL::ElegirPrograma);
    // The letter is read when the button is clicked, not when it is connected.
    connect(Cmdleer, &QAbstractButton::clicked, this, [this] { LeerCarpetaCopias(m_letra); });
    connect(Cmdrecup, &QAbstractButton::clicked, this, &FrmRecuperaSQL::Cmdrecup_Click);
    connect(Cmdsalir, &QAbstractButton::clicked, this, &FrmRecuperaSQL::SalirPrograma);
    connect(Txtdes, &bv::TextField::lupaClicked, this, &FrmRecuperaSQL::buscarCarpeta);

    bv::registerForm(this);
    // Runs after the connections so that the program choice and folder defaults go through the
    // same handlers as a user choice.
    InicializarFormulario();
}

void FrmRecuperaSQL::InicializarFormulario()
{
    cmbProg->setCurrentIndex(0);
    // Called directly because the first addItem already made index 0 current before the signal was
    // connected, so setCurrentIndex(0) emits nothing.
    ElegirPrograma();
    Txtdes->setText(SqlToolState().RutaCopias);
}

void FrmRecuperaSQL::ElegirPrograma()
{
    const QString item = cmbProg->currentText();
    const int i = cmbProg->currentIndex();
    // With an empty combo or no selection, m_letra and CarpetaDatos keep their previous values.
    if (i < 0 || item.isEmpty())
        return;
    // value() gives a default entry for an index out of range, and RutaDatosPrograma ignores its
    // null letter.
    m_letra = ProgramasRecuperables().value(i).letra;
    RutaDatosPrograma(m_letra);
}

void FrmRecuperaSQL::RutaDatosPrograma(QChar letra)
{
    const ProgramaRecuperable p = ProgramaDeLetra(letra);
    // An unknown letter leaves CarpetaDatos unchanged.
    if (p.letra.isNull())
        return;
    try {
        // If the ini read raises BvError, the description is shown and CarpetaDatos keeps its
        // previous folder.
        SqlToolState().CarpetaDatos = LeerIni(QStringLiteral("Confi"), p.clave, p.ficheroIni);
    } catch (const BvError &e) {
        aviso(e.descripcion(), 16);
    }
}

// Patterns are applied in order, and a file matching several of them is listed once, at its first
// match. For example, with "*.bak" then "E*.bak", EMP.bak appears only in the first pattern's
// results.
QStringList FrmRecuperaSQL::ListarFicherosCopia(const QStringList &patrones, const QString &carpeta)
{
    QStringList encontrados;
    QDir dir(carpeta);
    for (const QString &patron : patrones) {
        // Names are matched without regard to case, as the system's file search does.
        const QStringList nombres =
            dir.entryList({patron}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
        for (const QString &n : nombres)
            if (!encontrados.contains(n))
                encontrados << n;
    }
    return encontrados;
}

QList<FrmRecuperaSQL::CopiaEncontrada> FrmRecuperaSQL::BuscarCopias(const QStringList &patrones, const QString &carpeta)
{
    // The folder itself and the weekday folders the backup tool writes into.
    QStringList carpetas{carpeta};
    // Dates 1 to 7 January 2024 run Monday to Sunday, giving the seven weekday folder names.
    // findNoCase finds each folder whatever its case, and missing ones are skipped.
    for (int d = 1; d <= 7; ++d) {
        const QString dia = paths::findNoCase(carpeta, NombreDiaSemana(QDate(2024, 1, d)));  // 1/1/2024 is a Monday
        if (QFileInfo(dia).isDir())
            carpetas << dia;
    }
    struct Grupo
    {
        QDateTime masNueva;
        QList<CopiaEncontrada> copias;
    };
    QList<Grupo> grupos;
    for (const QString &c : std::as_const(carpetas)) {
        // masNueva starts invalid and becomes the newest modification time in the folder. Folders
        // with no matches are dropped.
        Grupo g;
        for (const QString &f : ListarFicherosCopia(patrones, c)) {
            const QFileInfo fi(QDir(c).filePath(f));
            g.copias.append({c, f, fi.lastModified()});
            g.masNueva = qMax(g.masNueva, fi.lastModified());
        }
        if (!g.copias.isEmpty())
            grupos << g;
    }
    // Newest night first; within a folder, in the order of the patterns.
    std::stable_sort(grupos.begin(), grupos.end(),
                     [](const Grupo &a, const Grupo &b) { return a.masNueva > b.masNueva; });
    QList<CopiaEncontrada> todas;
    for (const Grupo &g : std::as_const(grupos))
        todas << g.copias;
    return todas;
}

void FrmRecuperaSQL::LeerCarpetaCopias(QChar letra)
{
    const ProgramaRecuperable p = ProgramaDeLetra(letra);
    const QStringList patrones = PatronesPrograma(letra);
    // The database expected is the current year's one, so a program whose database for this year
    // is missing cannot list copies.
    const QString base = BaseDatosPrograma(letra, Clock::today().year());
    const QString datos = SqlToolState().CarpetaDatos;
    const bool existeBase = !p.letra.isNull() && !datos.trimmed().isEmpty()
                            && QFileInfo(paths::findNoCase(paths::local(datos), base)).isFile();
    if (!existeBase) {
        // The window stays: another program can be chosen.
        aviso(QStringLiteral("No existe la base de datos de ") + p.nombreMensaje
                  + QStringLiteral(" en el directorio seleccionado."),
              64);
        cmbProg->setFocus();
        return;
    }
    const QString carpeta = Txtdes->text().trimmed();
    // An empty field gives an empty local path, which the next check reports without naming a
    // folder.
    const QString local = carpeta.isEmpty() ? QString() : QDir::cleanPath(paths::local(carpeta));
    // Messages name the folder as it is on this computer.
    const QString nombreCarpeta = QDir::toNativeSeparators(local.isEmpty() ? carpeta : local);
    if (local.isEmpty() || !QFileInfo(local).isDir()) {
        aviso(QStringLiteral("No existe el directorio en donde buscar las copias de seguridad.")
                  + (carpeta.isEmpty() ? QString() : QStringLiteral("\r\n") + nombreCarpeta),
              64);
        Txtdes->setFocus();
        return;
    }
    const QList<CopiaEncontrada> copias = BuscarCopias(patrones, local);
    if (copias.isEmpty()) {
        aviso(QStringLiteral("No existen Ficheros de copias de seguridad en la Carpeta: ") + nombreCarpeta
                  + QStringLiteral(" (ni en sus carpetas por día de la semana)"),
              64);
        Txtdes->setFocus();
        return;
    }
    LstVrec->clear();
    try {
        for (const CopiaEncontrada &c : copias) {
            // Drops the last four characters, the extension, for example "EMP2024.bak" to
            // "EMP2024". This name is both the database restored and, with ".bak" added back, the
            // file read.
            const QString nombre = c.fichero.left(c.fichero.size() - 4);
            const DescripcionCopia d = DescribirCopia(nombre, letra);
            auto *item = new QTreeWidgetItem(LstVrec);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(ColM, Qt::Unchecked);
            item->setText(ColContenido, d.contenido);
            item->setText(ColFecha, c.fecha.toString(QStringLiteral("dd/MM/yyyy")));
            item->setText(ColFichero, nombre);
            item->setText(ColEjercicio, d.ejercicio);
            item->setText(ColTipo, d.tipo);
            // "." marks the chosen folder itself; weekday folders show only their last name, with
            // the full path in the tooltip.
            item->setText(ColCarpeta, c.carpeta == local ? QStringLiteral(".") : QFileInfo(c.carpeta).fileName());
            item->setToolTip(ColCarpeta, QDir::toNativeSeparators(c.carpeta));
            // Cmdrecup_Click reads this folder, so each row is restored from the folder it was
            // found in.
            item->setData(ColM, RolCarpeta, c.carpeta);  // restored from where it was read
        }
    } catch (const BvError &e) {
        aviso(e.descripcion(), 0);
        return;
    }
    // Each column as wide as its longest text: nothing is cut while the list has room.
    for (int c = ColM; c < ColCarpeta; ++c)
        LstVrec->resizeColumnToContents(c);
    if (LstVrec->topLevelItemCount() > 0)
        LstVrec->setFocus();
    else
        aviso(QStringLiteral("No existen Ficheros de copias de seguridad en la Ruta: ") + nombreCarpeta, 0);
}

bool FrmRecuperaSQL::RecuperarBaseDatos(const QString &carpeta, const QString &base, const QString &fichero,
                                        QString &error)
{
    // The bar and label show only while a restore runs; both are reset and hidden again before
    // returning.
    PBar->setValue(0);
    PBar->show();
    Lblpro->setText(QStringLiteral("Recupeando fichero: ") + base);
    Lblpro->show();
    repaint();
    const Recuperador &recuperar = g_recuperador ? g_recuperador : Recuperador(recuperacionReal);
    // The callback pumps events so the bar repaints during the restore. The caller disables the
    // controls so those events cannot start another action.
    error = recuperar(SqlToolState().NomServidor, base, QDir(carpeta).filePath(fichero), [this](int p) {
        PBar->setValue(p);
        QApplication::processEvents();
    });
    PBar->setValue(0);
    PBar->hide();
    return error.isEmpty();
}

// Each checked row is handled in turn: confirmation, name check, an extra confirmation for two
// names, then the restore. The outcomes are gathered into one closing message.
void FrmRecuperaSQL::Cmdrecup_Click()
{
    QList<QTreeWidgetItem *> marcados;
    for (int i = 0; i < LstVrec->topLevelItemCount(); ++i)
        if (LstVrec->topLevelItem(i)->checkState(ColM) == Qt::Checked)
            marcados << LstVrec->topLevelItem(i);
    if (marcados.isEmpty()) {
        aviso(QStringLiteral("Debe elegir un fichero a recuperar"), 64);
        LstVrec->setFocus();
        return;
    }
    // The rows and the program stay as they are until the last restore ends.
    const TrabajoEnCurso enCurso;
    // The controls are disabled for the whole batch, and the scope guard re-enables them on every
    // way out, including exceptions.
    const QList<QWidget *> mandos{Cmdrecup, Cmdleer, Cmdsalir, cmbProg, Txtdes};
    for (QWidget *w : mandos)
        w->setEnabled(false);
    mnuConfi->setEnabled(false);
    const auto rehabilitar = qScopeGuard([&] {
        for (QWidget *w : mandos)
            w->setEnabled(true);
        mnuConfi->setEnabled(true);
    });
    QStringList resultado;
    bool fallo = false;
    for (QTreeWidgetItem *item : marcados) {
        const QString contenido = item->text(ColContenido);
        const QString fichero = item->text(ColFichero);
        const QString pregunta = QStringLiteral("AL RECUPERAR LOS DATOS SE BORRARAN LOS DATOS ACTUALES\r\n\r\n"
                                                "¿ Está seguro de recuperar los datos de la empresa: ")
                                 + contenido + QStringLiteral("\r\ncuya fecha de copia es: ")
                                 + item->text(ColFecha) + QStringLiteral(" ?");
        // A row the user declines, or one with an empty file name, is skipped and adds nothing to
        // the result.
        if (aviso(pregunta, 32 + 4) != 6 || fichero.isEmpty())
            continue;
        // An invalid name is counted as a failure without asking the server.
        if (!NombreBaseValido(fichero)) {
            resultado << fichero + QStringLiteral(": no se recupera, el nombre no es válido para una base de datos.");
            fallo = true;
            continue;
        }
        const QString mayus = fichero.toUpper();
        // Only names starting with that prefix (type "G") or exactly that name (type "M") need the
        // second confirmation. Declining skips the row silently.
        if (mayus.startsWith(QLatin1String("BRIVANE")) || mayus == QLatin1String("MODELOS")) {
            const QString tipo = mayus.startsWith(QLatin1String("BRIVANE")) ? QStringLiteral("G") : QStringLiteral("M");
            if (!copias::ConfirmarRecuperacionCritica(ConfirmacionCritica::Variante::Herramientas, tipo,
                                                      QString(m_letra), this))
                continue;
        }
        QString error;
        const QString carpeta = item->data(ColM, RolCarpeta).toString();
        // Cleared per row so a previous row's missing checksum is not reported for this one.
        g_sinSumaControl = false;
        if (RecuperarBaseDatos(carpeta, fichero, fichero + QStringLiteral(".bak"), error)) {
            resultado << fichero
                             + (g_sinSumaControl ? QStringLiteral(": recuperada. La copia no lleva suma de control: "
                                                                  "solo se ha comprobado su estructura.")
                                                 : QStringLiteral(": recuperada."));
        } else {
            // The record beside the copy failed it, and is shown to be what is wrong, or may be:
            // the clerk may do without it, knowing what that restores.
            const QString copia = QDir(carpeta).filePath(fichero + QStringLiteral(".bak"));
            // Only with the embedded engine can the checksum record beside the copy be blamed;
            // every other engine treats the failure as the copy's own.
            const db::Fault culpa = db::configuredEngine() == db::EngineKind::Embedded ? db::recordFault(copia)
                                                                                        : db::Fault::Copy;
            if (culpa != db::Fault::Copy) {
                // another user's record in a shared folder may not be the clerk's to remove
                const QString registro = db::checksumFile(copia);
                const QString dueno = safefiles::otherOwner(registro);
                const bool carpeta = QFileInfo(registro).isDir() && !QFileInfo(registro).isSymLink();
                const QString eso = carpeta ? QStringLiteral("esa carpeta") : QStringLiteral("ese archivo");
                // With no other owner, the user is told to remove the record; otherwise the owner
                // is named and copying the .bak alone to another folder is offered.
                if (dueno.isEmpty())
                    error += QStringLiteral(" Si no tiene otra, quite %1 y vuelva a recuperar esta: entonces "
                                            "solo se comprobará su estructura.")
                                 .arg(eso);
                else
                    error += QStringLiteral(" Si no tiene otra, quite %1 (es del usuario %2: si usted no "
                                            "puede %3, pídaselo a él) o copie '%4' sola a otra carpeta y "
                                            "recupérela desde allí: entonces solo se comprobará su estructura.")
                                 .arg(eso, dueno, carpeta ? QStringLiteral("quitarla") : QStringLiteral("quitarlo"),
                                      QDir::toNativeSeparators(copia));
                // Added when it is unclear whether the record or the copy is at fault, since
                // restoring without the record could load damaged data.
                if (culpa == db::Fault::Unknown)
                    error += QStringLiteral(" Así se recupera una copia que puede estar dañada: si lo está, los datos "
                                            "recuperados también lo estarán.");
            }
            resultado << fichero + QStringLiteral(": NO se ha recuperado. ") + error;
            fallo = true;
        }
        // Hidden after every restored or failed row; skipped rows leave it as it was.
        Lblpro->hide();
        repaint();
    }
    // Shown once per click, only if some row reached an outcome; one failure is enough to choose
    // the failure flags for the whole message.
    if (!resultado.isEmpty())
        aviso(QStringLiteral("Resultado de la recuperación:\r\n") + resultado.join(QStringLiteral("\r\n")),
              fallo ? 16 : 64);
}

void FrmRecuperaSQL::SalirPrograma()
{
    // Exiting from the main window, when there is one, ends the whole program rather than closing
    // just this window.
    if (Frmini1 *m = Frmini1::actual())
        m->SalirPrograma();
    else
        close();
}

void FrmRecuperaSQL::buscarCarpeta()
{
    Txtdes->setText(ElegirCarpeta(this, QStringLiteral("Directorio de Copias")));
    Txtdes->setFocus();
}

void FrmRecuperaSQL::menuConfiguracion()
{
    // The backup settings are reloaded only when the configuration window reports true.
    if (MostrarConfiguracion())
        CargarConfiguracionCopias();
}

void FrmRecuperaSQL::keyReleaseEvent(QKeyEvent *e)
{
    // Escape exits on key release; every other key goes to the base class.
    if (e->key() == Qt::Key_Escape) {
        SalirPrograma();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

} // namespace bv::sqltools
