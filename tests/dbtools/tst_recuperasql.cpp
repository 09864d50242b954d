// The restore tool: the backup-file kinds and patterns, the scan of a folder, and restores on
// an embedded instance from copies the backup tool made (confirmation, the folder a row was
// read from, failures reported, names that cannot be databases refused, long lists).
#include <QtTest>

#include "herramientatest.h"

#include "copiasrecuperables.h"
#include "frmconfirmacion.h"
#include "frmcopiassql.h"
#include "frmrecuperasql.h"
#include "ficheros.h"
#include "sumacontrol.h"

#include "controles.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <sys/stat.h>

using namespace bv::sqltools;

// Exercises the restore tool through FrmRecuperaSQL and the free functions it relies on. It starts
// with table-driven checks of DescribirCopia, BaseDatosPrograma, PatronesPrograma and
// NombreBaseValido, then scans real folders and runs whole restores against databases the backup
// tool copied. The static helpers build fixtures: programa writes the data folder and settings
// entry a program needs, and copiasDeLunes creates two databases and backs them up. leerNomina and
// marcar then drive the form the way a clerk would. Tests that touch disk build a HerramientaTest,
// which supplies the folder t.copias and the dialog recorder t.dialogos, whose standardAnswers
// queue answers the questions in the order they are asked. cleanup clears the confirmation hook
// and the restorer after every slot, so a lambda installed in one test never answers in the next.
class TstRecuperaSql : public QObject
{
    Q_OBJECT

    // A data folder holding the program's database file, named in the program's settings.
    static void programa(HerramientaTest &t, const QString &ini, const QString &clave, const QString &mdf)
    {
        // The data folder sits under t.copias, so each test gets its own; the scans later look for
        // the program's database file in it by name.
        const QString datos = t.copias.filePath(QStringLiteral("datos"));
        QDir().mkpath(datos);
        // The temporary QFile is destroyed at the end of the statement, which closes it and leaves
        // an empty file whose name is all the scans need.
        QFile(datos + QLatin1Char('/') + mdf).open(QIODevice::WriteOnly);
        // Stores the data folder under `clave` in section Confi; a QVERIFY failure here only
        // returns from this helper, while the calling test carries on.
        QVERIFY(GrabarIni(QStringLiteral("Confi"), clave, datos, QStringLiteral("c:\\dedazire\\") + ini));
    }
    // Backups made by the backup tool into `carpeta`.
    static void copiar(const QString &carpeta)
    {
        // The backup tool reads its destination from the shared SqlToolState, so it is set before
        // the backup form is built.
        SqlToolState().RutaCopias = carpeta;
        SqlToolState().CopDir = QStringLiteral("N");
        // The backup form is built and run while the current tool is Copias, and the tool is
        // switched back so forms built afterwards act as the restore tool.
        setHerramienta(Herramienta::Copias);
        FrmCopiasSQL f;
        QVERIFY(f.RealizarCopias());
        setHerramienta(Herramienta::Recupera);
    }
    // Comun (4 rows) and Brivane (2 rows, the payroll program's data) copied by the backup
    // tool into the weekday folder `lunes`, which is given back (empty when it cannot be).
    static QString copiasDeLunes(HerramientaTest &t)
    {
        // Each database gets the given number of rows, which are the rows the restore tests later
        // compare through datos().
        HerramientaTest::base(QStringLiteral("Comun"), 4);
        HerramientaTest::base(QStringLiteral("Brivane"), 2);
        // The payroll program's settings must point at a folder holding Brivane.mdf, or the
        // payroll scan in leerNomina reports a missing database instead of listing copies.
        programa(t, QStringLiteral("Nomina.ini"), QStringLiteral("RutaNom"), QStringLiteral("Brivane.mdf"));
        t.ajustes(QStringLiteral("N"), QStringLiteral("N"));
        const QString carpeta = t.copias.filePath(QStringLiteral("lunes"));
        // An empty string means setup failed; every caller checks `!carpeta.isEmpty()` so no
        // restore runs against a half-built fixture.
        if (!CargarConfiguracionCopias() || !QDir().mkpath(carpeta)) return {};
        copiar(carpeta);
        return carpeta;
    }
    // Gives one string per row, joining columns 1 onward with '|' and skipping column 0, which
    // holds the check box; a scanned row reads e.g. "Nomina|<date>|Nomina11|11|Solo Datos|.".
    static QStringList filas(QTreeWidget *l)
    {
        QStringList out;
        for (int i = 0; i < l->topLevelItemCount(); ++i) {
            QStringList c;
            for (int col = 1; col < l->columnCount(); ++col)
                c << l->topLevelItem(i)->text(col);
            out << c.join(QLatin1Char('|'));
        }
        return out;
    }
    // Checks every row whose file column equals `fichero` exactly; it never unchecks, so marks
    // from an earlier call stay set, and a name with no row checks nothing.
    static void marcar(QTreeWidget *l, const QString &fichero)
    {
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            if (l->topLevelItem(i)->text(FrmRecuperaSQL::ColFichero) == fichero)
                l->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
    // The payroll program's copies in `carpeta`, listed.
    static void leerNomina(FrmRecuperaSQL &f, const QString &carpeta)
    {
        // Index 2 is the payroll entry, making letra() return 'N'; the folder is typed into Txtdes
        // before the scan, which reads that field.
        f.cmbProg->setCurrentIndex(2);
        f.Txtdes->setText(carpeta);
        f.LeerCarpetaCopias(f.letra());
    }
    // The table's rows in id order, taken before and after a restore to see whether the live
    // database changed or came back to the copy.
    static QStringList datos(const QString &base)
    {
        return DbFixture::rows(QStringLiteral("SELECT id, texto FROM datos ORDER BY id"), DbFixture::db(base));
    }

private slots:
    // Runs after each test function; the empty function objects remove any confirmation hook or
    // restorer a test installed.
    void cleanup()
    {
        bv::copias::setRespuestaConfirmacion({});
        FrmRecuperaSQL::setRecuperador({});
    }

    // Each row is a copy name, a program letter and the expected content|year|kind; the same
    // EmpreConta copy is described differently for each of four letters, and for 'N' its content
    // is empty.
    void kinds_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("descripcion");
        // The year comes from the digits after the prefix: Nomina11 gives "11", while Renta10
        // below gives "Ejercicio 2010".
        QTest::newRow("payroll year") << "Nomina11" << "N" << "Nomina|11|Solo Datos";
        QTest::newRow("invoicing base") << "BvEmpBase" << "F" << "Fic Base Facturas|Todos|Datos Comunes";
        // The company code keeps no leading zeros: BvEmp007 is described as "Empresa 7".
        QTest::newRow("invoicing company") << "BvEmp007" << "F" << "Empresa 7 Facturación|Todos|Solo Datos";
        QTest::newRow("accounting company") << "BvCon12" << "C" << "Empresa 12 Contabilidad|Todos|Solo Datos";
        QTest::newRow("modules company") << "bvosi3" << "O" << "Empresa 3 Estimación|Todos|Solo Datos";
        QTest::newRow("common") << "Comun" << "C" << "Fichero Comun|Todos|Datos Comunes";
        QTest::newRow("main") << "Brivane" << "N" << "Brivane|Todos|Datos Comunes";
        QTest::newRow("forms") << "MODELOS" << "R" << "Fichero de Impresos|Todos|Datos Comunes";
        QTest::newRow("companies") << "Empresas" << "F" << "Empresas Facturación|Todos|Datos Empresa";
        QTest::newRow("addresses, accounting") << "EmpreConta" << "C" << "Empresas Contabilidad|Todos|Datos Empresa";
        QTest::newRow("addresses, modules") << "EmpreConta" << "O" << "Empresas Estimación|Todos|Datos Empresa";
        QTest::newRow("addresses, income tax") << "EmpreConta" << "R" << "Direcciones Renta|Todos|Datos Empresa";
        QTest::newRow("addresses, payroll") << "EmpreConta" << "N" << "|Todos|Datos Empresa";
        QTest::newRow("income tax year") << "Renta10" << "R" << "Ejercicio 2010 de Renta|Todos|Datos Declarantes";
    }
    void kinds()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, letra);
        QFETCH(QString, descripcion);
        // The letter column is a QString so it can be typed in the table; its first character is
        // the QChar the function takes.
        const DescripcionCopia d = DescribirCopia(nombre, letra.at(0));
        QCOMPARE(QStringList({d.contenido, d.ejercicio, d.tipo}).join(QLatin1Char('|')), descripcion);
    }

    void codeThatIsNotANumber()
    {
        // "X1" after the BvEmp prefix is not a number, so DescribirCopia throws BvError instead of
        // returning a description.
        QVERIFY_THROWS_EXCEPTION(BvError, DescribirCopia(QStringLiteral("BvEmpX1"), QLatin1Char('F')));
    }

    void programFiles_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<int>("ano");
        QTest::addColumn<QString>("mdf");
        QTest::addColumn<QString>("patrones");
        // The income-tax database belongs to the previous year: 2011 gives Renta10.mdf and 2010
        // gives Renta09.mdf, while the patterns do not depend on the year.
        QTest::newRow("income tax 2011") << "R" << 2011 << "Renta10.mdf"
                                         << "Renta*.bak Comun.bak Modelos.bak EmpreConta.bak Brivane.bak";
        QTest::newRow("income tax 2010") << "R" << 2010 << "Renta09.mdf"
                                         << "Renta*.bak Comun.bak Modelos.bak EmpreConta.bak Brivane.bak";
        QTest::newRow("invoicing") << "F" << 2011 << "empresas.mdf" << "BvEmp*.bak Comun.bak Empresas.bak Brivane.bak";
        QTest::newRow("payroll") << "N" << 2011 << "Brivane.mdf" << "Nomina*.bak Comun.bak Modelos.bak Brivane.bak";
        // An unknown letter yields an empty database name and no patterns, and joining an empty
        // list gives "".
        QTest::newRow("unknown") << "X" << 2011 << "" << "";
    }
    void programFiles()
    {
        QFETCH(QString, letra);
        QFETCH(int, ano);
        QFETCH(QString, mdf);
        QFETCH(QString, patrones);
        QCOMPARE(BaseDatosPrograma(letra.at(0), ano), mdf);
        QCOMPARE(PatronesPrograma(letra.at(0)).join(QLatin1Char(' ')), patrones);
    }

    void databaseNames_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("valido");
        // In these rows letters, digits and underscore pass, while blanks, brackets, quotes, path
        // separators and the empty name are refused.
        QTest::newRow("plain") << "Nomina11" << true;
        QTest::newRow("underscore") << "Renta_10" << true;
        QTest::newRow("blank") << "Nomina 11" << false;
        // A name that closes a bracketed identifier and appends a second statement must be refused
        // before it can reach any SQL.
        QTest::newRow("bracket") << "Nomina]; DROP DATABASE Brivane --" << false;
        QTest::newRow("quote") << "Nom'ina" << false;
        QTest::newRow("path") << "../Brivane" << false;
        QTest::newRow("empty") << "" << false;
    }
    void databaseNames()
    {
        QFETCH(QString, nombre);
        QFETCH(bool, valido);
        QCOMPARE(NombreBaseValido(nombre), valido);
    }

    void scanListsTheProgramsCopies()
    {
        HerramientaTest t(Herramienta::Recupera);
        // The database file is written as "brivane.MDF" and one copy as "comun.BAK"; both are
        // still found, so matching ignores case.
        programa(t, QStringLiteral("Nomina.ini"), QStringLiteral("RutaNom"), QStringLiteral("brivane.MDF"));
        const QString dir = t.copias.filePath(QStringLiteral("leer"));
        QDir().mkpath(dir);
        // BvCon3.bak and Otro.txt match no payroll pattern and must not be listed, leaving three
        // rows.
        for (const char *f : {"Nomina11.bak", "comun.BAK", "Brivane.bak", "BvCon3.bak", "Otro.txt"})
            QFile(dir + QLatin1Char('/') + QLatin1String(f)).open(QIODevice::WriteOnly);
        // The form's constructor copies RutaCopias into Txtdes, so it is set before the form is
        // built.
        SqlToolState().RutaCopias = dir;
        FrmRecuperaSQL f;
        QCOMPARE(f.Txtdes->text(), dir);
        f.cmbProg->setCurrentIndex(2);  // 3.- Nómina
        QCOMPARE(f.letra(), QLatin1Char('N'));
        f.LeerCarpetaCopias(f.letra());
        // Rows follow the order of the payroll patterns (Nomina*, Comun, Modelos, Brivane), not
        // the order files were made; the dates are today's because the files were just created,
        // and "." marks the scanned folder itself.
        QCOMPARE(filas(f.LstVrec),
                 QStringList({QStringLiteral("Nomina|21/06/2011|Nomina11|11|Solo Datos|."),
                              QStringLiteral("Fichero Comun|21/06/2011|comun|Todos|Datos Comunes|."),
                              QStringLiteral("Brivane|21/06/2011|Brivane|Todos|Datos Comunes|.")})
                     .replaceInStrings(QStringLiteral("21/06/2011"), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
        // A scan that finds copies shows no message.
        QVERIFY(t.dialogos.texts().isEmpty());

        // The other program has no database here: said, and the window stays for another choice.
        f.cmbProg->setCurrentIndex(3);  // 4.- Renta: Renta10.mdf in 2011
        // In 2011 income tax needs Renta10.mdf, which this data folder lacks; the message is shown
        // and the earlier three rows stay listed.
        f.LeerCarpetaCopias(f.letra());
        QCOMPARE(t.dialogos.texts(), QStringList{QStringLiteral("No existe la base de datos de Renta en el directorio seleccionado.")});
        QCOMPARE(f.LstVrec->topLevelItemCount(), 3);
    }

    void scanMessages()
    {
        // Three failures each add one message, in order: a folder that does not exist, a folder
        // with no copies in it or its weekday subfolders, and pressing restore with nothing
        // checked.
        HerramientaTest t(Herramienta::Recupera);
        programa(t, QStringLiteral("Conta.ini"), QStringLiteral("RutaCon"), QStringLiteral("empreConta.mdf"));
        const QString vacia = t.copias.filePath(QStringLiteral("vacia"));
        QDir().mkpath(vacia);
        FrmRecuperaSQL f;
        // Index 4 goes with the Conta.ini settings written above, so the database check passes and
        // only the folder problems are reported.
        f.cmbProg->setCurrentIndex(4);
        f.Txtdes->setText(t.copias.filePath(QStringLiteral("no-existe")));
        f.LeerCarpetaCopias(f.letra());
        f.Txtdes->setText(vacia);
        f.LeerCarpetaCopias(f.letra());
        // With no row checked, the restore button only warns and restores nothing.
        f.Cmdrecup_Click();
        QCOMPARE(t.dialogos.texts(),
                 QStringList({QStringLiteral("No existe el directorio en donde buscar las copias de seguridad.\r\n")
                                  + t.copias.filePath(QStringLiteral("no-existe")),
                              QStringLiteral("No existen Ficheros de copias de seguridad en la Carpeta: ") + vacia
                                  + QStringLiteral(" (ni en sus carpetas por día de la semana)"),
                              QStringLiteral("Debe elegir un fichero a recuperar")}));
    }

    // The backup tool's weekday folders: listed with the folder itself, the newest night first,
    // each row saying its folder and restored from it.
    void weekdayFoldersAreListedNewestFirst()
    {
        HerramientaTest t(Herramienta::Recupera);
        programa(t, QStringLiteral("Nomina.ini"), QStringLiteral("RutaNom"), QStringLiteral("Brivane.mdf"));
        const QString raiz = t.copias.filePath(QStringLiteral("copias"));
        const QDateTime ahora = QDateTime::currentDateTime();
        // Each entry is a folder name and how many days ago its files were written; "." stands for
        // the root, which cleanPath turns back into raiz, and the mixed case shows weekday names
        // are matched regardless of case.
        const QList<QPair<QString, int>> noches = {{QStringLiteral("LUNES"), 1}, {QStringLiteral("martes"), 0},
                                                   {QStringLiteral("DOMINGO"), 2}, {QStringLiteral("."), 9}};
        for (const auto &[dia, hace] : noches) {
            const QString carpeta = QDir::cleanPath(raiz + QLatin1Char('/') + dia);
            QDir().mkpath(carpeta);
            for (const char *nombre : {"Brivane.bak", "Comun.bak"}) {
                QFile f(carpeta + QLatin1Char('/') + QLatin1String(nombre));
                // QFileDevice::setFileTime needs an open file, so the file stays open while its
                // modification time is moved back.
                QVERIFY(f.open(QIODevice::WriteOnly));
                QVERIFY(f.setFileTime(ahora.addDays(-hace), QFileDevice::FileModificationTime));
            }
        }
        QDir().mkpath(raiz + QStringLiteral("/OTRA"));  // not a weekday: not looked in
        QFile(raiz + QStringLiteral("/OTRA/Brivane.bak")).open(QIODevice::WriteOnly);
        SqlToolState().RutaCopias = raiz;
        FrmRecuperaSQL f;
        f.cmbProg->setCurrentIndex(2);
        f.LeerCarpetaCopias(f.letra());
        // Weekday subfolders are read without any message even though the root also holds copies.
        QVERIFY(t.dialogos.texts().isEmpty());
        QStringList vistas;
        for (int i = 0; i < f.LstVrec->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *fila = f.LstVrec->topLevelItem(i);
            vistas << fila->text(FrmRecuperaSQL::ColCarpeta) + QLatin1Char('/') + fila->text(FrmRecuperaSQL::ColFichero)
                          + QLatin1Char(' ') + fila->text(FrmRecuperaSQL::ColFecha);
            // The row keeps the absolute folder it was read from in RolCarpeta on column ColM:
            // raiz for ".", raiz plus the weekday name otherwise; the restore later takes the copy
            // from there.
            QCOMPARE(fila->data(FrmRecuperaSQL::ColM, FrmRecuperaSQL::RolCarpeta).toString(),
                     fila->text(FrmRecuperaSQL::ColCarpeta) == QLatin1String(".")
                         ? raiz
                         : raiz + QLatin1Char('/') + fila->text(FrmRecuperaSQL::ColCarpeta));
        }
        // Formats a date the way the list shows it, so the expected rows can be built from the
        // same day offsets.
        auto fecha = [&](int hace) { return ahora.addDays(-hace).toString(QStringLiteral("dd/MM/yyyy")); };
        // Order is newest night first: martes (0 days), LUNES (1), DOMINGO (2), then the root (9);
        // within each folder Comun precedes Brivane, following the pattern order.
        QCOMPARE(vistas, QStringList({QStringLiteral("martes/Comun ") + fecha(0), QStringLiteral("martes/Brivane ") + fecha(0),
                                      QStringLiteral("LUNES/Comun ") + fecha(1), QStringLiteral("LUNES/Brivane ") + fecha(1),
                                      QStringLiteral("DOMINGO/Comun ") + fecha(2),
                                      QStringLiteral("DOMINGO/Brivane ") + fecha(2), QStringLiteral("./Comun ") + fecha(9),
                                      QStringLiteral("./Brivane ") + fecha(9)}));
    }

    // Without the settings file the tool looks in the backup folder the backup tool proposes,
    // and a message names the folder that was looked in.
    void withoutSettingsTheProposedBackupFolderIsRead()
    {
        HerramientaTest t(Herramienta::Recupera);
        programa(t, QStringLiteral("Nomina.ini"), QStringLiteral("RutaNom"), QStringLiteral("Brivane.mdf"));
        // No settings file exists, yet reading the configuration succeeds and proposes
        // fixedFolder()/CopiasSQL, compared through bv::paths::local.
        QVERIFY(!bv::copias::existenAjustes());
        QVERIFY(LeerConfiguracionCopias());
        const QString propuesta = bv::paths::fixedFolder() + QStringLiteral("/CopiasSQL");
        QCOMPARE(bv::paths::local(SqlToolState().RutaCopias), propuesta);
        QDir().mkpath(propuesta);
        // Dialogs are cleared before each scan so only that scan's messages are compared.
        t.dialogos.clear();
        FrmRecuperaSQL f;
        f.cmbProg->setCurrentIndex(2);
        f.LeerCarpetaCopias(f.letra());
        QCOMPARE(t.dialogos.texts(), QStringList{QStringLiteral("No existen Ficheros de copias de seguridad en la Carpeta: ")
                                                 + propuesta + QStringLiteral(" (ni en sus carpetas por día de la semana)")});
        // A copy only in the SABADO subfolder is enough; the same form rescans the disk on each
        // call and now lists it with no message.
        QDir().mkpath(propuesta + QStringLiteral("/SABADO"));
        QFile(propuesta + QStringLiteral("/SABADO/Brivane.bak")).open(QIODevice::WriteOnly);
        t.dialogos.clear();
        f.LeerCarpetaCopias(f.letra());
        QVERIFY(t.dialogos.texts().isEmpty());
        QCOMPARE(f.LstVrec->topLevelItemCount(), 1);
        QCOMPARE(f.LstVrec->topLevelItem(0)->text(FrmRecuperaSQL::ColCarpeta), QStringLiteral("SABADO"));
    }

    void moreThan255FilesAreListed()
    {
        HerramientaTest t(Herramienta::Recupera);
        programa(t, QStringLiteral("Facturas.ini"), QStringLiteral("RutaInf"), QStringLiteral("empresas.mdf"));
        const QString dir = t.copias.filePath(QStringLiteral("muchas"));
        QDir().mkpath(dir);
        // arg(i, 3, 10, '0') pads to three digits (BvEmp001 … BvEmp300), so name order and number
        // order agree.
        for (int i = 1; i <= 300; ++i)
            QFile(dir + QStringLiteral("/BvEmp%1.bak").arg(i, 3, 10, QLatin1Char('0'))).open(QIODevice::WriteOnly);
        FrmRecuperaSQL f;
        // Index 1 is the invoicing program, whose BvEmp* pattern matches all 300 files.
        f.cmbProg->setCurrentIndex(1);
        f.Txtdes->setText(dir);
        f.LeerCarpetaCopias(f.letra());
        QCOMPARE(f.LstVrec->topLevelItemCount(), 300);
        // Row 299 is the last file, BvEmp300, and its description drops the padding: "Empresa
        // 300".
        QCOMPARE(f.LstVrec->topLevelItem(299)->text(FrmRecuperaSQL::ColContenido), QStringLiteral("Empresa 300 Facturación"));
        QVERIFY(t.dialogos.texts().isEmpty());
    }

    // The whole way: the backup tool's copies are listed and one is restored after the
    // question; the database equals the copy again.
    void restoresACopyOfTheBackupTool()
    {
        HerramientaTest t(Herramienta::Recupera);
        const QString carpeta = copiasDeLunes(t);
        QVERIFY(!carpeta.isEmpty());
        const QStringList copiaComun = datos(QStringLiteral("Comun"));
        const QStringList copiaBrivane = datos(QStringLiteral("Brivane"));
        // The live databases are changed after the backup, Comun losing rows 2–4 and Brivane
        // gaining row 7, so a restore shows as the data equalling the copy again.
        EjecutarSql(QStringLiteral("DELETE FROM datos WHERE id > 1"), DbFixture::db(QStringLiteral("Comun")));
        EjecutarSql(QStringLiteral("INSERT INTO datos (id, texto) VALUES (7, 'despues')"), DbFixture::db(QStringLiteral("Brivane")));

        FrmRecuperaSQL f;
        leerNomina(f, carpeta);
        QCOMPARE(f.LstVrec->topLevelItemCount(), 2);
        // The field changes after the scan: the rows still come from where they were read.
        f.Txtdes->setText(t.copias.path());
        marcar(f.LstVrec, QStringLiteral("Comun"));
        marcar(f.LstVrec, QStringLiteral("Brivane"));
        t.dialogos.clear();
        t.dialogos.standardAnswers << 6 << 6;  // yes to both questions
        QStringList confirmaciones;
        // The hook stands in for the critical confirmation window; only Brivane reaches it here,
        // and Apli carries the program letter N.
        bv::copias::setRespuestaConfirmacion([&](bv::ConfirmacionCritica &c) {
            confirmaciones << c.lblTit->text() + QLatin1Char('|') + c.Apli;
            c.CmdSal->click();  // not the main database after all
        });
        f.Cmdrecup_Click();
        // One entry means only Brivane asked for the stronger confirmation; Comun went through
        // with the ordinary question alone.
        QCOMPARE(confirmaciones, QStringList{QStringLiteral("Recuperando B.D. Brivane|N")});
        QCOMPARE(datos(QStringLiteral("Comun")), copiaComun);
        QVERIFY(datos(QStringLiteral("Brivane")) != copiaBrivane);  // skipped
        const QStringList textos = t.dialogos.texts();
        // Two ordinary questions and one result; the result names only Comun, so the Brivane
        // restore declined at the critical confirmation is left out.
        QCOMPARE(textos.size(), 3);
        QVERIFY(textos.at(0).startsWith(QStringLiteral("AL RECUPERAR LOS DATOS SE BORRARAN LOS DATOS ACTUALES\r\n\r\n"
                                                       "¿ Está seguro de recuperar los datos de la empresa: Fichero Comun\r\n"
                                                       "cuya fecha de copia es: ")));
        QCOMPARE(textos.at(2), QStringLiteral("Resultado de la recuperación:\r\nComun: recuperada."));
        // The progress bar is hidden again once the restores are done.
        QVERIFY(f.PBar->isHidden());

        // Confirmed this time.
        bv::copias::setRespuestaConfirmacion([](bv::ConfirmacionCritica &c) {
            c.chkContinua->click();
            c.cmdAceptar->click();
        });
        // Checks persist from the previous run, so all are cleared first, leaving Brivane as the
        // only row restored.
        for (int i = 0; i < f.LstVrec->topLevelItemCount(); ++i)
            f.LstVrec->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        marcar(f.LstVrec, QStringLiteral("Brivane"));
        t.dialogos.clear();
        // One ordinary question for the single checked row; the hook then confirms the critical
        // one.
        t.dialogos.standardAnswers << 6;
        f.Cmdrecup_Click();
        QCOMPARE(datos(QStringLiteral("Brivane")), copiaBrivane);
    }

    // Each copy is compared with the checksum written beside it before anything changes: four
    // bytes changed inside a row's text are refused naming the copy, the live rows unchanged; a
    // copy made before copies carried a checksum is restored once its structure is checked, and
    // the result says so.
    void copiesAreComparedWithTheirChecksum()
    {
        HerramientaTest t(Herramienta::Recupera);
        const QString carpeta = copiasDeLunes(t);
        QVERIFY(!carpeta.isEmpty());
        const QStringList copiaBrivane = datos(QStringLiteral("Brivane"));
        const QString comun = carpeta + QStringLiteral("/Comun.bak");
        QByteArray bytes = t.bytes(comun);
        // Finds row 3's text inside the raw backup; at + 5 is just past "fila ", so "fila 3 de
        // Comun" becomes "fila 9 de Comun", keeping the size so only the checksum can notice.
        const qsizetype at = bytes.indexOf("fila 3 de Comun");
        QVERIFY(at > 0);
        bytes.replace(at + 5, 4, "9 de");
        QFile f(comun);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        // Without its .crc file Brivane.bak becomes a copy made without a checksum.
        QVERIFY(QFile::remove(carpeta + QStringLiteral("/Brivane.bak.crc")));
        // Live data is changed first so a refused restore shows as unchanged rows and an accepted
        // one shows as the copy's rows.
        EjecutarSql(QStringLiteral("UPDATE datos SET texto = 'viva' WHERE id = 3"), DbFixture::db(QStringLiteral("Comun")));
        EjecutarSql(QStringLiteral("DELETE FROM datos"), DbFixture::db(QStringLiteral("Brivane")));
        const QStringList vivaComun = datos(QStringLiteral("Comun"));

        FrmRecuperaSQL r;
        leerNomina(r, carpeta);
        marcar(r.LstVrec, QStringLiteral("Comun"));
        marcar(r.LstVrec, QStringLiteral("Brivane"));
        t.dialogos.clear();
        t.dialogos.standardAnswers << 6 << 6;
        bv::copias::setRespuestaConfirmacion([](bv::ConfirmacionCritica &c) {
            c.chkContinua->click();
            c.cmdAceptar->click();
        });
        r.Cmdrecup_Click();
        // Comun still holds 'viva': the refused copy changed nothing.
        QCOMPARE(datos(QStringLiteral("Comun")), vivaComun);
        QCOMPARE(datos(QStringLiteral("Brivane")), copiaBrivane);
        QCOMPARE(t.dialogos.texts().last(),
                 QStringLiteral("Resultado de la recuperación:\r\n"
                                "Comun: NO se ha recuperado. La copia '%1' no es la que se grabó: está dañada.\r\n"
                                "Brivane: recuperada. La copia no lleva suma de control: solo se ha comprobado su "
                                "estructura.")
                     .arg(comun));
        QCOMPARE(t.dialogos.standards.last().flags, 16);
    }

    // A record beside the copy that is no record blames the record, not the copy, says what the
    // clerk can do, and changes nothing; done as it says, the copy restores.
    void aRecordThatIsNoneIsBlamedNotTheCopy_data()
    {
        // Each row names how the record beside Comun.bak is spoiled and the reason expected in the
        // result message.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");  // %1 the copy, %2 its record
        const QString damaged = QStringLiteral("(el archivo '%2') está dañada: no se puede comprobar que la copia sea la "
                                               "que se grabó, aunque la copia en sí puede estar bien.");
        // Text that is not a record and an empty file get the same "damaged record" reason.
        QTest::newRow("garbage") << "garbage" << damaged;
        QTest::newRow("empty") << "empty" << damaged;
        QTest::newRow("a FIFO") << "fifo"
                                << QStringLiteral("no se puede leer: '%2' no es un archivo normal: es una tubería (FIFO).");
        // A copy of Brivane.bak's own record is recognised as belonging to another copy, by the
        // name it carries.
        QTest::newRow("the record of another copy")
            << "other" << QStringLiteral("(el archivo '%2') no corresponde a esta copia, sino a 'Brivane.bak': no se puede "
                                         "comprobar que la copia sea la que se grabó, aunque la copia en sí puede estar bien.");
        // renamed with its record, then damaged: the copy the record names is not there to show
        // whose it is, so nothing can tell which of the two is wrong
        QTest::newRow("renamed with its record, then damaged")
            << "renamed damaged" << QStringLiteral("(el archivo '%2') se grabó para la copia 'Comun1.bak' y no coincide con "
                                                   "esta: no se puede saber si la copia está dañada o si la suma de control "
                                                   "es de otra copia.");
        // A record owned by another user that still matches the copy gets the plain damaged-record
        // reason; the owner is named only when it also fails to match.
        QTest::newRow("another user's") << "foreign" << damaged;
        QTest::newRow("another user's, not matching the copy")
            << "foreign wrong" << QStringLiteral("(el archivo '%2') es de otro usuario (nobody) y no coincide con la copia: no "
                                                 "se puede comprobar que la copia sea la que se grabó, aunque la copia en sí "
                                                 "puede estar bien.");
        QTest::newRow("a folder") << "folder"
                                  << QStringLiteral("no se puede leer: '%2' no es un archivo normal: es una carpeta.");
    }
    void aRecordThatIsNoneIsBlamedNotTheCopy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        HerramientaTest t(Herramienta::Recupera);
        const QString carpeta = copiasDeLunes(t);
        QVERIFY(!carpeta.isEmpty());
        const QStringList copiaComun = datos(QStringLiteral("Comun"));
        const QString comun = carpeta + QStringLiteral("/Comun.bak");
        const QString registro = comun + QStringLiteral(".crc");
        // The record the backup tool wrote is removed so each case can put its own thing at that
        // path.
        QVERIFY(QFile::remove(registro));
        const bool foreign = kind.startsWith(QLatin1String("foreign"));
        // Giving the record to another user needs chown, which only root may do, so the two
        // foreign rows are skipped otherwise.
        if (foreign && ::geteuid() != 0)
            QSKIP("hace falta ser root para dar un archivo a otro usuario");
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(registro).constData(), 0600), 0);
        else if (kind == QLatin1String("other"))
            QVERIFY(QFile::copy(carpeta + QStringLiteral("/Brivane.bak.crc"), registro));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(registro));
        else if (kind == QLatin1String("foreign wrong"))
            QVERIFY(bv::test::writeFile(registro, "crc32 0badf00d " + QByteArray::number(QFileInfo(comun).size())
                                                      + " Comun.bak\n"));
        else if (kind == QLatin1String("renamed damaged")) {
            // The record is correct for the copy as it now is, but names Comun1.bak;
            // rightJustified pads the hex to eight digits, e.g. 1a2b becomes 00001a2b.
            const bv::db::Checksum suma = bv::db::fileChecksum(comun);
            QVERIFY(bv::test::writeFile(registro, "crc32 " + QByteArray::number(suma.crc, 16).rightJustified(8, '0') + ' '
                                                      + QByteArray::number(suma.size) + " Comun1.bak\n"));
            QByteArray bytes = t.bytes(comun);
            const qsizetype at = bytes.indexOf("fila 3 de Comun");
            QVERIFY(at > 0);
            // One byte of row 3 then changes to '7', so the record matches neither the copy's name
            // nor its bytes.
            bytes[at + 5] = '7';
            QVERIFY(bv::test::writeFile(comun, bytes));
        }
        else
            QVERIFY(bv::test::writeFile(registro, kind == QLatin1String("empty") ? "" : "no es un registro"));
        // Ownership changes after the record is written, so it exists and matches the copy as
        // written but belongs to another user.
        if (foreign)
            QCOMPARE(::chown(QFile::encodeName(registro).constData(), 65534, 65534), 0);
        // the clerk is told what to remove, and whose it is when it may not be theirs to remove
        const QString consejo =
            foreign ? QStringLiteral(" Si no tiene otra, quite ese archivo (es del usuario nobody: si usted no puede "
                                     "quitarlo, pídaselo a él) o copie '%1' sola a otra carpeta y recupérela desde allí: "
                                     "entonces solo se comprobará su estructura.")
                    : QStringLiteral(" Si no tiene otra, quite %1 y vuelva a recuperar esta: entonces solo se "
                                     "comprobará su estructura.")
                          .arg(kind == QLatin1String("folder") ? QStringLiteral("esa carpeta") : QStringLiteral("ese archivo"))
            // and plainly what doing without it restores, where the copy may be what is wrong
            + (kind == QLatin1String("renamed damaged")
                   ? QStringLiteral(" Así se recupera una copia que puede estar dañada: si lo está, los datos "
                                    "recuperados también lo estarán.")
                   : QString());
        // Comun is cut to row 1 so any restore that got through would show.
        EjecutarSql(QStringLiteral("DELETE FROM datos WHERE id > 1"), DbFixture::db(QStringLiteral("Comun")));
        const QStringList viva = datos(QStringLiteral("Comun"));

        FrmRecuperaSQL r;
        leerNomina(r, carpeta);
        // Re-marks Comun, clears the dialogs and queues one yes before each attempt, and returns
        // the milliseconds the restore took.
        auto recuperar = [&] {
            marcar(r.LstVrec, QStringLiteral("Comun"));
            t.dialogos.clear();
            t.dialogos.standardAnswers << 6;
            QElapsedTimer tardo;
            tardo.start();
            r.Cmdrecup_Click();
            return tardo.elapsed();
        };
        const qint64 tardo = recuperar();
        QVERIFY2(tardo < 10000, qPrintable(QString::number(tardo)));  // a FIFO is not waited on
        // The refused restore left the live rows as they were.
        QCOMPARE(datos(QStringLiteral("Comun")), viva);
        QCOMPARE(t.dialogos.texts().last(),
                 (QStringLiteral("Resultado de la recuperación:\r\nComun: NO se ha recuperado. La suma de control de la "
                                 "copia '%1' ")
                  + why + QStringLiteral(" No se ha cambiado nada: recupere otra copia.") + consejo)
                     .arg(comun, registro));
        QCOMPARE(t.dialogos.standards.last().flags, 16);

        // With the record gone, a folder removed with rmdir and a file with remove, the copy
        // restores after only its structure is checked.
        QVERIFY(kind == QLatin1String("folder") ? QDir().rmdir(registro) : QFile::remove(registro));
        recuperar();
        QStringList recuperados = copiaComun;
        // In the damaged case the restored data carries the changed byte, so row 3 reads "fila 7
        // de Comun".
        if (kind == QLatin1String("renamed damaged"))
            recuperados.replaceInStrings(QStringLiteral("fila 3 de Comun"), QStringLiteral("fila 7 de Comun"));
        QCOMPARE(datos(QStringLiteral("Comun")), recuperados);
        QCOMPARE(t.dialogos.texts().last(), QStringLiteral("Resultado de la recuperación:\r\nComun: recuperada. La copia no "
                                                           "lleva suma de control: solo se ha comprobado su estructura."));
    }

    void failuresAndOddNamesAreReported()
    {
        HerramientaTest t(Herramienta::Recupera);
        HerramientaTest::base(QStringLiteral("Comun"), 2);
        programa(t, QStringLiteral("Nomina.ini"), QStringLiteral("RutaNom"), QStringLiteral("Brivane.mdf"));
        t.ajustes(QStringLiteral("N"), QStringLiteral("N"));
        QVERIFY(CargarConfiguracionCopias());
        const QString carpeta = t.copias.filePath(QStringLiteral("rotas"));
        QDir().mkpath(carpeta);
        // Comun.bak holds plain text, so its restore fails inside the restore step rather than at
        // the name check.
        QFile roto(carpeta + QStringLiteral("/Comun.bak"));
        QVERIFY(roto.open(QIODevice::WriteOnly));
        roto.write("esto no es una copia");
        roto.close();
        // "Nomina 11.bak" matches the Nomina* pattern and is listed, but its blank makes the
        // database name invalid.
        QFile(carpeta + QStringLiteral("/Nomina 11.bak")).open(QIODevice::WriteOnly);
        const QStringList antes = datos(QStringLiteral("Comun"));

        FrmRecuperaSQL f;
        f.cmbProg->setCurrentIndex(2);
        f.Txtdes->setText(carpeta);
        f.LeerCarpetaCopias(f.letra());
        marcar(f.LstVrec, QStringLiteral("Comun"));
        marcar(f.LstVrec, QStringLiteral("Nomina 11"));
        t.dialogos.clear();
        t.dialogos.standardAnswers << 6 << 6;
        f.Cmdrecup_Click();
        const QString resultado = t.dialogos.texts().last();
        QVERIFY2(resultado.startsWith(QStringLiteral("Resultado de la recuperación:\r\n")), qPrintable(resultado));
        // Both problems end up in one result message, each line naming its copy.
        QVERIFY2(resultado.contains(QStringLiteral("Nomina 11: no se recupera, el nombre no es válido para una base de datos.")),
                 qPrintable(resultado));
        QVERIFY2(resultado.contains(QStringLiteral("Comun: NO se ha recuperado. ")), qPrintable(resultado));
        QCOMPARE(t.dialogos.standards.last().flags, 16);
        // The failed restore left Comun's rows unchanged.
        QCOMPARE(datos(QStringLiteral("Comun")), antes);
    }
};

// QTEST_MAIN builds the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstRecuperaSql)
#include "tst_recuperasql.moc"
