// The export layer, the database backup class and the copy engine's logs, summaries, backups
// and common rows, on an embedded instance in a temporary folder.

#include "../shell/shelltestdb.h"

#include "carpetacopias.h"
#include "clock.h"
#include "clsbackuprestore.h"
#include "cp1252.h"
#include "dialogs.h"
#include "modbcp.h"
#include "motorcopia.h"

#include <QtTest>

using namespace bv::copias;

namespace {

// The path goes through bv::paths::local, and the whole file is read. A file that cannot be opened
// reads as an empty array, so a missing log or summary compares as empty.
QByteArray readFile(const QString &path)
{
    QFile f(bv::paths::local(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// init gives each test function a fresh ShellTestDb, scripted dialogs, a work folder and a clock
// fixed at 14/03/2026 09:05:07. That time is what the expected log and summary lines contain.
// cleanup undoes all of this.
class TstMotorCopia : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellTestDb> m_db;
    // Messages that would be shown are recorded in standards, and the tests count and read them.
    std::unique_ptr<bv::ScriptedDialogs> m_dialogs;
    QString m_work;

private slots:
    void init()
    {
        m_db = std::make_unique<ShellTestDb>();
        m_dialogs = std::make_unique<bv::ScriptedDialogs>();
        // the pure layouts need no databases
        static const QStringList pure{"comandoBcp", "cadenaConexionEmpresa", "lineaLog", "resumen",
                                      "noSummaryForAllPrograms", "ejecutarOculto", "localizarBcp"};
        // The name is matched against the running slot, so a test listed here must be spelled
        // exactly as its slot. Unlisted tests get the Brivane and EmpreConta databases.
        if (!pure.contains(QString::fromLatin1(QTest::currentTestFunction()))) {
            m_db->createDatabase("Brivane", "brivane");
            m_db->createDatabase("EmpreConta", "empreconta");
        }
        appState().NomUsu = QStringLiteral("Administrador");
        m_work = PrepararCarpetaTrabajo();
        QVERIFY(!m_work.isEmpty());
        // This time appears as 14/03/26 09:05:07 in log lines and as 14/03/2026 09:05 in
        // summaries.
        bv::Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7)));
    }
    void cleanup()
    {
        bv::Clock::reset();
        m_dialogs.reset();
        m_db.reset();
        // CarpetaBcp() returns an assignable reference that outlives the test. Clearing it keeps a
        // folder set by ejecutarOculto or localizarBcp from reaching the next function.
        CarpetaBcp().clear();
    }

    // ------------------------------------------------------------ export layer

    void comandoBcp_data()
    {
        QTest::addColumn<QString>("formato");
        QTest::addColumn<QString>("auten");
        QTest::addColumn<QString>("linea");
        // With a format file and authentication S, the line uses "format", -f and -Usa. With no
        // format file and N, it uses "queryout" and -T. Both lines end in -N.
        QTest::newRow("format, sa") << "W\\Empre-1.fmt" << "S"
                                    << "Bcp \"empreconta..empconta\" format W\\Empre-1.dat -f W\\Empre-1.fmt -q -S PC\\BRIVANE -Usa -N";
        QTest::newRow("data, windows login") << "" << "N"
                                             << "Bcp \"empreconta..empconta\" queryout W\\Empre-1.dat -q -S PC\\BRIVANE -T -N";
    }
    void comandoBcp()
    {
        QFETCH(QString, formato);
        QFETCH(QString, auten);
        const QString linea = ComandoBcp("empreconta..empconta", "W\\Empre-1.dat", formato, "PC\\BRIVANE", auten);
        QTEST(linea, "linea");
        // The password used with Connect elsewhere, and any -P switch, must never appear in the
        // command line.
        QVERIFY(!linea.contains("kd7243m"));
        QVERIFY(!linea.contains("-P"));
    }

    void cadenaConexionEmpresa_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("catalogo");
        // Each catalog is a prefix for the letter followed by the code 12: BvCon for C, BvOsi for
        // O, BvEmp for F, and plain Bv for R.
        QTest::newRow("accounting") << "C" << "BvCon12";
        QTest::newRow("modules") << "O" << "BvOsi12";
        QTest::newRow("invoicing") << "F" << "BvEmp12";
        QTest::newRow("other") << "R" << "Bv12";
    }
    void cadenaConexionEmpresa()
    {
        QFETCH(QString, letra);
        QFETCH(QString, catalogo);
        const QString cadena = CadenaConexionEmpresa(12, letra);
        QCOMPARE(bv::ConnectionString::parse(cadena).catalog, catalogo);
        QCOMPARE(bv::ConnectionString::parse(cadena).server, appState().NomServidor);
        QVERIFY(cadena.startsWith(ConnectionPrefix("S")));
        // NombreBaseEmpresa uses the same prefix with the code as given. Chopping 12 from BvCon12
        // and adding 007 gives BvCon007.
        QCOMPARE(NombreBaseEmpresa(letra.at(0), "007"), catalogo.chopped(2) + "007");
    }

    void ejecutarOculto()
    {
        // The process's exit code is returned; here sh exits with 3.
        QCOMPARE(EjecutarOculto("sh -c \"exit 3\""), 3);
        // not on the path: tried again from the bulk-copy folder
        QTemporaryDir bin;
        const QString prog = bin.path() + "/bcpprueba";
        {
            QFile f(prog);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\nexit 4\n");
        }
        QFile::setPermissions(prog, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The script's folder is not the bulk-copy folder yet, so the command is not found and
        // BvError is raised. Once CarpetaBcp holds that folder with a trailing slash, the retry
        // runs and returns the script's exit code 4.
        QVERIFY_THROWS_EXCEPTION(BvError, EjecutarOculto("bcpprueba -N"));
        CarpetaBcp() = bin.path() + "/";
        QCOMPARE(EjecutarOculto("bcpprueba -N"), 4);
    }

    void localizarBcp()
    {
        CarpetaBcp() = "/earlier/";
        LocalizarBcp();  // nothing found: the earlier folder stays
        QCOMPARE(CarpetaBcp(), QStringLiteral("/earlier/"));
    }

    void exportarConsulta()
    {
        EjecutarSql("INSERT INTO empreconta..empconta (emp_cod, apli, emp_cif) VALUES (12, 'C', 'B1')",
                    appState().Conexiones.Principal);
        ListaCopia lista(m_work);
        ExportarConsulta(m_work, "Select * From empreconta..empconta Where emp_cod = 12 AND Apli='C'", lista,
                         "empreconta..empconta", "Empre-12");
        // The pair is listed format first, then data, under the work folder with the given prefix.
        QCOMPARE(lista.ficheros(), (QStringList{m_work + "/Empre-12.fmt", m_work + "/Empre-12.dat"}));
        QVERIFY(lista.faltan().isEmpty());

        // a failing export raises, names the pair and lists nothing
        try {
            ExportarConsulta(m_work, "Select * From empreconta..noexiste", lista, "empreconta..noexiste", "Nada-12");
            QFAIL("no error");
        } catch (const BvError &e) {
            QVERIFY2(e.descripcion().contains("Nada-12"), qPrintable(e.descripcion()));
        }
        // The failed export adds nothing. The list still holds the earlier two files, and no .fmt
        // or .dat is left for Nada-12.
        QCOMPARE(lista.ficheros().size(), 2);
        QVERIFY(!QFile::exists(m_work + "/Nada-12.fmt"));
        QVERIFY(!QFile::exists(m_work + "/Nada-12.dat"));
        // no work folder
        QVERIFY_THROWS_EXCEPTION(BvError, ExportarConsulta(QString(), "Select * From brivane..notas", lista,
                                                           "brivane..notas", "Notas"));
    }

    // ------------------------------------------------------------ backup class

    void backupAndRestore()
    {
        clsBackupRestore b;
        QList<int> percents;
        // Every percent reported is kept, so the test can check that the last one is 100.
        b.PercentComplete = [&](int p) { percents << p; };
        QVERIFY(b.Connect(appState().NomServidor, "sa", "kd7243m", false));
        // Calling Connect again while already connected must also succeed.
        QVERIFY(b.Connect(appState().NomServidor, "sa", "kd7243m", false));  // connected: reconnects
        EjecutarSql("INSERT INTO notas (emp, apli, nota) VALUES (1, 'C', N'Año')", appState().Conexiones.Principal);
        const QString bak = m_work + "/Brivane.bak";
        QVERIFY(b.BackupDatabaseToFile("Brivane", bak));
        QVERIFY(QFile::exists(bak));
        QVERIFY(!percents.isEmpty());
        QCOMPARE(percents.last(), 100);

        EjecutarSql("DELETE FROM notas", appState().Conexiones.Principal);
        // Restore is given only the file name, while backup was given the full path under m_work.
        QVERIFY(b.RestoreDatabaseFromFile("Brivane", "Brivane.bak"));
        Recordset rs;
        AbrirConsulta(rs, "SELECT nota FROM notas", adOpenForwardOnly, appState().Conexiones.Principal);
        QVERIFY(!rs.EOF_());
        // The row deleted after the backup is back, and its Ñ is intact.
        QCOMPARE(SinNulo(rs.value(0)), QStringLiteral(u"Año"));
        CerrarConsulta(rs);

        // "Impresos" is the forms database modelos
        m_db->createDatabase("Modelos", "modelos");
        QVERIFY(b.BackupDatabaseToFile("Modelos", m_work + "/Impresos.bak"));
        EjecutarSql("DROP DATABASE Modelos", appState().Conexiones.Master);
        // Modelos was dropped first, so finding modelos afterwards proves the restore under the
        // name IMPRESOS ran.
        QVERIFY(b.RestoreDatabaseFromFile("IMPRESOS", "Impresos.bak"));
        QVERIFY(ExisteBaseDatos("modelos", appState().Conexiones.Master));
        // None of these steps showed a message.
        QVERIFY(m_dialogs->standards.isEmpty());
    }

    void backupFailuresAreShownAndReturned_data()
    {
        QTest::addColumn<bool>("connect");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing database") << true << "NoHay" << "NoHay.bak" << "No se encuentra la Base de Datos: NoHay";
        QTest::newRow("not connected") << false << "Brivane" << "Brivane.bak" << "Error 9999 Sin conexión";
        // For the unwritable folder, only the "Error " prefix of the message is fixed.
        QTest::newRow("unwritable folder") << true << "Brivane" << "no/such/folder/Brivane.bak" << "Error ";
    }
    void backupFailuresAreShownAndReturned()
    {
        QFETCH(bool, connect);
        QFETCH(QString, database);
        QFETCH(QString, file);
        QFETCH(QString, message);
        clsBackupRestore b;
        if (connect)
            QVERIFY(b.Connect(appState().NomServidor, "sa", "kd7243m", false));
        QVERIFY(!b.BackupDatabaseToFile(database, m_work + "/" + file));
        QCOMPARE(m_dialogs->standards.size(), 1);
        QVERIFY2(m_dialogs->standards[0].text.startsWith(message), qPrintable(m_dialogs->standards[0].text));
        // The text that was shown is also kept as ultimoError(), and no backup file is left
        // behind.
        QCOMPARE(b.ultimoError(), m_dialogs->standards[0].text);
        QVERIFY(!QFile::exists(m_work + "/" + file));
    }

    void failedConnection()
    {
        clsBackupRestore b;
        // Before any Connect, RutaServerSql raises an exception. After a failed Connect it returns
        // an empty string instead.
        QVERIFY_THROWS_EXCEPTION(BvError, b.RutaServerSql());
        QVERIFY(!b.Connect("OTRAMAQUINA\\BRIVANE", "sa", "kd7243m", false));
        QVERIFY(!b.conectado());
        QCOMPARE(m_dialogs->standards.size(), 1);
        QVERIFY(m_dialogs->standards[0].text.startsWith("Error "));
        QCOMPARE(b.RutaServerSql(), QString());
        QVERIFY(!b.BackupDatabaseToFile("Brivane", m_work + "/Brivane.bak"));
        // A backup without a connection shows "Error 9999 Sin conexión" as its message.
        QCOMPARE(m_dialogs->standards.last().text, QStringLiteral("Error 9999 Sin conexión"));
    }

    void restoreWithoutMainDatabase()
    {
        EjecutarSql("DROP DATABASE Brivane", appState().Conexiones.Master);
        clsBackupRestore b;
        QVERIFY(b.Connect(appState().NomServidor, "sa", "kd7243m", false));
        // With Brivane dropped, restoring EmpreConta fails with error 5 and shows one message.
        QVERIFY(!b.RestoreDatabaseFromFile("EmpreConta", "EmpreConta.bak"));
        QCOMPARE(m_dialogs->standards.size(), 1);
        QCOMPARE(m_dialogs->standards[0].text, QStringLiteral("Error 5 Argumento o llamada a procedimiento no válida"));
    }

    void restoreOfAMissingFileFails()
    {
        clsBackupRestore b;
        QVERIFY(b.Connect(appState().NomServidor, "sa", "kd7243m", false));
        // Restoring from a missing file fails with one message and leaves the existing EmpreConta
        // database in place.
        QVERIFY(!b.RestoreDatabaseFromFile("EmpreConta", "NoEsta.bak"));
        QCOMPARE(m_dialogs->standards.size(), 1);
        QVERIFY(ExisteBaseDatos("EmpreConta", appState().Conexiones.Master));
    }

    // This variant returns failures as text instead of showing them. An empty string means
    // success, so no message is recorded.
    void toolVariantReturnsText()
    {
        clsBackupRestoreHerramienta t;
        // Before Connect, the backup returns "Sin conexión" without the error number that
        // clsBackupRestore shows.
        QCOMPARE(t.BackupDatabaseToFile("Brivane", m_work + "/x.bak"), QStringLiteral("Sin conexión"));
        QVERIFY(!t.Connect("OTRAMAQUINA\\BRIVANE", "sa", "x", false).isEmpty());
        QCOMPARE(t.Connect(appState().NomServidor, "sa", "kd7243m", false), QString());
        QCOMPARE(t.BackupDatabaseToFile("Brivane", m_work + "/Brivane.bak"), QString());
        QVERIFY(!t.BackupDatabaseToFile("NoHay", m_work + "/NoHay.bak").isEmpty());
        // Here RestoreDatabaseFromFile takes the folder as its first argument, as well as the
        // database and the file name.
        QCOMPARE(t.RestoreDatabaseFromFile(m_work, "Brivane", "Brivane.bak"), QString());
        QVERIFY(!t.RestoreDatabaseFromFile(m_work, "Brivane", "NoEsta.bak").isEmpty());
        QVERIFY(m_dialogs->standards.isEmpty());
    }

    // ------------------------------------------------------------ copy engine

    void lineaLog_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("empresas");
        QTest::addColumn<QString>("accion");
        QTest::addColumn<QString>("linea");
        QTest::newRow("copy") << "Administrador" << "Todas" << "HAC"
                              << " 14/03/26 09:05:07  ADMINISTRADOR TODAS                                      HAC C:\\COPIAS\\";
        // The user is upper-cased and cut to 13 characters (USUARIO DE QU). The companies are cut
        // to 42 characters, which is "1 " through "17 ".
        QTest::newRow("user cut to 13, companies cut to 42")
            << "Usuario de quince" << "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20" << "REC"
            << " 14/03/26 09:05:07  USUARIO DE QU 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17  REC C:\\COPIAS\\";
    }
    // Traced layout: a space, the 17-character date and time, and two spaces come first. Then the
    // user in 13 characters, a space, the companies in 42 and a space follow, which puts the
    // action at index 77. After a 3-character action and one more space, the path starts at index
    // 81, all upper-cased.
    void lineaLog()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, empresas);
        QFETCH(QString, accion);
        const QString linea = LineaLogCopias(bv::Clock::now(), usuario, empresas, accion, "c:\\copias\\");
        QTEST(linea, "linea");
        QCOMPARE(linea.indexOf(accion), 77);  // column 78
        QCOMPARE(linea.indexOf("C:\\COPIAS"), 81);  // column 82
    }

    // Letter C writes to BvCon/CopConta.acc under the install folder, where the title, column
    // header and 84-dash rule appear once, ahead of both lines. The path is upper-cased and
    // written in Windows-1252, so Ñ is the single byte D1. Lines end with CRLF.
    void escribirLogCopias()
    {
        QDir().mkpath(m_db->install + "/BvCon");
        EscribirLogCopias("12 ", "HAC", QStringLiteral(u"c:\\copias\\año\\"), 'C');
        EscribirLogCopias("Todas", "REC", "c:\\x\\", 'C');
        const QByteArray log = readFile(m_db->install + "/BvCon/CopConta.acc");
        const QByteArray want =
            " Listado procesos Copias de Contabilidad\r\n\r\n"
            " Fecha y Hora       Usuario       Empresas                                   Acc Ruta\r\n"
            " " + QByteArray(84, '-') + "\r\n"
            " 14/03/26 09:05:07  ADMINISTRADOR 12                                         HAC C:\\COPIAS\\A\xD1O\\\r\n"
            " 14/03/26 09:05:07  ADMINISTRADOR TODAS                                      REC C:\\X\\\r\n";
        QCOMPARE(log, want);
        // letters without a copy log write nothing
        EscribirLogCopias("x", "HAC", "c:\\", 'A');
        EscribirLogCopias("x", "HAC", "c:\\", 'T');
        // a missing program folder reaches the caller
        QVERIFY_THROWS_EXCEPTION(BvError, EscribirLogCopias("x", "HAC", "c:\\", 'F'));
    }

    // cola is what follows the head built in resumen. C and F list the file and the companies
    // padded to 65 characters, and R lists the file and the year. N has its own Si/No table, and A
    // writes nothing after the head.
    void resumen_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<QString>("empresas");
        QTest::addColumn<QString>("ano");
        QTest::addColumn<QByteArray>("cola");  // the lines after "  Ubicacion ficheros: ...", the empty line
        QTest::newRow("accounting") << "C" << "CopCU-12-2011" << "12 " << "2011"
                                    << QByteArray(" Fichero             Empresa/s" + QByteArray(56, ' ') + "\r\n" +
                                                  QByteArray(80, '-') + "\r\n\r\n" + " CopCU-12-2011.zip    12 " +
                                                  QByteArray(62, ' ') + "\r\n");
        // The listed name is cut to 19 characters, CopFU-1234567890123, without .zip. The
        // companies still start in the same column as in the C row.
        QTest::newRow("invoicing long name cut") << "F" << "CopFU-123456789012345" << "123456789012345 " << ""
                                                 << QByteArray(" Fichero             Empresa/s" + QByteArray(56, ' ') + "\r\n" +
                                                               QByteArray(80, '-') + "\r\n\r\n" +
                                                               " CopFU-1234567890123  123456789012345 " + QByteArray(49, ' ') + "\r\n");
        QTest::newRow("income tax") << "R" << "CopR-2010" << "" << "2010"
                                    << QByteArray(" Fichero             A\xF1o" + QByteArray(56, ' ') + "\r\n" +
                                                  QByteArray(80, '-') + "\r\n\r\n" + " CopR-2010.zip        2010\r\n");
        const QByteArray nHead = "  Fichero             Ejercicio   Datos   D.Generales   Impresos   Delta          \r\n" +
                                 QByteArray(82, '-') + "\r\n";
        QTest::newRow("payroll all years") << "N" << "CopNDI" << "" << ""
                                           << nHead + "  CopNDI                Todos       Si        No           Si        Si \r\n";
        QTest::newRow("payroll one year") << "N" << "CopNG-12" << "" << "2012"
                                          << nHead + "  CopNG-12              12          Si        Si           No        Si \r\n";
        QTest::newRow("agenda") << "A" << "CopA-2012" << "" << "2012" << QByteArray();
    }
    void resumen()
    {
        QFETCH(QString, letra);
        QFETCH(QString, archivo);
        QFETCH(QString, empresas);
        QFETCH(QString, ano);
        QFETCH(QByteArray, cola);
        ResumenCopia("D:\\Copias\\", archivo, empresas, ano, letra.at(0));
        // Each summary goes to datos/FicCop plus the letter. The head holds three blank lines, a
        // 70-dash rule, the title encoded in Windows-1252 with the date and minutes, and the
        // location line. For A the title is empty.
        const QByteArray got = readFile(m_db->install + "/datos/FicCop" + letra + ".txt");
        const QByteArray title = letra == "A" ? QByteArray() : bv::cp1252::encode(TituloResumen(letra.at(0)));
        const QByteArray head = "\r\n\r\n\r\n" + QByteArray(70, '-') + "\r\n" + "          COPIAS DE " + title +
                                ". 14/03/2026  09:05\r\n" + QByteArray(70, '-') + "\r\n\r\n" +
                                "  Ubicacion ficheros: D:\\Copias\\\r\n\r\n";
        QCOMPARE(got, head + cola);
        // rewritten, not appended
        ResumenCopia("D:\\Copias\\", archivo, empresas, ano, letra.at(0));
        QCOMPARE(readFile(m_db->install + "/datos/FicCop" + letra + ".txt"), head + cola);
    }

    void noSummaryForAllPrograms()
    {
        // Letter T writes no summary file at all.
        ResumenCopia("D:\\", "CopTV", "", "", 'T');
        QVERIFY(!QFile::exists(m_db->install + "/datos/FicCopT.txt"));
    }

    void copiaBaseDatos()
    {
        QStringList textos;
        QList<int> valores;
        AvanceCopia avance;
        avance.texto = [&](const QString &t) { textos << t; };
        avance.valor = [&](int v) { valores << v; };
        QString error;
        QVERIFY(CopiaBaseDatos("EmpreConta", m_work + "/EmpreConta.bak", avance, &error));
        QVERIFY(error.isEmpty());
        // The status text is reported once, naming the database.
        QCOMPARE(textos, QStringList{QStringLiteral("Realizando copia del fichero : EmpreConta")});
        // the bar starts and ends at 0 and moves with the backup in between
        QVERIFY(valores.size() >= 3);
        QCOMPARE(valores.first(), 0);
        QCOMPARE(valores.last(), 0);
        QVERIFY(*std::max_element(valores.begin(), valores.end()) > 0);
        QVERIFY(QFile::exists(m_work + "/EmpreConta.bak"));
        // a database the server lacks is not reported as copied
        QVERIFY(!CopiaBaseDatos("BvCon99", m_work + "/EmpC-99.bak", avance, &error));
        // The error names the missing database, and no .bak is created.
        QVERIFY(error.contains("BvCon99"));
        QVERIFY(!QFile::exists(m_work + "/EmpC-99.bak"));
        // a failed backup returns the failure
        QVERIFY(!CopiaBaseDatos("EmpreConta", m_work + "/no/folder/EmpreConta.bak", {}, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(m_dialogs->standards.size(), 1);
    }

    // Notes and avisos rows exist for C and N in 2011. "Copiando Empresa: Notas" is reported in
    // every row, while the Notas and Avisos texts appear only when their pair is exported. Year
    // 2010 drops the 2011 notes, F matches no rows, and only payroll adds DirNom.
    void copiaDatosComunes_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("ano");
        QTest::addColumn<QStringList>("pares");
        QTest::addColumn<QStringList>("textos");
        const QString dirNom = QStringLiteral("Copiando Empresa: Nómina    Fichero: Direcciones");
        const QString empNotas = QStringLiteral("Copiando Empresa: Notas    Fichero: Notas");
        const QString notas = QStringLiteral("Copiando Notas:  Fichero: Notas");
        const QString avisos = QStringLiteral("Copiando Avisos:  Fichero: Avisos");
        QTest::newRow("payroll") << "N" << "" << QStringList{"DirNom", "Notas", "Avisos"}
                                 << QStringList{dirNom, empNotas, notas, avisos};
        QTest::newRow("accounting") << "C" << "" << QStringList{"Notas", "Avisos"} << QStringList{empNotas, notas, avisos};
        QTest::newRow("accounting, other year") << "C" << "2010" << QStringList{"Avisos"} << QStringList{empNotas, avisos};
        QTest::newRow("invoicing, no rows") << "F" << "" << QStringList{} << QStringList{empNotas};
    }
    void copiaDatosComunes()
    {
        QFETCH(QString, letra);
        QFETCH(QString, ano);
        QFETCH(QStringList, pares);
        QFETCH(QStringList, textos);
        const QString p = appState().Conexiones.Principal;
        EjecutarSql("INSERT INTO notas (emp, apli, ejer, nota) VALUES (1, 'C', 2011, 'x')", p);
        EjecutarSql("INSERT INTO notas (emp, apli, ejer, nota) VALUES (1, 'N', 2011, 'x')", p);
        EjecutarSql("INSERT INTO avisos (ope, apli, linea) VALUES (1, 'C', 1)", p);
        EjecutarSql("INSERT INTO avisos (ope, apli, linea) VALUES (1, 'N', 1)", p);
        ListaCopia lista(m_work);
        QStringList vistos;
        AvanceCopia avance;
        avance.texto = [&](const QString &t) { vistos << t; };
        CopiaDatosComunes(m_work, lista, letra.at(0), avance, ano);
        QCOMPARE(vistos, textos);
        QStringList want;
        for (const QString &pair : pares)
            want << m_work + "/" + pair + ".fmt" << m_work + "/" + pair + ".dat";
        // Pairs are listed format then data, in the order of the steps.
        QCOMPARE(lista.ficheros(), want);
        QVERIFY(lista.faltan().isEmpty());
    }

    // The avisos row makes an export necessary. With the folder missing, that export raises
    // BvError, and nothing is added to the list.
    void copiaDatosComunesFailingExportFails()
    {
        EjecutarSql("INSERT INTO avisos (ope, apli, linea) VALUES (1, 'C', 1)", appState().Conexiones.Principal);
        ListaCopia lista(m_work);
        QVERIFY_THROWS_EXCEPTION(BvError, CopiaDatosComunes(m_work + "/missing", lista, 'C', {}, ""));
        QVERIFY(lista.ficheros().isEmpty());
    }
};

QTEST_MAIN(TstMotorCopia)
#include "tst_motorcopia.moc"
