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
#include "frmasisrec.h"
#include "frmconfirmacion.h"

#include "shelltestdb.h"

#include <QTreeWidget>
#include <QtTest>

class TstFrmAsisRec : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void describirFichero_data();
    void describirFichero();
    void carpetaOrigen();
    void listaDeCopias();
    void copiaDanada();
    void letraDesconocida();
    void recuperarEmpresaCompleta();
    void recuperarConUnNo();
    void copiaAjena();

private:
    QString copiar(const QString &letra, const QString &ambito, QStringList empresas = {}, const QString &ano = {});
    void hastaPagina3(FrmAsisRec &f, const QString &archivo);
    QStringList filas(QTreeWidget *l, int columna);
    static QStringList valores(const QString &sql, const QString &cadena);
    void marcar(FrmAsisRec &f, const QString &fichero);
    std::unique_ptr<ShellTestDb> m_db;
    std::unique_ptr<bv::ScriptedDialogs> m_dialogs;
    QString m_destino;
};

void TstFrmAsisRec::init()
{
    m_db = std::make_unique<ShellTestDb>();
    m_db->createDatabase(QStringLiteral("Brivane"), QStringLiteral("brivane"));
    m_db->createDatabase(QStringLiteral("EmpreConta"), QStringLiteral("empreconta"));
    m_db->createDatabase(QStringLiteral("Comun"), QStringLiteral("comun"));
    m_db->createDatabase(QStringLiteral("BvCon1"), QStringLiteral("empresa_con"));
    bv::runSchema(QStringLiteral("muestra"), appState().Conexiones.Principal);
    appState().CodUsu = QStringLiteral("001");
    appState().NomUsu = QStringLiteral("Administrador");
    for (const char *d : {"BvCon", "BvOsi"})
        QDir(m_db->install).mkpath(QString::fromLatin1(d));
    m_destino = m_db->tmp.path() + QStringLiteral("/copias/");
    QDir().mkpath(m_destino);
    m_dialogs = std::make_unique<bv::ScriptedDialogs>();
    bv::Clock::setFixed(QDateTime(QDate(2012, 3, 14), QTime(10, 0)));
}

void TstFrmAsisRec::cleanup()
{
    bv::copias::setRespuestaConfirmacion({});
    bv::Clock::reset();
    m_dialogs.reset();
    m_db.reset();
}

QString TstFrmAsisRec::copiar(const QString &letra, const QString &ambito, QStringList empresas, const QString &ano)
{
    bv::copias::PrepararCarpetaTrabajo();
    bv::copias::PeticionCopia p;
    p.letra = letra;
    p.destino = m_destino;
    p.ambito = ambito;
    p.empresas = empresas;
    p.anoCon = ano;
    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(p, {});
    if (!r.correcta)
        qWarning() << r.mensaje;
    return r.correcta ? r.nombreCopia + bv::copias::extensionCopia() : QString();
}

QStringList TstFrmAsisRec::filas(QTreeWidget *l, int columna)
{
    QStringList out;
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        out << l->topLevelItem(i)->text(columna);
    return out;
}

QStringList TstFrmAsisRec::valores(const QString &sql, const QString &cadena)
{
    Recordset rs;
    AbrirConsulta(rs, sql, adOpenForwardOnly, cadena);
    QStringList out;
    for (; !rs.EOF_(); rs.MoveNext())
        out << SinNulo(rs.value(0));
    CerrarConsulta(rs);
    return out;
}

void TstFrmAsisRec::hastaPagina3(FrmAsisRec &f, const QString &archivo)
{
    f.Txtdes->setText(m_destino);
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 2);
    const int fila = int(filas(f.LstVdes, 6).indexOf(bv::copias::SinExtensionCopia(archivo)));
    QVERIFY(fila >= 0);
    f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(fila));
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 3);
}

void TstFrmAsisRec::marcar(FrmAsisRec &f, const QString &fichero)
{
    const int i = int(filas(f.LstVrec, 5).indexOf(fichero));
    QVERIFY2(i >= 0, qPrintable(fichero));
    f.LstVrec->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void TstFrmAsisRec::describirFichero_data()
{
    QTest::addColumn<QString>("n");
    QTest::addColumn<QString>("letra");
    QTest::addColumn<QString>("fila");  // cod|ejer|empresa|fichero|tipo
    QTest::newRow("company backup") << "EmpC-12" << "C" << "12|todos|Empresa 12|EmpC-12|Solo Datos";
    QTest::newRow("year marker") << "emp-12-2010" << "C" << "12|2010|Empresa 12|emp-12-2010|Solo Datos";
    QTest::newRow("agenda marker") << "Tareas-10" << "A" << "|2010| Fichero Tareas|Tareas-10|Dat. Agenda";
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
    QTest::newRow("unknown") << "xyz" << "C" << "|||xyz|";
}

void TstFrmAsisRec::describirFichero()
{
    QFETCH(QString, n);
    QFETCH(QString, letra);
    QFETCH(QString, fila);
    const auto f = bv::copias::DescribirFicheroRecuperar(n, letra, QStringLiteral("2010"), [](qint32 c, const QString &) {
        return QStringLiteral("Empresa %1").arg(c);
    });
    QCOMPARE(QStringList({f.cod, f.ejer, f.empresa, f.fichero, f.tipo}).join('|'), fila);
}

void TstFrmAsisRec::carpetaOrigen()
{
    FrmAsisRec f;
    f.show();
    QCOMPARE(f.windowTitle(), QStringLiteral("Asistente para Recuperar copias de Seguridad"));
    QCOMPARE(f.Txtdes->text(), QStringLiteral("C:\\"));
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

void TstFrmAsisRec::listaDeCopias()
{
    QCOMPARE(copiar("C", "U", {"1"}, "2011"), QStringLiteral("CopCU-1-2011.zip"));
    QCOMPARE(copiar("C", "T", {"1"}), QStringLiteral("CopCT.zip"));
    FrmAsisRec f;
    f.show();
    f.Txtdes->setText(m_destino);
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 2);
    QCOMPARE(filas(f.LstVdes, 6), (QStringList{"CopCT", "CopCU-1-2011"}));
    QCOMPARE(filas(f.LstVdes, 4).at(0), QStringLiteral("TODAS LAS EMPRESAS  "));
    QCOMPARE(filas(f.LstVdes, 2).at(1), QStringLiteral("1"));
    QCOMPARE(filas(f.LstVdes, 3).at(1), QStringLiteral("2011"));
    QVERIFY(!filas(f.LstVdes, 4).at(1).trimmed().isEmpty());  // the company's name
    // The one-company copy: its files, and the address option shown.
    f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(1));
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 3);
    QCOMPARE(f.LetraCopia, QStringLiteral("C"));
    QVERIFY(f.ChkDir->isVisible());
    QCOMPARE(filas(f.LstVrec, 5), QStringList{"emp-1-2011"});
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
}

void TstFrmAsisRec::copiaDanada()
{
    const QString nombre = copiar("C", "T", {"1"});
    QFile z(m_destino + nombre);
    QVERIFY(z.open(QIODevice::ReadWrite));
    z.resize(z.size() / 2);
    z.close();
    FrmAsisRec f;
    f.show();
    f.Txtdes->setText(m_destino);
    f.CmdSig->click();
    f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(0));
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 2);
    QVERIFY(m_dialogs->texts().last().startsWith("No se puede descomprimir la copia CopCT.zip"));
    // Nothing reached the work folder.
    QVERIFY(QDir(appState().CarpetaTrabajo).entryList(QDir::Files).isEmpty());
    QVERIFY(f.CmdSig->isEnabled());
}

void TstFrmAsisRec::letraDesconocida()
{
    QFile z(m_destino + "CopZT.zip");
    QVERIFY(z.open(QIODevice::WriteOnly));
    z.close();
    FrmAsisRec f;
    f.show();
    f.Txtdes->setText(m_destino);
    f.CmdSig->click();
    f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(0));
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 2);
    QVERIFY(m_dialogs->texts().last().contains("no corresponde a ningún programa"));
}

void TstFrmAsisRec::recuperarEmpresaCompleta()
{
    const QString cadena = bv::ConnectionString::build("S", "BvCon1", appState().NomServidor);
    EjecutarSql("INSERT INTO fpagos (fpa_cod, fpa_des) VALUES (7, 'Giro a 30 días')", cadena);
    const QString nombre = copiar("C", "T", {"1"});
    QVERIFY(!nombre.isEmpty());
    // Afterwards the live database changes.
    EjecutarSql("DELETE FROM fpagos", cadena);
    FrmAsisRec f;
    f.show();
    hastaPagina3(f, nombre);
    marcar(f, "EmpC-1");
    m_dialogs->messageAnswers = {6};  // yes to the one question
    f.CmdSig->click();
    QVERIFY2(m_dialogs->texts().contains("Proceso de Recuperación terminado"), qPrintable(m_dialogs->texts().join("\n")));
    QCOMPARE(valores("SELECT fpa_des FROM fpagos", cadena), QStringList{"Giro a 30 días"});
    QVERIFY(!f.isVisible());  // the run closes the wizard
    // The copy log has the restore's line.
    QFile log(m_db->install + "/BvCon/CopConta.acc");
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains(" REC "));
}

void TstFrmAsisRec::recuperarConUnNo()
{
    const QString cadena = bv::ConnectionString::build("S", "BvCon1", appState().NomServidor);
    EjecutarSql("INSERT INTO fpagos (fpa_cod, fpa_des) VALUES (7, 'Giro')", cadena);
    const QString nombre = copiar("C", "T", {"1"});
    EjecutarSql("DELETE FROM fpagos", cadena);
    FrmAsisRec f;
    f.show();
    hastaPagina3(f, nombre);
    marcar(f, "EmpC-1");
    marcar(f, "Comun");
    m_dialogs->messageAnswers = {7, 6};  // in list order: no to Comun, yes to EmpC-1
    f.CmdSig->click();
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
    const QString ajeno = m_db->tmp.path() + "/EmpC-1.bak";
    QFile b(ajeno);
    QVERIFY(b.open(QIODevice::WriteOnly));
    b.write(QByteArray("TAPE") + QByteArray(4096, '\x01'));
    b.close();
    QVERIFY(bv::archiver::writeZip(m_destino + "CopCT.zip", {ajeno}));
    FrmAsisRec f;
    f.show();
    hastaPagina3(f, "CopCT.zip");
    marcar(f, "EmpC-1");
    m_dialogs->messageAnswers = {6};
    f.CmdSig->click();
    QVERIFY2(m_dialogs->texts().last().startsWith("La recuperación no se ha completado"),
             qPrintable(m_dialogs->texts().last()));
    QVERIFY(m_dialogs->texts().last().contains("EmpC-1.bak"));
    QCOMPARE(valores("SELECT fpa_des FROM fpagos", cadena), QStringList{"Giro"});
}

QTEST_MAIN(TstFrmAsisRec)
#include "tst_frmasisrec.moc"
