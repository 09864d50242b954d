// The restore wizard: the copies of a folder read back by their names, the files of a copy
// read back by theirs, and copies made by the copy run restored back into the live databases.

#include "appstate.h"
#include "archiver.h"
#include "basedatos.h"
#include "carpetacopias.h"
#include "clock.h"
#include "controles.h"
#include "copiasasistente.h"
#include "dialogs.h"
#include "ficherosrecuperar.h"
#include "frmasiscopias.h"
#include "frmasisrec.h"
#include "frmconfirmacion.h"

#include "copiastestdb.h"

#include "funcionessqlite.h"
#include "motorsqlite.h"
#include "recuperacionmotor.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

#include <archive.h>
#include <archive_entry.h>

// Qt Test runs each private slot as a test function: init before each one and cleanup after it,
// and each "_data" slot supplies the rows of the slot named like it. The helpers drive FrmAsisRec
// page by page the way a user would: page 1 is the folder, page 2 the list of copies, page 3 the
// files of the chosen copy. m_dialogs records every message text shown and supplies the scripted
// answers.
class TstFrmAsisRec : public QObject
{
    Q_OBJECT

private slots:
    // Each test gets a fresh set of databases, a fresh dialog script and a fixed clock, so no test
    // depends on another's leftovers.
    void init();
    void cleanup();

    void describirFichero_data();
    void describirFichero();
    void planFilaEmpresas_data();
    void planFilaEmpresas();
    void carpetaOrigen();
    void carpetaEnCualquierForma_data();
    void carpetaEnCualquierForma();
    void listaDeCopias();
    void columnasSinCortar();
    void copiaRechazada_data();
    void copiaRechazada();
    void copiaQueNoEsUnFichero();
    void otraCopiaEnCurso();
    void enlaceEnLaCarpetaDeTrabajo();
    void recuperarEmpresaCompleta();
    void recuperarConUnNo();
    void copiaAjena();
    void recuperarAgenda();
    void recuperarNomina();
    void recuperarEmpresaConAno();
    void columnaRenombrada();
    void empresaEnUso();
    void empresaParcialFallida();
    void confirmacionCritica_data();
    void confirmacionCritica();
    void archivoHostil_data();
    void archivoHostil();

private:
    QString copiar(const QString &letra, const QString &ambito, QStringList empresas = {}, const QString &ano = {});
    QString copiar(bv::copias::PeticionCopia p);
    void hastaPagina3(FrmAsisRec &f, const QString &archivo);
    void elegirPrimera(FrmAsisRec &f);
    QStringList filas(QTreeWidget *l, int columna);
    static QStringList valores(const QString &sql, const QString &cadena);
    void marcar(FrmAsisRec &f, const QString &fichero);
    std::unique_ptr<CopiasTestDb> m_db;
    std::unique_ptr<bv::ScriptedDialogs> m_dialogs;
    QString m_destino;
};

void TstFrmAsisRec::init()
{
    // A new CopiasTestDb on every init replaces the previous one, so rows inserted by one test
    // never reach the next.
    m_db = std::make_unique<CopiasTestDb>(QStringLiteral("copias"), QStringList{"BvCon", "BvOsi", "BvNom"});
    // m_destino is used as a prefix in m_destino + "CopCT.zip", so it ends with a separator;
    // chopped(1) elsewhere yields the bare folder.
    m_destino = m_db->destino;
    // ScriptedDialogs keeps the texts of the messages shown, read through texts(), and answers
    // questions from messageAnswers in order.
    m_dialogs = std::make_unique<bv::ScriptedDialogs>();
    // A fixed clock means the copy and restore runs see the same moment on every run.
    bv::Clock::setFixed(QDateTime(QDate(2012, 3, 14), QTime(10, 0)));
}

// Undoes init and the global hooks in the reverse order they were set up.
void TstFrmAsisRec::cleanup()
{
    // The confirmation hook is cleared because some tests install lambdas that capture their own
    // locals by reference; left set, it would call into a finished test.
    bv::copias::setRespuestaConfirmacion({});
    bv::Clock::reset();
    m_dialogs.reset();
    m_db.reset();
}

// Builds a copy request from the program letter, the scope, the companies and the accounting year,
// then runs it through the other overload.
QString TstFrmAsisRec::copiar(const QString &letra, const QString &ambito, QStringList empresas, const QString &ano)
{
    bv::copias::PeticionCopia p;
    p.letra = letra;
    p.ambito = ambito;
    p.empresas = empresas;
    p.anoCon = ano;
    return copiar(p);
}

// Runs one copy into m_destino. It returns the file name with its extension, or an empty string
// when the run fails, after printing the run's message.
QString TstFrmAsisRec::copiar(bv::copias::PeticionCopia p)
{
    // The work folder is prepared before every run, because EjecutarCopia is called directly here
    // and not through a wizard.
    bv::copias::PrepararCarpetaTrabajo();
    p.destino = m_destino;
    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(p, {});
    if (!r.correcta)
        qWarning() << r.mensaje;
    // For example, a successful run with nombreCopia "CopCT" returns "CopCT" plus the copy
    // extension, which is "CopCT.zip".
    return r.correcta ? r.nombreCopia + bv::copias::extensionCopia() : QString();
}

// Collects one column's text from every top-level row, top to bottom. For example, column 6 of
// LstVdes gives the copy names without extension.
QStringList TstFrmAsisRec::filas(QTreeWidget *l, int columna)
{
    QStringList out;
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        out << l->topLevelItem(i)->text(columna);
    return out;
}

// Runs a query on the given connection and returns each row as its fields joined by '|', with
// nulls read through SinNulo. For example, "SELECT ejer, dia_asi" gives rows such as "2010|1".
QStringList TstFrmAsisRec::valores(const QString &sql, const QString &cadena)
{
    Recordset rs;
    AbrirConsulta(rs, sql, adOpenForwardOnly, cadena);
    QStringList out;
    // The cursor is forward-only, so rows are read once, in order, until EOF_.
    for (; !rs.EOF_(); rs.MoveNext()) {
        QStringList campos;
        for (int i = 0; i < rs.fieldCount(); ++i)
            campos << SinNulo(rs.value(i));
        out << campos.join(QLatin1Char('|'));
    }
    CerrarConsulta(rs);
    return out;
}

// Drives the wizard from the folder page to the file page, choosing the copy named archivo. A
// failing QCOMPARE or QVERIFY here only returns from this helper, so the caller keeps running
// after a failure in it.
void TstFrmAsisRec::hastaPagina3(FrmAsisRec &f, const QString &archivo)
{
    f.Txtdes->setText(m_destino);
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 2);
    // The row is found by the copy's name without its extension, so "CopCT.zip" matches the row
    // whose column 6 reads "CopCT"; the result does not depend on the list's order.
    const int fila = int(filas(f.LstVdes, 6).indexOf(bv::copias::SinExtensionCopia(archivo)));
    QVERIFY(fila >= 0);
    f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(fila));
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 3);
}

// The copies of the folder listed, and the first one chosen.
void TstFrmAsisRec::elegirPrimera(FrmAsisRec &f)
{
    // Unlike hastaPagina3, this does not check where the second click lands, so a refused copy can
    // be tested by checking that the wizard is still on page 2.
    f.Txtdes->setText(m_destino);
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 2);
    f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(0));
    f.CmdSig->click();
}

// Ticks the row whose column 5 holds the given file name; the check box is in column 0.
void TstFrmAsisRec::marcar(FrmAsisRec &f, const QString &fichero)
{
    const int i = int(filas(f.LstVrec, 5).indexOf(fichero));
    // On a miss, the failure message names the file that was not listed.
    QVERIFY2(i >= 0, qPrintable(fichero));
    f.LstVrec->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void TstFrmAsisRec::describirFichero_data()
{
    // Each row gives a file name in a copy, the program letter, and the expected description
    // fields joined by '|'.
    QTest::addColumn<QString>("n");
    QTest::addColumn<QString>("letra");
    QTest::addColumn<QString>("fila");  // cod|ejer|empresa|fichero|tipo
    QTest::newRow("company backup") << "EmpC-12" << "C" << "12|todos|Empresa 12|EmpC-12|Solo Datos";
    QTest::newRow("year marker") << "emp-12-2010" << "C" << "12|2010|Empresa 12|emp-12-2010|Solo Datos";
    // The two digits after "Tareas-" become a year: "10" reads 2010.
    QTest::newRow("agenda marker") << "Tareas-10" << "A" << "|2010| Fichero Tareas|Tareas-10|Dat. Agenda";
    // With nothing after the dash, the year is empty and the file name loses its dash.
    QTest::newRow("agenda, all years") << "Tareas-" << "A" << "|| Fichero Tareas|Tareas|Dat. Agenda";
    QTest::newRow("companies database") << "EmpreConta" << "C" << "|| Fichero de Empresas|EmpreConta|Datos Empresa";
    QTest::newRow("payroll") << "Nomina11" << "N" << "|2011| Fichero Nomina|Nomina11|Datos Nómina";
    QTest::newRow("forms of the copy's year") << "Impresos" << "C" << "|2010| Fichero de Impresos|Impresos|Datos Impresos";
    QTest::newRow("forms database") << "Modelos" << "T" << "|todos| Fichero de Impresos|Modelos|Datos Impresos";
    QTest::newRow("common") << "Comun" << "C" << "|| Fichero Comun|Comun|Datos Comunes";
    QTest::newRow("main database") << "Brivane" << "C" << "|| Fichero Brivane|Brivane|Datos Comunes";
    QTest::newRow("all: company db") << "BvCon12" << "T" << "12|todos|Empresa 12|BvCon12|Datos Empresa";
    QTest::newRow("all: base") << "BVEMPBASE" << "T" << "|| Ficheros Base|BVEMPBASE|Datos Base";
    QTest::newRow("all: main database") << "Brivane" << "T" << "|| Fichero Brivane|Brivane|Datos Comunes";
    QTest::newRow("income tax") << "Renta10_C" << "R" << "|2010| Fichero Renta|Renta10_C|Datos Declaraciones";
    // A name no rule matches keeps only its file name; every other field is empty.
    QTest::newRow("unknown") << "xyz" << "C" << "|||xyz|";
}

void TstFrmAsisRec::describirFichero()
{
    QFETCH(QString, n);
    QFETCH(QString, letra);
    QFETCH(QString, fila);
    // The third argument, "2010", is the year given to the description; the lambda turns a company
    // code into a name, so company rows read "Empresa 12".
    const auto f = bv::copias::DescribirFicheroRecuperar(n, letra, QStringLiteral("2010"), [](qint32 c, const QString &) {
        return QStringLiteral("Empresa %1").arg(c);
    });
    // The fields are joined in the order of the data column: cod|ejer|empresa|fichero|tipo.
    QCOMPARE(QStringList({f.cod, f.ejer, f.empresa, f.fichero, f.tipo}).join('|'), fila);
}

void TstFrmAsisRec::planFilaEmpresas_data()
{
    // Each row gives a file name of a copy, the program letter, and the expected plan fields
    // joined by '|'.
    QTest::addColumn<QString>("fichero");
    QTest::addColumn<QString>("letra");
    QTest::addColumn<QString>("plan");  // part|year|database|action
    QTest::newRow("company backup") << "EmpC-12" << "C" << "12||Bvcon12|restaurar";
    QTest::newRow("modules company") << "EmpO-3" << "O" << "3||Bvosi3|restaurar";
    QTest::newRow("invoicing company") << "EmpF-7" << "F" << "7||Bvemp7|restaurar";
    // A year marker merges into the company's database instead of replacing it, and carries the
    // year taken from its last part.
    QTest::newRow("year marker") << "emp-12-2010" << "C" << "12|2010|Bvcon12|fusionar";
    QTest::newRow("common") << "Comun" << "C" << "C||Comun|restaurar";
    // The same companies file maps to the database Empreconta under letter O here, and to Empresas
    // under F in the next row.
    QTest::newRow("companies, accounting") << "EmpreConta" << "O" << "E||Empreconta|restaurar";
    QTest::newRow("companies, invoicing") << "Empresas" << "F" << "E||Empresas|restaurar";
    QTest::newRow("main database") << "Brivane" << "C" << "B||Brivane|general";
    QTest::newRow("forms") << "Impresos" << "F" << "I||Impresos|general";
    QTest::newRow("unknown") << "Xyz" << "C" << "X|||nada";
    // A year marker with no numeric company gives no database and therefore no action.
    QTest::newRow("year without a company") << "a-b-2010" << "C" << "b|2010||nada";
}

void TstFrmAsisRec::planFilaEmpresas()
{
    QFETCH(QString, fichero);
    QFETCH(QString, letra);
    QFETCH(QString, plan);
    using A = bv::copias::PlanFilaEmpresas::Accion;
    const auto p = bv::copias::PlanificarFilaEmpresas(fichero, letra);
    // Any action other than the three named reads as "nada".
    const char *accion = p.accion == A::Restaurar ? "restaurar"
                         : p.accion == A::Fusionar ? "fusionar"
                         : p.accion == A::General  ? "general"
                                                   : "nada";
    QCOMPARE(QStringList({p.parte, p.ano, p.base, QString::fromLatin1(accion)}).join('|'), plan);
}

// Page 1: the proposed folder, a folder that does not exist, and a folder without copies each keep
// the wizard where it is with a message.
void TstFrmAsisRec::carpetaOrigen()
{
    FrmAsisRec f;
    f.show();
    QCOMPARE(f.windowTitle(), QStringLiteral("Asistente para Recuperar copias de Seguridad"));
    // The last copy folder, while it exists.
    QCOMPARE(f.Txtdes->text(), bv::copias::LeerUltimaRuta());
    // The proposed folder must exist on disk.
    QVERIFY(QFileInfo(f.Txtdes->text()).isDir());
    // A missing folder leaves the wizard on page 1.
    f.Txtdes->setText(m_db->tmp.path() + "/no-existe");
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 1);
    QCOMPARE(m_dialogs->texts().last(), QStringLiteral("No existe el directorio en donde buscar las copias de seguridad"));
    // A folder without copies.
    f.Txtdes->setText(m_destino.chopped(1));
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 1);
    QVERIFY(m_dialogs->texts().last().startsWith("No existen Ficheros de copias de seguridad en la Carpeta:"));
}

void TstFrmAsisRec::carpetaEnCualquierForma_data()
{
    // The row's text is a template in which %1 becomes the copy folder.
    QTest::addColumn<QString>("escrita");  // %1: the folder, with this system's separators
    QTest::newRow("plain") << "%1";
    QTest::newRow("trailing separator") << "%1/";
    // The C++ literal holds two backslashes, surrounded by spaces that the wizards must trim.
    QTest::newRow("backslashes and spaces") << "  %1\\\\ ";
}

// The folder of the copies, typed in any form, is one folder: the copy is made in it, the
// wizards propose it again, and the copy log and the restore's messages name it alike.
void TstFrmAsisRec::carpetaEnCualquierForma()
{
    QFETCH(QString, escrita);
    // carpeta is the bare folder in native separators: the form both wizards are expected to store
    // and show back.
    const QString carpeta = QDir::toNativeSeparators(m_destino.chopped(1));
    QString texto = escrita.arg(carpeta);
    // For the backslash row, every '/' becomes '\\', so the whole path is typed with backslashes.
    if (escrita.contains('\\'))
        texto.replace('/', '\\');
    {
        // The copy wizard lives only in this block, so it is gone before the restore wizard opens.
        FrmAsisCopias c;
        c.show();
        c.Txtdes->setText(texto);
        // Accounting is chosen and ChkCom is clicked, so the next click runs a copy and the wizard
        // reaches page 4.
        c.CmbApli->setCurrentIndex(c.CmbApli->findText(QStringLiteral("C - Contabilidad")));
        c.CmdSig->click();
        c.ChkCom->click();
        c.CmdSig->click();
        QCOMPARE(c.pagina(), 4);
        QVERIFY2(c.copiaCorrecta(), qPrintable(m_dialogs->texts().join("\n")));
    }
    // The copy lands in the same folder whatever form the path was typed in.
    QVERIFY(QFileInfo(m_destino + "CopCT.zip").isFile());
    // The stored last path is the normalised form, not the typed text.
    QCOMPARE(bv::copias::LeerUltimaRuta(), carpeta);

    FrmAsisRec f;
    f.show();
    QCOMPARE(f.Txtdes->text(), carpeta);
    f.Txtdes->setText(texto);
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 2);
    // CarpetaOrigen holds the normalised folder even though the typed text had trailing separators
    // or spaces.
    QCOMPARE(f.CarpetaOrigen, carpeta);
    f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(0));
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 3);
    marcar(f, "EmpC-1");
    // The answer 6 is the yes to the run's one question.
    m_dialogs->messageAnswers = {6};
    f.CmdSig->click();
    QVERIFY2(m_dialogs->texts().contains("Proceso de Recuperación terminado"), qPrintable(m_dialogs->texts().join("\n")));
    QFile log(m_db->install + "/BvCon/CopConta.acc");
    QVERIFY(log.open(QIODevice::ReadOnly));
    QStringList rutas;  // the folder that ends each line of a copy or a restore
    // Copy and restore entries are the log lines containing " HAC " or " REC "; the last
    // space-separated field of each line is the folder.
    for (const QByteArray &l : log.readAll().split('\n'))
        if (l.contains(" HAC ") || l.contains(" REC "))
            rutas << QString::fromLatin1(l).trimmed().section(' ', -1);
    // There are exactly two such lines, the copy's and the restore's, and both name the folder the
    // same way, in upper case.
    QCOMPARE(rutas, (QStringList{carpeta.toUpper(), carpeta.toUpper()}));
}

void TstFrmAsisRec::listaDeCopias()
{
    // Scope U with company 1 and year 2011 gives the name CopCU-1-2011.zip.
    QCOMPARE(copiar("C", "U", {"1"}, "2011"), QStringLiteral("CopCU-1-2011.zip"));
    QCOMPARE(copiar("C", "T", {"1"}), QStringLiteral("CopCT.zip"));
    FrmAsisRec f;
    f.show();
    f.Txtdes->setText(m_destino);
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 2);
    // The list shows CopCT first, then CopCU-1-2011.
    QCOMPARE(filas(f.LstVdes, 6), (QStringList{"CopCT", "CopCU-1-2011"}));
    // The complete copy's company column is compared exactly, including its two trailing spaces.
    QCOMPARE(filas(f.LstVdes, 4).at(0), QStringLiteral("TODAS LAS EMPRESAS  "));
    // Columns 2 and 3 hold the company code and the year of the one-company copy.
    QCOMPARE(filas(f.LstVdes, 2).at(1), QStringLiteral("1"));
    QCOMPARE(filas(f.LstVdes, 3).at(1), QStringLiteral("2011"));
    QVERIFY(!filas(f.LstVdes, 4).at(1).trimmed().isEmpty());  // the company's name
    // The one-company copy: its files, and the address option shown.
    f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(1));
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 3);
    QCOMPARE(f.LetraCopia, QStringLiteral("C"));
    QVERIFY(f.ChkDir->isVisible());
    // A one-year copy lists only its year marker, emp-1-2011.
    QCOMPARE(filas(f.LstVrec, 5), QStringList{"emp-1-2011"});
    // On page 3 the Next button's caption changes to the action it starts.
    QCOMPARE(f.CmdSig->caption(), QStringLiteral("Recuperar"));
    // Back, and the complete copy: no address option.
    f.CmdAnt->click();
    f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(0));
    f.CmdSig->click();
    QVERIFY(!f.ChkDir->isVisible());
    QVERIFY(filas(f.LstVrec, 5).contains("EmpC-1"));
    // Nothing ticked: the run does not start.
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 3);
    QCOMPARE(m_dialogs->texts().last(), QStringLiteral("Debe elegir un fichero a recuperar"));
    // Cancelled: the unpacked copy does not stay in the work folder, which is free again.
    QVERIFY(!QDir(appState().CarpetaTrabajo).entryList(QDir::Files).isEmpty());
    f.Cmdsal->click();
    QVERIFY(!f.isVisible());
    QCOMPARE(QDir(appState().CarpetaTrabajo).entryList(QDir::Files), QStringList());
    // The lock is taken again only because Cancel released it; the returned lock is a temporary,
    // dropped at the end of the statement.
    QVERIFY(bv::copias::ReservarCarpetaTrabajo()->taken());
}

// The list of files of a copy reads whole: the kinds of file and the names of the shared files
// (a company's own name is as long as it is).
void TstFrmAsisRec::columnasSinCortar()
{
    // An income-tax database and a BvRen folder let a copy with letter R be made.
    m_db->createDatabase(QStringLiteral("Renta11"), QStringLiteral("renta"));
    QVERIFY(QDir(m_db->install).mkpath("BvRen"));
    bv::copias::PeticionCopia p;
    p.letra = "R";
    p.anoResto = "2011";
    // An income-tax copy and a complete accounting copy, so both kinds of shared file are shown.
    const QStringList copias{copiar(p), copiar("C", "T", {"1"})};
    QCOMPARE(copias, (QStringList{"CopR-2011.zip", "CopCT.zip"}));
    QStringList vistas;
    for (const QString &nombre : copias) {
        FrmAsisRec f;
        f.show();
        // Header sections only have meaningful sizes once the window is shown, so widths are read
        // after it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        hastaPagina3(f, nombre);
        for (int i = 0; i < f.LstVrec->topLevelItemCount(); ++i) {
            QTreeWidgetItem *fila = f.LstVrec->topLevelItem(i);
            // Column 6 holds the kind of file, such as "Datos Declaraciones".
            vistas << fila->text(6);
            // Column 0, the check box, is not measured.
            for (int c = 1; c < f.LstVrec->columnCount(); ++c) {
                // Column 3 holds the company name; on rows with a company code in column 1 it may
                // be as long as it is, so it is exempt.
                if (c == 3 && !fila->text(1).isEmpty())
                    continue;
                const int ancho = f.LstVrec->header()->sectionSize(c);
                const int derecha = f.LstVrec->header()->sectionViewportPosition(c) + ancho;
                const int texto = f.LstVrec->fontMetrics().horizontalAdvance(fila->text(c));
                // Each cell must be more than 6 px wider than its text and end inside the
                // viewport. For example, text 120 px wide needs a section of at least 127 px.
                QVERIFY2(ancho > texto + 6 && derecha <= f.LstVrec->viewport()->width(),
                         qPrintable(QStringLiteral("%1: %2 px for %3 px").arg(fila->text(c)).arg(ancho).arg(texto)));
            }
        }
    }
    QVERIFY2(vistas.contains("Datos Declaraciones") && vistas.contains("Datos Empresa"), qPrintable(vistas.join('|')));
}

void TstFrmAsisRec::copiaRechazada_data()
{
    // mensaje is only the start of the expected message, compared with startsWith.
    QTest::addColumn<QString>("clase");
    QTest::addColumn<QString>("mensaje");  // how the message starts
    QTest::newRow("cut off") << "cortada" << "No se puede descomprimir la copia CopCT.zip";
    // a database backup of the copy whose CRC no longer matches its data
    QTest::newRow("entry that is not the one written") << "crc" << "No se puede descomprimir la copia CopCT.zip";
    QTest::newRow("unknown program letter") << "letra" << "La copia CopZT.zip no corresponde a ningún programa";
    // a zip of another program, named like a copy: which file, and that it is no copy of these
    // programs
    QTest::newRow("zip of another program") << "ajeno"
                                            << "El fichero CopCT.zip no es una copia de seguridad de estas "
                                               "aplicaciones: no contiene ninguna copia de sus datos.";
}

// A copy that cannot be restored is refused when it is chosen: the wizard stays on the list of
// copies, says why, and nothing of it stays in the work folder.
void TstFrmAsisRec::copiaRechazada()
{
    QFETCH(QString, clase);
    QFETCH(QString, mensaje);
    // Halving the file cuts off the end of the zip, where the central directory lies.
    if (clase == "cortada") {
        const QString nombre = copiar("C", "T", {"1"});
        QFile z(m_destino + nombre);
        QVERIFY(z.open(QIODevice::ReadWrite));
        QVERIFY(z.resize(z.size() / 2));
    } else if (clase == "crc") {
        // the CRC recorded for the first backup entry, in its central and local headers
        const QString nombre = copiar("C", "T", {"1"});
        QFile z(m_destino + nombre);
        QVERIFY(z.open(QIODevice::ReadWrite));
        // The whole zip is read into memory, patched, and written back at offset 0.
        QByteArray zip = z.readAll();
        // u16 and u32 read little-endian integers, the byte order the zip format stores them in.
        auto u16 = [&](qsizetype at) { return int(quint8(zip[at])) | int(quint8(zip[at + 1])) << 8; };
        auto u32 = [&](qsizetype at) { return qint64(u16(at)) | qint64(u16(at + 2)) << 16; };
        // The last end-of-central-directory record: its offset 16 holds where the central
        // directory starts, and its offset 10 the number of entries.
        const qsizetype fin = zip.lastIndexOf("PK\x05\x06");
        QVERIFY(fin > 0);
        qsizetype at = u32(fin + 16);
        bool cambiada = false;
        // Walks the central directory headers and stops after the first entry ending in ".bak".
        for (int i = 0; i < u16(fin + 10) && !cambiada; ++i) {
            // Offset 28 of a central header is the length of the name, which starts at offset 46.
            const int largo = u16(at + 28);
            if (zip.mid(at + 46, largo).endsWith(".bak")) {
                // Offset 16 of the central header is the entry's CRC-32; flipping its low bit
                // makes it disagree with the data.
                zip[at + 16] = char(zip[at + 16] ^ 0x01);
                // Offset 42 gives the entry's local header, whose CRC sits at offset 14; a zero
                // there is left as it is, so only a recorded value is altered.
                const qsizetype local = u32(at + 42);
                if (u32(local + 14) != 0)
                    zip[local + 14] = char(zip[local + 14] ^ 0x01);
                cambiada = true;
            }
            // Each central header is 46 fixed bytes plus its name, its extra field (length at
            // offset 30) and its comment (length at offset 32).
            at += 46 + largo + u16(at + 30) + u16(at + 32);
        }
        // The test fails if the copy held no ".bak" entry to alter.
        QVERIFY(cambiada);
        // The patch changes no sizes, so writing the same number of bytes from the start replaces
        // the file exactly.
        QVERIFY(z.seek(0) && z.write(zip) == zip.size());
    } else if (clase == "letra") {
        // An empty file whose name carries the letter Z, which matches no program.
        QFile z(m_destino + "CopZT.zip");
        QVERIFY(z.open(QIODevice::WriteOnly));
    } else {
        // The remaining case: a valid zip named CopCT.zip whose only entry is a text file.
        const QString texto = m_db->tmp.path() + "/leeme.txt";
        QFile t(texto);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("otro programa");
        t.close();
        QVERIFY(bv::archiver::writeZip(m_destino + "CopCT.zip", {texto}));
    }
    FrmAsisRec f;
    f.show();
    elegirPrimera(f);
    QCOMPARE(f.pagina(), 2);
    QVERIFY2(m_dialogs->texts().last().startsWith(mensaje), qPrintable(m_dialogs->texts().last()));
    // Whatever was unpacked before the refusal is gone from the work folder.
    QVERIFY(QDir(appState().CarpetaTrabajo).entryList(QDir::Files).isEmpty());
    // Next stays enabled, so another copy can be chosen.
    QVERIFY(f.CmdSig->isEnabled());
}

// A FIFO put where the chosen copy was listed: refused at once, naming it, and nothing of it
// read, unpacked or removed.
void TstFrmAsisRec::copiaQueNoEsUnFichero()
{
    // The copy is made, and only once it is listed is it swapped for a FIFO, so the wizard offers
    // it as an ordinary copy.
    const QString nombre = copiar("C", "T", {"1"});
    QVERIFY(!nombre.isEmpty());
    FrmAsisRec f;
    f.show();
    f.Txtdes->setText(m_destino);
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 2);
    const QString copia = QDir::cleanPath(m_destino + nombre);
    QVERIFY(QFile::remove(copia));
    // The FIFO takes the copy's exact path.
    QVERIFY(::mkfifo(QFile::encodeName(copia).constData(), 0600) == 0);
    f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(0));
    // Opening a FIFO for reading blocks until a writer appears, so a slow click here would mean
    // the wizard opened it.
    QElapsedTimer t;
    t.start();
    f.CmdSig->click();
    // the FIFO is not waited on
    QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(f.pagina(), 2);
    // The message gives the copy's name, then after a blank line the cause with the full path.
    QCOMPARE(m_dialogs->texts().last(),
             QStringLiteral("No se puede descomprimir la copia %1\r\n\r\nNo se puede abrir el fichero comprimido: '%2' "
                            "no es un archivo normal: es una tubería (FIFO).")
                 .arg(nombre, copia));
    // Hidden and system entries are counted too, so not even a partial or temporary file may
    // remain.
    QVERIFY(QDir(appState().CarpetaTrabajo).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .isEmpty());
    // The FIFO is still there: the refusal removed nothing.
    QVERIFY(QFileInfo(copia).exists() && !QFileInfo(copia).isFile());
    QVERIFY(f.CmdSig->isEnabled());
}

void TstFrmAsisRec::otraCopiaEnCurso()
{
    // A copy of this computer is using the work folder: the restore does not unpack into it
    // and says why; the copy's files stay.
    const QString nombre = copiar("C", "T", {"1"});
    QVERIFY(!nombre.isEmpty());
    FrmAsisRec f;
    f.show();
    // The lock is held until the end of the test, standing for another copy run on this computer.
    const std::unique_ptr<bv::WorkFolderLock> copia = bv::copias::ReservarCarpetaTrabajo();
    QVERIFY(copia && copia->taken());
    // A file placed in the work folder as the other run's own.
    QFile suyo(appState().CarpetaTrabajo + "/EmpreConta.bak");
    QVERIFY(suyo.open(QIODevice::WriteOnly));
    suyo.close();
    elegirPrimera(f);
    QCOMPARE(f.pagina(), 2);
    QCOMPARE(m_dialogs->texts().last(), bv::copias::mensajeCarpetaTrabajoOcupada());
    // Only the other run's file remains; the restore neither unpacked into the folder nor cleared
    // it.
    QCOMPARE(QDir(appState().CarpetaTrabajo).entryList(QDir::Files), QStringList{"EmpreConta.bak"});
}

// A link put in the work folder's place, to a folder of files: the restore is refused and names
// it, and neither that nor closing the wizard afterwards empties what the link points to.
void TstFrmAsisRec::enlaceEnLaCarpetaDeTrabajo()
{
    const QString nombre = copiar("C", "T", {"1"});
    QVERIFY(!nombre.isEmpty());
    const QString trabajo = appState().CarpetaTrabajo;
    // The real work folder is removed so that its path can become a link.
    QVERIFY(QDir(trabajo).removeRecursively());
    const QString ajena = m_db->tmp.path() + "/ajena";
    const QStringList bases = {"BvCon1.mdf", "BvCon2.mdf", "Comun.mdf"};
    for (const QString &b : bases) {
        QFile f(ajena + "/" + b);
        // Each file holds the 7 bytes "de otro", a content the restore did not write.
        QVERIFY(QDir().mkpath(ajena) && f.open(QIODevice::WriteOnly) && f.write("de otro") == 7);
    }
    // The work folder's path now points at another folder of files.
    QVERIFY(QFile::link(ajena, trabajo));
    {
        FrmAsisRec f;
        f.show();
        elegirPrimera(f);
        QCOMPARE(f.pagina(), 2);
        // The message names the link's path in native separators.
        QCOMPARE(m_dialogs->texts().last(),
                 QStringLiteral("No se ha podido preparar la carpeta de trabajo de las copias: en su lugar hay un "
                                "enlace, '%1'.")
                     .arg(QDir::toNativeSeparators(trabajo)));
        // Closing the wizard, which after a cancel empties the work folder, must not reach through
        // the link.
        f.Cmdsal->click();
    }
    QVERIFY(QFileInfo(trabajo).isSymLink());
    // The three files are still there, listed in name order.
    QCOMPARE(QDir(ajena).entryList(QDir::Files), bases);
    // Only the link is removed; the folder it pointed to stays.
    QVERIFY(QFile::remove(trabajo));
}

void TstFrmAsisRec::recuperarEmpresaCompleta()
{
    // The connection string for BvCon1, company 1's accounting database.
    const QString cadena = bv::ConnectionString::build("S", "BvCon1", appState().NomServidor);
    // A row present at copy time; it is deleted afterwards, so only the restore can bring it back.
    EjecutarSql("INSERT INTO fpagos (fpa_cod, fpa_des) VALUES (7, 'Giro a 30 días')", cadena);
    const QString nombre = copiar("C", "T", {"1"});
    QVERIFY(!nombre.isEmpty());
    // Afterwards the live database changes.
    EjecutarSql("DELETE FROM fpagos", cadena);
    FrmAsisRec f;
    f.show();
    hastaPagina3(f, nombre);
    // The complete copy's file for company 1.
    marcar(f, "EmpC-1");
    m_dialogs->messageAnswers = {6};  // yes to the one question
    f.CmdSig->click();
    QVERIFY2(m_dialogs->texts().contains("Proceso de Recuperación terminado"), qPrintable(m_dialogs->texts().join("\n")));
    QCOMPARE(valores("SELECT fpa_des FROM fpagos", cadena), QStringList{"Giro a 30 días"});
    QVERIFY(!f.isVisible());  // the run closes the wizard
    // and empties the work folder: its files hold whole databases
    QCOMPARE(QDir(appState().CarpetaTrabajo).entryList(QDir::Files), QStringList());
    // The copy log has the restore's line.
    QFile log(m_db->install + "/BvCon/CopConta.acc");
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains(" REC "));
}

void TstFrmAsisRec::recuperarConUnNo()
{
    // The same row set-up as the complete restore, with a second file ticked.
    const QString cadena = bv::ConnectionString::build("S", "BvCon1", appState().NomServidor);
    EjecutarSql("INSERT INTO fpagos (fpa_cod, fpa_des) VALUES (7, 'Giro')", cadena);
    const QString nombre = copiar("C", "T", {"1"});
    EjecutarSql("DELETE FROM fpagos", cadena);
    FrmAsisRec f;
    f.show();
    hastaPagina3(f, nombre);
    marcar(f, "EmpC-1");
    marcar(f, "Comun");
    // Answers are consumed in the order the files are listed, not the order they were ticked.
    m_dialogs->messageAnswers = {7, 6};  // in list order: no to Comun, yes to EmpC-1
    f.CmdSig->click();
    // The "no" for Comun did not stop EmpC-1 from being restored.
    QCOMPARE(valores("SELECT fpa_des FROM fpagos", cadena), QStringList{"Giro"});
    // One "no": no closing message and no log line.
    QVERIFY(!m_dialogs->texts().contains("Proceso de Recuperación terminado"));
    QFile log(m_db->install + "/BvCon/CopConta.acc");
    QVERIFY(log.open(QIODevice::ReadOnly));  // the copy's own line
    QVERIFY(!log.readAll().contains(" REC "));
}

void TstFrmAsisRec::copiaAjena()
{
    // A copy whose database backup is not one this system made.
    const QString cadena = bv::ConnectionString::build("S", "BvCon1", appState().NomServidor);
    EjecutarSql("INSERT INTO fpagos (fpa_cod, fpa_des) VALUES (7, 'Giro')", cadena);
    // A file named like a company backup, but filled with arbitrary bytes instead of a backup made
    // by the copy run.
    const QString ajeno = m_db->tmp.path() + "/EmpC-1.bak";
    QFile b(ajeno);
    QVERIFY(b.open(QIODevice::WriteOnly));
    b.write(QByteArray("TAPE") + QByteArray(4096, '\x01'));
    b.close();
    // Zipped under a copy name, so the wizard lists it and unpacks it.
    QVERIFY(bv::archiver::writeZip(m_destino + "CopCT.zip", {ajeno}));
    FrmAsisRec f;
    f.show();
    hastaPagina3(f, "CopCT.zip");
    marcar(f, "EmpC-1");
    m_dialogs->messageAnswers = {6};
    f.CmdSig->click();
    QVERIFY2(m_dialogs->texts().last().startsWith("La recuperación no se ha completado"),
             qPrintable(m_dialogs->texts().last()));
    // The failure message names the rejected backup file.
    QVERIFY(m_dialogs->texts().last().contains("EmpC-1.bak"));
    // The live row is untouched by the failed restore.
    QCOMPARE(valores("SELECT fpa_des FROM fpagos", cadena), QStringList{"Giro"});
}

void TstFrmAsisRec::recuperarAgenda()
{
    // Tasks of two users; the copy holds the copying user's tasks of 2011.
    const QString b = appState().Conexiones.Principal;
    // Empties the tasks in the main database so only the four rows below exist.
    EjecutarSql("DELETE FROM tareas", b);
    // Users 001 and 002, with start dates written as day/month/year; only task 4 falls in 2010.
    for (const char *t : {"(1, '001', 'Cierre trimestral', '15/03/2011')", "(2, '001', 'Modelo 303', '20/04/2011')",
                          "(3, '002', 'Visita cliente', '16/05/2011')", "(4, '001', 'Del año anterior', '14/06/2010')"})
        EjecutarSql(QStringLiteral("INSERT INTO tareas (id, usu, Asunto, Fecha_Comienzo) VALUES ") + QString::fromUtf8(t), b);
    bv::copias::PeticionCopia p;
    p.letra = "A";
    // Scope A with year 2011 gives the name CopA-2011.zip.
    p.ambito = "A";
    p.anoResto = "2011";
    const QString nombre = copiar(p);
    QCOMPARE(nombre, QStringLiteral("CopA-2011.zip"));
    // Afterwards the copying user drops a task and adds one; the other user edits his.
    EjecutarSql("DELETE FROM tareas WHERE id = 2", b);
    EjecutarSql("INSERT INTO tareas (id, usu, Asunto, Fecha_Comienzo) VALUES (5, '001', 'Posterior', '17/06/2011')", b);
    EjecutarSql("UPDATE tareas SET Asunto = 'Visita aplazada' WHERE id = 3", b);
    FrmAsisRec f;
    f.show();
    hastaPagina3(f, nombre);
    // The copy's only file is Tareas-11, listed with the year 2011.
    QCOMPARE(filas(f.LstVrec, 5), QStringList{"Tareas-11"});
    QCOMPARE(filas(f.LstVrec, 2), QStringList{"2011"});
    marcar(f, "Tareas-11");
    m_dialogs->messageAnswers = {6};
    f.CmdSig->click();
    QVERIFY2(m_dialogs->texts().contains("Proceso de Recuperación terminado"), qPrintable(m_dialogs->texts().join("\n")));
    // The copying user's tasks of 2011 are the copy's; his 2010 task and the other user's stay.
    QCOMPARE(valores("SELECT id, usu, Asunto FROM tareas ORDER BY id", b),
             (QStringList{"1|001|Cierre trimestral", "2|001|Modelo 303", "3|002|Visita aplazada",
                          "4|001|Del año anterior"}));
}

void TstFrmAsisRec::recuperarNomina()
{
    // Creates the payroll database Nomina11 from the "nomina" template.
    m_db->createDatabase(QStringLiteral("Nomina11"), QStringLiteral("nomina"));
    const QString nomina = bv::ConnectionString::build("S", "Nomina11", appState().NomServidor);
    const QString b = appState().Conexiones.Principal;
    EjecutarSql("INSERT INTO personal (opecod, regimen) VALUES ('0001', 'G')", nomina);
    EjecutarSql("INSERT INTO personal (opecod, regimen) VALUES ('0002', 'G')", nomina);
    // One notice of the payroll program (N) and one of accounting (C) in the main database.
    EjecutarSql("INSERT INTO avisos (apli, ope, linea, texto) VALUES ('N', 1, 1, 'Alta pendiente')", b);
    EjecutarSql("INSERT INTO avisos (apli, ope, linea, texto) VALUES ('C', 1, 1, 'Cierre contable')", b);
    bv::copias::PeticionCopia p;
    p.letra = "N";
    p.anoResto = "2011";
    // general is set, so the main database goes into the copy, whose name becomes CopNG-11.zip.
    p.general = true;
    const QString nombre = copiar(p);
    QCOMPARE(nombre, QStringLiteral("CopNG-11.zip"));
    // Afterwards: the payroll changes, and so do the notices of both programs.
    EjecutarSql("DELETE FROM personal WHERE opecod = '0002'", nomina);
    EjecutarSql("INSERT INTO personal (opecod, regimen) VALUES ('0003', 'G')", nomina);
    EjecutarSql("DELETE FROM avisos WHERE apli = 'N'", b);
    EjecutarSql("UPDATE avisos SET texto = 'Cierre hecho' WHERE apli = 'C'", b);
    int confirmaciones = 0;
    // Counts the critical confirmations asked; none are expected, because the main database is
    // merged instead of replaced.
    bv::copias::setRespuestaConfirmacion([&](bv::ConfirmacionCritica &) { ++confirmaciones; });
    FrmAsisRec f;
    f.show();
    hastaPagina3(f, nombre);
    QVERIFY(!f.ChkDir->isVisible());
    marcar(f, "Nomina11");
    marcar(f, "Brivane");
    // One yes for each ticked file.
    m_dialogs->messageAnswers = {6, 6};
    f.CmdSig->click();
    QVERIFY2(m_dialogs->texts().contains("Proceso de Recuperación terminado"), qPrintable(m_dialogs->texts().join("\n")));
    // Payroll is back as copied: 0002 returns and 0003 is gone.
    QCOMPARE(valores("SELECT opecod FROM personal ORDER BY opecod", nomina), (QStringList{"0001", "0002"}));
    // Another program has notices: the main database is not replaced, the payroll's notices
    // are merged back and the accounting's stay as they are now.
    QCOMPARE(confirmaciones, 0);
    QCOMPARE(valores("SELECT apli, texto FROM avisos ORDER BY apli", b),
             (QStringList{"C|Cierre hecho", "N|Alta pendiente"}));
}

// A company's database restored from a copy of some companies, then its company-level tables
// merged: when a merge fails, the company's database is put back as it was too, and the message
// names the table and says nothing was changed.
void TstFrmAsisRec::empresaParcialFallida()
{
    const QString cadena = bv::ConnectionString::build("S", "BvCon1", appState().NomServidor);
    const QString empreconta = appState().Conexiones.EmpreConta;
    EjecutarSql("INSERT INTO fpagos (fpa_cod, fpa_des) VALUES (7, 'Giro')", cadena);
    // A company-level row in EmpreConta, later changed, that the merge would have to write back.
    EjecutarSql("INSERT INTO mascarasconta VALUES (1, 1, 'copia')", empreconta);
    // A copy of company 1 alone, without a year.
    const QString nombre = copiar("C", "U", {"1"});
    EjecutarSql("UPDATE fpagos SET fpa_des = 'Posterior'", cadena);
    EjecutarSql("UPDATE mascarasconta SET mascara = 'viva'", empreconta);
    // the live table refuses every new row (another program's rule)
    bv::db::engine().closeAll();
    sqlite3 *raw = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(bv::db::SqliteEngine::databaseFile(appState().NomServidor, "EmpreConta")).constData(), &raw),
             SQLITE_OK);
    // The trigger aborts every insert into mascarasconta, so the merge of that table must fail.
    QCOMPARE(sqlite3_exec(raw, "CREATE TRIGGER rechazo BEFORE INSERT ON mascarasconta BEGIN SELECT RAISE(ABORT, 'rechazada'); END",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    // Closing the raw connection leaves the trigger in the file for the engine to meet.
    sqlite3_close(raw);
    FrmAsisRec f;
    f.show();
    hastaPagina3(f, nombre);
    marcar(f, "EmpC-1");
    m_dialogs->messageAnswers = {6};
    f.CmdSig->click();
    const QString fin = m_dialogs->texts().last();
    QVERIFY2(fin.startsWith("La recuperación no se ha completado"), qPrintable(fin));
    QVERIFY2(fin.contains("tabla mascarasconta") && fin.contains("No se ha cambiado ningún dato de la empresa 1"), qPrintable(fin));
    QVERIFY2(fin.contains("La base de datos BvCon1 se ha dejado como estaba.", Qt::CaseInsensitive), qPrintable(fin));
    // The company database was put back too: fpagos keeps the value written after the copy.
    QCOMPARE(valores("SELECT fpa_des FROM fpagos", cadena), QStringList{"Posterior"});
    QCOMPARE(valores("SELECT mascara FROM mascarasconta", empreconta), QStringList{"viva"});
}

void TstFrmAsisRec::recuperarEmpresaConAno()
{
    const QString cadena = bv::ConnectionString::build("S", "BvCon1", appState().NomServidor);
    // Diary entries in 2010 and 2011; the copy keeps only 2011's.
    for (const char *v : {"(2010, 1)", "(2011, 2)", "(2011, 3)"})
        EjecutarSql(QStringLiteral("INSERT INTO diario (ejer, dia_asi) VALUES ") + QString::fromLatin1(v), cadena);
    // During the runs, the FrmReInv form is answered by setting its Tag to "S"; the hook is
    // cleared again at the end.
    bv::copias::setRespuestaInversiones([](FrmReInv &f) { f.Tag = QStringLiteral("S"); });
    const QString nombre = copiar("C", "U", {"1"}, "2011");
    QCOMPARE(nombre, QStringLiteral("CopCU-1-2011.zip"));
    // Afterwards: entries of both years change.
    EjecutarSql("DELETE FROM diario WHERE ejer = 2011", cadena);
    EjecutarSql("INSERT INTO diario (ejer, dia_asi) VALUES (2011, 9)", cadena);
    EjecutarSql("INSERT INTO diario (ejer, dia_asi) VALUES (2010, 8)", cadena);
    FrmAsisRec f;
    f.show();
    hastaPagina3(f, nombre);
    QVERIFY(f.ChkDir->isVisible());
    marcar(f, "emp-1-2011");
    m_dialogs->messageAnswers = {6};
    f.CmdSig->click();
    QVERIFY2(m_dialogs->texts().contains("Proceso de Recuperación terminado"), qPrintable(m_dialogs->texts().join("\n")));
    // The year of the copy is merged back; the company's database is not replaced (2010 keeps
    // the entry made after the copy).
    QCOMPARE(valores("SELECT ejer, dia_asi FROM diario ORDER BY ejer, dia_asi", cadena),
             (QStringList{"2010|1", "2010|8", "2011|2", "2011|3"}));
    QFile log(m_db->install + "/BvCon/CopConta.acc");
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains(" REC "));
    bv::copias::setRespuestaInversiones({});
}

// A later version renamed a column of the live company database: the one-year copy still
// carries the old column, whose data the merge would drop. The restore is refused naming the
// copy, the table and the column, and every live table keeps its rows.
void TstFrmAsisRec::columnaRenombrada()
{
    const QString cadena = bv::ConnectionString::build("S", "BvCon1", appState().NomServidor);
    // Rows in three tables of BvCon1, all compared before and after the refused restore.
    for (const char *sql : {"INSERT INTO diario (ejer, dia_asi) VALUES (2011, 1)", "INSERT INTO [plan] VALUES ('430', 'Clientes')",
                            "INSERT INTO predefin VALUES (1, 'Cobro de factura')", "INSERT INTO predefin VALUES (2, 'Pago nómina')"})
        EjecutarSql(QString::fromUtf8(sql), cadena);
    bv::copias::setRespuestaInversiones([](FrmReInv &f) { f.Tag = QStringLiteral("S"); });
    const QString nombre = copiar("C", "U", {"1"}, "2011");
    QCOMPARE(nombre, QStringLiteral("CopCU-1-2011.zip"));
    // An entry made after the copy, which the refused restore must keep.
    EjecutarSql("INSERT INTO diario (ejer, dia_asi) VALUES (2011, 2)", cadena);
    // The engine's connections are closed before the file is altered directly.
    bv::db::engine().closeAll();
    sqlite3 *raw = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(bv::db::SqliteEngine::databaseFile(appState().NomServidor, "BvCon1")).constData(), &raw),
             SQLITE_OK);
    bv::db::registerSqliteFunctions(raw, "BvCon1");  // the live indexes use the engine's collations
    // The copy still has the column pre_des; the live table now calls it pre_texto.
    QCOMPARE(sqlite3_exec(raw, "ALTER TABLE predefin RENAME COLUMN pre_des TO pre_texto", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    const QStringList consultas{"SELECT ejer, dia_asi FROM diario ORDER BY dia_asi", "SELECT * FROM [plan] ORDER BY 1",
                                "SELECT * FROM predefin ORDER BY 1"};
    // Snapshot of the three tables after the rename, compared with them once the restore is
    // refused.
    QList<QStringList> antes;
    for (const QString &c : consultas) antes << valores(c, cadena);
    FrmAsisRec f;
    f.show();
    hastaPagina3(f, nombre);
    marcar(f, "emp-1-2011");
    m_dialogs->messageAnswers = {6};
    f.CmdSig->click();
    const QString fin = m_dialogs->texts().last();
    QVERIFY2(fin.startsWith("La recuperación no se ha completado"), qPrintable(fin));
    // The message names the copy, the company, the table, the column and the database, and states
    // that nothing changed.
    for (const char *parte : {"Copia CopCU-1-2011: no se puede recuperar la empresa 1 porque la tabla predefin", "columna pre_des", "BvCon1",
                              "No se ha cambiado ningún dato de la empresa 1"})
        QVERIFY2(fin.contains(QString::fromUtf8(parte)), qPrintable(fin));
    QVERIFY(!m_dialogs->texts().contains("Proceso de Recuperación terminado"));
    for (int i = 0; i < consultas.size(); ++i) QCOMPARE(valores(consultas[i], cadena), antes[i]);
    QFile log(m_db->install + "/BvCon/CopConta.acc");
    QVERIFY(log.open(QIODevice::ReadOnly));
    // A refused restore writes no REC line to the log.
    QVERIFY(!log.readAll().contains(" REC "));
    bv::copias::setRespuestaInversiones({});
}

// Another program reads the company's database all through a one-year restore: the wizard says
// that it waits, gives up after the restore's time limit naming the database as in use, and
// changes nothing.
void TstFrmAsisRec::empresaEnUso()
{
    const QString cadena = bv::ConnectionString::build("S", "BvCon1", appState().NomServidor);
    EjecutarSql("INSERT INTO diario (ejer, dia_asi) VALUES (2011, 1)", cadena);
    bv::copias::setRespuestaInversiones([](FrmReInv &f) { f.Tag = QStringLiteral("S"); });
    const QString nombre = copiar("C", "U", {"1"}, "2011");
    // A value written after the copy, which must survive.
    EjecutarSql("UPDATE diario SET dia_asi = 7", cadena);
    FrmAsisRec f;
    f.show();
    hastaPagina3(f, nombre);
    marcar(f, "emp-1-2011");
    // The reader's own connection must be the only one open besides the restore's.
    bv::db::engine().closeAll();
    sqlite3 *lector = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(bv::db::SqliteEngine::databaseFile(appState().NomServidor, "BvCon1")).constData(),
                          &lector),
             SQLITE_OK);
    // An open read transaction keeps the reader holding the database for the whole run.
    QCOMPARE(sqlite3_exec(lector, "BEGIN; SELECT count(*) FROM diario;", nullptr, nullptr, nullptr), SQLITE_OK);
    // The previous limit is saved, so it can be restored after the run.
    const int limite = bv::db::restoreWaitLimit();
    // A short limit keeps the wait brief.
    bv::db::setRestoreWaitLimit(1500);
    QStringList vistos;
    QTimer mirar;
    // Every 100 ms the file label is sampled; the timer only fires while the run keeps processing
    // events.
    QObject::connect(&mirar, &QTimer::timeout, &f, [&] { vistos << f.LblFic->text(); });
    mirar.start(100);
    m_dialogs->messageAnswers = {6};
    f.CmdSig->click();
    mirar.stop();
    bv::db::setRestoreWaitLimit(limite);
    // Ending the read transaction before closing releases the database.
    sqlite3_exec(lector, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(lector);
    QVERIFY2(vistos.contains("Esperando: la base de datos BvCon1 está en uso por otro programa..."), qPrintable(vistos.join("\n")));
    const QString fin = m_dialogs->texts().last();
    QVERIFY2(fin.contains("La base de datos 'BvCon1' está en uso por otro programa: no se ha recuperado y no se ha cambiado nada"),
             qPrintable(fin));
    // Nothing changed: the value written after the copy stays.
    QCOMPARE(valores("SELECT ejer, dia_asi FROM diario", cadena), QStringList{"2011|7"});
    bv::copias::setRespuestaInversiones({});
}

void TstFrmAsisRec::confirmacionCritica_data()
{
    // Each row gives a shared file to restore and whether the critical confirmation is accepted.
    QTest::addColumn<QString>("fichero");
    QTest::addColumn<bool>("si");
    QTest::newRow("main database, yes") << "Brivane" << true;
    QTest::newRow("main database, no") << "Brivane" << false;
    QTest::newRow("forms database, yes") << "Impresos" << true;
    QTest::newRow("forms database, no") << "Impresos" << false;
}

void TstFrmAsisRec::confirmacionCritica()
{
    // A complete accounting copy whose main database holds no notes or notices of its own, and
    // whose forms rows were not exported (a copy without the marker): both are offered whole.
    QFETCH(QString, fichero);
    QFETCH(bool, si);
    // Creates the forms database Modelos from the "modelos" template.
    m_db->createDatabase(QStringLiteral("Modelos"), QStringLiteral("modelos"));
    const QString brivane = appState().Conexiones.Principal;
    const QString modelos = bv::ConnectionString::build("S", "Modelos", appState().NomServidor);
    // User 077 reads "Antes" at copy time and "Después" afterwards.
    EjecutarSql("INSERT INTO usuarios (usu, nom) VALUES ('077', 'Antes')", brivane);
    // The forms row has year 2011 at copy time and 2012 afterwards.
    EjecutarSql("INSERT INTO Mod110 (emp, apli, ano) VALUES (1, 'C', 2011)", modelos);
    const QString nombre = copiar("C", "T", {"1"});
    QVERIFY(!nombre.isEmpty());
    {
        // The same copy without the marker of exported forms.
        QTemporaryDir dentro;
        // The copy is unpacked into a temporary folder, which is removed at the end of the block.
        QVERIFY(bv::archiver::extract(m_destino + nombre, dentro.path()));
        // Without this marker, the forms database is offered whole.
        QVERIFY(QFile::remove(dentro.path() + "/ImpreExportado.txt"));
        QStringList todos;
        for (const QFileInfo &fi : QDir(dentro.path()).entryInfoList(QDir::Files))
            todos << fi.filePath();
        // The remaining files are zipped back under the same copy name.
        QVERIFY(bv::archiver::writeZip(m_destino + nombre, todos));
    }
    EjecutarSql("UPDATE usuarios SET nom = 'Después' WHERE usu = '077'", brivane);
    EjecutarSql("UPDATE Mod110 SET Ano = 2012", modelos);
    QStringList preguntadas;
    // Records the kind and program of each question. Yes ticks chkContinua and then clicks
    // Aceptar; no clicks CmdSal.
    bv::copias::setRespuestaConfirmacion([&](bv::ConfirmacionCritica &c) {
        preguntadas << c.Tipo + c.Apli;
        if (si) {
            QTest::mouseClick(c.chkContinua, Qt::LeftButton);
            QTest::mouseClick(c.cmdAceptar, Qt::LeftButton);
        } else {
            QTest::mouseClick(c.CmdSal, Qt::LeftButton);
        }
    });
    FrmAsisRec f;
    f.show();
    hastaPagina3(f, nombre);
    marcar(f, fichero);
    m_dialogs->messageAnswers = {6};
    f.CmdSig->click();
    // Exactly one question: "GC" for the main database, "IC" for the forms database.
    QCOMPARE(preguntadas, QStringList{fichero == "Brivane" ? "GC" : "IC"});
    const bool principal = fichero == QLatin1String("Brivane");
    // The user's name returns to "Antes" only when the main database was chosen and accepted.
    QCOMPARE(valores("SELECT nom FROM usuarios WHERE usu = '077'", brivane),
             QStringList{principal && si ? "Antes" : "Después"});
    // The forms year returns to 2011 only when the forms database was chosen and accepted.
    QCOMPARE(valores("SELECT Ano FROM Mod110", modelos), QStringList{!principal && si ? "2011" : "2012"});
    // Neither answer reports an incomplete restore.
    QVERIFY2(!m_dialogs->texts().join("\n").contains("no se ha completado"), qPrintable(m_dialogs->texts().join("\n")));
}

namespace {

// A zip with entries of any name and kind, as another tool could make it.
void zipHostil(const QString &ruta, const QByteArray &nombre, int tipo, const QByteArray &enlace)
{
    // The archive is written with libarchive in zip format, to the path given.
    struct archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    QCOMPARE(archive_write_open_filename(a, QFile::encodeName(ruta).constData()), ARCHIVE_OK);
    // The bytes every regular entry carries.
    const QByteArray datos("SQLite format 3");
    // Writes one entry. A regular file gets the size of datos and the data itself; any other kind
    // is written with size 0, and with its link target when one is given.
    auto entrada = [&](const QByteArray &n, int t, const QByteArray &l) {
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, n.constData());
        archive_entry_set_filetype(e, t);
        archive_entry_set_perm(e, 0644);
        if (!l.isEmpty())
            archive_entry_set_symlink(e, l.constData());
        archive_entry_set_size(e, t == AE_IFREG ? datos.size() : 0);
        QCOMPARE(archive_write_header(a, e), ARCHIVE_OK);
        if (t == AE_IFREG)
            QCOMPARE(archive_write_data(a, datos.constData(), datos.size()), la_ssize_t(datos.size()));
        archive_entry_free(e);
    };
    // A harmless Comun.bak comes first, so a refusal must also undo what was already unpacked.
    entrada("Comun.bak", AE_IFREG, {});
    entrada(nombre, tipo, enlace);
    // Closing writes the zip's central directory; libarchive then frees the writer.
    QCOMPARE(archive_write_close(a), ARCHIVE_OK);
    archive_write_free(a);
}

} // namespace

void TstFrmAsisRec::archivoHostil_data()
{
    // Each row gives the hostile entry's name, its file type, and a link target for link entries.
    QTest::addColumn<QByteArray>("nombre");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QByteArray>("enlace");
    // A regular entry whose path climbs out of the work folder.
    QTest::newRow("leaves the folder") << QByteArray("../EmpC-1.bak") << int(AE_IFREG) << QByteArray();
    // "@ABS@" is replaced with the absolute path of the test's folder "fuera" before the zip is
    // written.
    QTest::newRow("absolute path") << QByteArray("@ABS@/EmpC-1.bak") << int(AE_IFREG) << QByteArray();
    // A link entry named like a company backup, pointing outside the work folder.
    QTest::newRow("link") << QByteArray("EmpC-1.bak") << int(AE_IFLNK) << QByteArray("@ABS@/objetivo.bak");
}

void TstFrmAsisRec::archivoHostil()
{
    QFETCH(QByteArray, nombre);
    QFETCH(int, tipo);
    QFETCH(QByteArray, enlace);
    const QString cadena = bv::ConnectionString::build("S", "BvCon1", appState().NomServidor);
    // The live row, which must be unchanged after the refusal.
    EjecutarSql("INSERT INTO fpagos (fpa_cod, fpa_des) VALUES (7, 'Giro')", cadena);
    // The folder outside the work folder that the absolute paths and the link target point into.
    const QString fuera = m_db->tmp.path() + "/fuera";
    QVERIFY(QDir().mkpath(fuera));
    // The placeholder becomes the encoded path, so the entry holds an absolute path.
    nombre.replace("@ABS@", QFile::encodeName(fuera));
    enlace.replace("@ABS@", QFile::encodeName(fuera));
    zipHostil(m_destino + "CopCT.zip", nombre, tipo, enlace);
    FrmAsisRec f;
    f.show();
    f.Txtdes->setText(m_destino);
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 2);
    f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(0));
    f.CmdSig->click();
    // Refused whole: nothing in the work folder, nothing outside it, the live data as it was.
    QCOMPARE(f.pagina(), 2);
    QVERIFY2(m_dialogs->texts().last().startsWith("No se puede descomprimir la copia CopCT.zip"),
             qPrintable(m_dialogs->texts().last()));
    // Hidden and system entries are counted, so not even Comun.bak may stay in the work folder.
    QVERIFY(QDir(appState().CarpetaTrabajo).entryList(QDir::Files | QDir::System | QDir::Hidden).isEmpty());
    QVERIFY(QDir(fuera).entryList(QDir::Files | QDir::System | QDir::Hidden).isEmpty());
    // Nothing was placed beside the work folder, where "../EmpC-1.bak" would have landed.
    QVERIFY(!QFileInfo::exists(QFileInfo(appState().CarpetaTrabajo).path() + "/EmpC-1.bak"));
    QCOMPARE(valores("SELECT fpa_des FROM fpagos", cadena), QStringList{"Giro"});
}

// Creates the application object and runs every test slot in the order declared.
QTEST_MAIN(TstFrmAsisRec)
#include "tst_frmasisrec.moc"
