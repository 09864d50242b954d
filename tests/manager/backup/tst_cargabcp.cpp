// The bulk-load layer: format files to CREATE TABLE, the host type map, the load of a pair on
// both engines' paths, common columns, the numeric ending of a name.

#include "fusiontestdb.h"

#include "bverror.h"
#include "dialogs.h"
#include "recuperacionmotor.h"

#include <QtTest>

using namespace bv::backup;

namespace {

// A column line as the bulk copy program writes it with -N.
QString linea(int n, const QString &tipo, int prefijo, int longitud, const QString &nombre, const QString &collation = "\"\"")
{
    // Fields are left-aligned to widths 8, 14, 8, 8, 26, 6 and 41, then the collation. So in
    // linea(1, "SQLINT", 0, 4, "a") the length field starts at offset 8+14+8 = 30.
    return QStringLiteral("%1%2%3%4%5%6%7%8")
        .arg(QString::number(n), -8)
        .arg(tipo, -14)
        .arg(QString::number(prefijo), -8)
        .arg(QString::number(longitud), -8)
        .arg(QStringLiteral("\"\""), -26)
        .arg(QString::number(n), -6)
        .arg(nombre, -41)
        .arg(collation);
}

} // namespace

class TstCargaBcp : public QObject
{
    Q_OBJECT

private slots:
    // Type names are matched exactly, so lowercase or unknown names give SQL_VARIANT. Length is in
    // bytes: SQLNCHAR 60 gives NVARCHAR(30), and a length of 0 means NTEXT.
    void tipos_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("longitud");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("int") << "SQLINT" << 4 << "INT";
        QTest::newRow("bigint stays bigint") << "SQLBIGINT" << 8 << "BIGINT";
        QTest::newRow("smallint") << "SQLSMALLINT" << 2 << "SMALLINT";
        QTest::newRow("tinyint") << "SQLTINYINT" << 1 << "TINYINT";
        QTest::newRow("float") << "SQLFLT8" << 8 << "FLOAT";
        QTest::newRow("real") << "SQLFLT4" << 4 << "REAL";
        QTest::newRow("money exact") << "SQLMONEY" << 8 << "MONEY";
        QTest::newRow("smallmoney") << "SQLMONEY4" << 4 << "SMALLMONEY";
        QTest::newRow("decimal") << "SQLDECIMAL" << 19 << "DECIMAL(38,10)";
        QTest::newRow("nvarchar halves the bytes") << "SQLNCHAR" << 60 << "NVARCHAR(30)";
        QTest::newRow("ntext") << "SQLNCHAR" << 0 << "NTEXT";
        QTest::newRow("datetime stays datetime") << "SQLDATETIME" << 8 << "DATETIME";
        QTest::newRow("smalldatetime") << "SQLDATETIM4" << 4 << "SMALLDATETIME";
        QTest::newRow("bit") << "SQLBIT" << 1 << "BIT";
        QTest::newRow("varchar") << "SQLCHAR" << 20 << "VARCHAR(20)";
        QTest::newRow("binary") << "SQLBINARY" << 16 << "VARBINARY(16)";
        QTest::newRow("guid") << "SQLUNIQUEID" << 16 << "UNIQUEIDENTIFIER";
        QTest::newRow("unknown is mapped") << "SQLXML" << 0 << "SQL_VARIANT";
        QTest::newRow("case counts") << "sqlint" << 4 << "SQL_VARIANT";
    }
    void tipos()
    {
        QFETCH(QString, tipo);
        QFETCH(int, longitud);
        QFETCH(QString, esperado);
        QCOMPARE(TipoSqlDeBcp(tipo, qint16(longitud)), esperado);
    }

    // Each case is format-file lines (version, column count, then one line per column) and the
    // statement built from them. Columns are bracketed and comma-joined, and the collation plays
    // no part in the result.
    void sentenciaDesdeFmt_data()
    {
        QTest::addColumn<QStringList>("lineas");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("two columns")
            << QStringList{"8.0", "2", linea(1, "SQLINT", 0, 4, "emp_cod"),
                           linea(2, "SQLNCHAR", 2, 30, "emp_cif", "Modern_Spanish_CI_AS")}
            << "CREATE TABLE tempCopias ([emp_cod] INT,[emp_cif] NVARCHAR(15))";
        QTest::newRow("ntext and bigint")
            << QStringList{"8.0", "2", linea(1, "SQLNCHAR", 2, 0, "nota", "Modern_Spanish_CI_AS"),
                           linea(2, "SQLBIGINT", 0, 8, "id")}
            << "CREATE TABLE tempCopias ([nota] NTEXT,[id] BIGINT)";
        QTest::newRow("no column line") << QStringList{"8.0", "0"} << "CREATE TABLE tempCopias )";
        // A blank line is skipped and does not count as a column.
        QTest::newRow("blank line between columns")
            << QStringList{"8.0", "2", linea(1, "SQLINT", 0, 4, "a"), "", linea(2, "SQLBIT", 0, 1, "b")}
            << "CREATE TABLE tempCopias ([a] INT,[b] BIT)";
    }
    void sentenciaDesdeFmt()
    {
        QFETCH(QStringList, lineas);
        QFETCH(QString, esperado);
        QCOMPARE(sentenciaCrearTabla(QStringLiteral("tempCopias"), lineas), esperado);
    }

    // Putting 'x' into the length field at offset 30 makes sentenciaCrearTabla throw BvError
    // rather than build a column with no usable length.
    void longitudNoNumerica()
    {
        QString l = linea(1, "SQLINT", 0, 4, "a");
        l.replace(30, 4, QStringLiteral("x   "));
        QVERIFY_THROWS_EXCEPTION(BvError, sentenciaCrearTabla(QStringLiteral("t"), {QStringLiteral("8.0"), QStringLiteral("1"), l}));
    }

    // NumeroFinal returns the number a name ends with, sign and decimal point included ("abc-1.5"
    // gives "-1.5"), and "0" when the name does not end in a digit.
    void numeroFinal_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("digits") << "Empre12" << "12";
        QTest::newRow("forms table") << "Mod110" << "110";
        QTest::newRow("no digits") << "Notas" << "0";
        QTest::newRow("sign and point") << "abc-1.5" << "-1.5";
        QTest::newRow("all digits") << "2010" << "2010";
        QTest::newRow("digit then letter") << "12a" << "0";
    }
    void numeroFinal()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(NumeroFinal(texto), esperado);
    }
    // Empty input and 256 characters both throw; 255 is accepted and returned whole.
    void numeroFinalFueraDeRango()
    {
        QVERIFY_THROWS_EXCEPTION(BvError, NumeroFinal(QString()));
        QVERIFY_THROWS_EXCEPTION(BvError, NumeroFinal(QString(256, QLatin1Char('1'))));
        QCOMPARE(NumeroFinal(QString(255, QLatin1Char('1'))).size(), 255);
    }

    void sentenciaBulkInsert()
    {
        FusionTestDb f;
        // Overrides the temporary folder FusionTestDb set. Only the statement text is checked, so
        // the path need not exist.
        appState().CarpetaTrabajo = QStringLiteral("c:\\dedazire\\PC1\\ZoRazU");
        QCOMPARE(SentenciaBulkInsert(QStringLiteral("tempCopias"), QStringLiteral("Empre-12")),
                 QStringLiteral("BULK INSERT tempCopias FROM 'c:\\dedazire\\PC1\\ZoRazU\\Empre-12.dat'WITH (CODEPAGE = "
                                "'RAW',DATAFILETYPE = 'widenative',FORMATFILE = 'c:\\dedazire\\PC1\\ZoRazU\\Empre-12.fmt')"));
    }

    // Missing format file: no table, false, no message; a version line that differs is
    // rewritten; a table the server refuses is reported and gives false.
    void crearTabla()
    {
        // ScriptedDialogs collects the messages shown in standards, so the test can count them.
        FusionTestDb f;
        bv::ScriptedDialogs dlg;
        const QString c = f.empreconta();
        // This tempCopias is gone after the call with a missing format file, so an existing table
        // of that name is dropped even when the call then returns false.
        EjecutarSql(QStringLiteral("CREATE TABLE tempCopias (x int)"), c);
        QVERIFY(!CrearTablaDesdeFmt(QStringLiteral("tempCopias"), QStringLiteral("Falta-1.fmt"), c));
        QVERIFY(!ExisteTabla(QStringLiteral("tempCopias"), c));
        QVERIFY(dlg.standards.isEmpty());

        f.par(c, QStringLiteral("empconta"), QStringLiteral("Empre-12"));
        // The upper-case file name still finds Empre-12.fmt, and afterwards the file's first line
        // reads 9.0, the current VersionSql.
        appState().VersionSql = QStringLiteral("9.0");
        QVERIFY(CrearTablaDesdeFmt(QStringLiteral("tempCopias"), QStringLiteral("EMPRE-12.FMT"), c));
        QFile fmt(f.trabajo.path() + QStringLiteral("/Empre-12.fmt"));
        QVERIFY(fmt.open(QIODevice::ReadOnly));
        QCOMPARE(fmt.readLine().trimmed(), QByteArray("9.0"));
        QCOMPARE(FusionTestDb::rows(QStringLiteral("SELECT column_name, data_type FROM INFORMATION_SCHEMA.COLUMNS "
                                                   "WHERE TABLE_NAME = 'tempCopias'"),
                                    c),
                 (QStringList{"emp_cod|int", "apli|nvarchar(1)", "emp_cif|nvarchar(15)", "ndir|tinyint", "emp_baja|datetime"}));
        QVERIFY(dlg.standards.isEmpty());

        // A format file with zero columns gives a table the server refuses: exactly one message,
        // false, and no table left.
        f.fichero(QStringLiteral("Vacio-1.fmt"), "8.0\r\n0\r\n");
        QVERIFY(!CrearTablaDesdeFmt(QStringLiteral("tempCopias"), QStringLiteral("Vacio-1.fmt"), c));
        QCOMPARE(dlg.standards.size(), 1);
        QVERIFY(!ExisteTabla(QStringLiteral("tempCopias"), c));
    }

    void eliminarYColumnas()
    {
        FusionTestDb f;
        const QString c = f.empreconta();
        // Dropping a table that does not exist still returns true.
        QVERIFY(EliminarTabla(QStringLiteral("NoExiste"), c));
        EjecutarSql(QStringLiteral("CREATE TABLE t1 (dir_nif nvarchar(15), otra int, dir_ndir tinyint)"), c);
        QCOMPARE(ColumnasComunes(QStringLiteral("t1"), QStringLiteral("dircon"), c), QStringLiteral("dir_nif,dir_ndir"));
        EjecutarSql(QStringLiteral("CREATE TABLE t2 (nada int)"), c);
        try {
            ColumnasComunes(QStringLiteral("t2"), QStringLiteral("dircon"), c);
            QFAIL("no common column must fail");
        } catch (const BvError &e) {
            QCOMPARE(e.numero(), 5L);
        }
        QVERIFY(EliminarTabla(QStringLiteral("t1"), c));
        QVERIFY(!ExisteTabla(QStringLiteral("t1"), c));
    }

    // A pair exported and loaded back keeps every value: 64-bit integers, dates with their
    // time, money, Spanish text with quotes, NULLs and long texts; the same through the
    // batched INSERTs the ODBC engine sends.
    void idaYVuelta_data()
    {
        // The same round trip runs once through BULK INSERT and once through the batched INSERT
        // statements.
        QTest::addColumn<bool>("insercionesPorLotes");
        QTest::newRow("BULK INSERT") << false;
        QTest::newRow("batched INSERTs") << true;
    }
    void idaYVuelta()
    {
        QFETCH(bool, insercionesPorLotes);
        FusionTestDb f;
        const QString c = f.empreconta();
        EjecutarSql(QStringLiteral("CREATE TABLE origen (id bigint, fecha datetime, corta smalldatetime, importe money, "
                                   "nombre nvarchar(60), nota ntext, activo bit, cuota float)"),
                    c);
        // A long ntext value with non-ASCII letters at its very end, so any truncation would show
        // up in the comparison.
        const QString largo = QString(3990, QLatin1Char('x')) + QStringLiteral("ÑÁÉÍÓÚ");
        EjecutarSql(QStringLiteral("INSERT INTO origen VALUES (5000000000, '31/12/2010 13:45:17', '01/02/2009', 1234.5678, "
                                   "N'MUÑOZ O''Brien, José', N'%1', 1, 0.1)")
                        .arg(largo),
                    c);
        EjecutarSql(QStringLiteral("INSERT INTO origen VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"), c);
        // 450 rows plus the two above make 452. At 200 rows a statement that is 200, 200 and 52,
        // which gives 3 statements.
        for (int i = 0; i < 450; ++i)
            EjecutarSql(QStringLiteral("INSERT INTO origen VALUES (%1, '15/06/2011', NULL, %1.25, N'fila %1', NULL, 0, 2.5)").arg(i), c);
        f.par(c, QStringLiteral("origen"), QStringLiteral("Origen"));

        QVERIFY(crearTablaDesdeFmt(QStringLiteral("destino"), QStringLiteral("Origen.fmt"), c));
        QCOMPARE(FusionTestDb::rows(QStringLiteral("SELECT data_type FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = "
                                                   "'destino'"),
                                    c),
                 (QStringList{"bigint", "datetime", "smalldatetime", "money", "nvarchar(60)", "ntext", "bit", "float"}));
        if (insercionesPorLotes) {
            const QStringList s = sentenciasInsercion(QStringLiteral("destino"), f.trabajo.path() + QStringLiteral("/Origen.fmt"),
                                                      f.trabajo.path() + QStringLiteral("/Origen.dat"));
            QCOMPARE(s.size(), 3);  // 452 rows, 200 a statement
            bv::db::Transaction t(c);
            FusionTestDb::run(s, c);
            t.commit();
        } else {
            cargarPar(QStringLiteral("destino"), QStringLiteral("Origen"), c);
        }
        // Dates are compared as text in styles 103 (dd/mm/yyyy) and 108 (hh:mi:ss), so the time of
        // day is checked too. ORDER BY id gives both tables the same row order.
        const QString todo = QStringLiteral("SELECT id, CONVERT(nvarchar, fecha, 103) + ' ' + CONVERT(nvarchar, fecha, 108), "
                                            "CONVERT(nvarchar, corta, 103), importe, nombre, nota, activo, cuota FROM %1 "
                                            "ORDER BY id");
        const QStringList esperado = FusionTestDb::rows(todo.arg(QStringLiteral("origen")), c);
        QCOMPARE(esperado.size(), 452);
        QCOMPARE(FusionTestDb::rows(todo.arg(QStringLiteral("destino")), c), esperado);
        QVERIFY(esperado.join(QLatin1Char('\n')).contains(QStringLiteral("5000000000|31/12/2010 13:45:17|01/02/2009|1234.5678|MUÑOZ O'Brien, José|")
                                                          + largo));
    }

    // The batched INSERTs write dates in a form the server reads the same under any date
    // format, and every text as a Unicode literal with its quotes doubled.
    void literalesDeLotes()
    {
        // The date is written as ISO with a T and milliseconds, the quote in the name is doubled
        // inside an N'' literal, and money keeps four decimals (0.1 gives 0.1000).
        FusionTestDb f;
        const QString c = f.empreconta();
        EjecutarSql(QStringLiteral("CREATE TABLE origen (fecha datetime, nombre nvarchar(20), importe money)"), c);
        EjecutarSql(QStringLiteral("INSERT INTO origen VALUES ('05/04/2010 08:09:10', N'D''Ávila', 0.1)"), c);
        f.par(c, QStringLiteral("origen"), QStringLiteral("Lit"));
        const QStringList s = sentenciasInsercion(QStringLiteral("t"), f.trabajo.path() + QStringLiteral("/Lit.fmt"),
                                                  f.trabajo.path() + QStringLiteral("/Lit.dat"));
        QCOMPARE(s, QStringList{QStringLiteral("INSERT INTO t ([fecha],[nombre],[importe]) VALUES "
                                               "('2010-04-05T08:09:10.000',N'D''Ávila',0.1000)")});
    }

    // With a valid format file but a junk .dat, the table can still be built from the .fmt alone,
    // while both load paths throw BvError.
    void parCorrupto()
    {
        FusionTestDb f;
        const QString c = f.empreconta();
        f.par(c, QStringLiteral("empconta"), QStringLiteral("Empre-1"));
        f.fichero(QStringLiteral("Empre-1.dat"), "esto no es un fichero de datos");
        QVERIFY(crearTablaDesdeFmt(QStringLiteral("t"), QStringLiteral("Empre-1.fmt"), c));
        QVERIFY_THROWS_EXCEPTION(BvError, cargarPar(QStringLiteral("t"), QStringLiteral("Empre-1"), c));
        QVERIFY_THROWS_EXCEPTION(BvError, sentenciasInsercion(QStringLiteral("t"), f.trabajo.path() + QStringLiteral("/Empre-1.fmt"),
                                                              f.trabajo.path() + QStringLiteral("/Empre-1.dat")));
    }

    // Two temporaries with the same base get distinct names starting with "tmpCopias_". Leaving
    // the scope drops the tables created under both names.
    void temporalesUnicas()
    {
        FusionTestDb f;
        const QString c = f.empreconta();
        QString a, b;
        {
            TablaTemporal t1(QStringLiteral("tmpCopias"), c);
            TablaTemporal t2(QStringLiteral("tmpCopias"), c);
            a = t1.nombre();
            b = t2.nombre();
            QVERIFY(a != b);
            QVERIFY(a.startsWith(QStringLiteral("tmpCopias_")));
            // the engine's copy check knows them as load tables, not as the database's own
            QVERIFY(bv::db::isLoadTable(a));
            QVERIFY(bv::db::isLoadTable(nombreTemporal(QStringLiteral("tempCopias"))));
            EjecutarSql(QStringLiteral("CREATE TABLE ") + a + QStringLiteral(" (x int)"), c);
            EjecutarSql(QStringLiteral("CREATE TABLE ") + b + QStringLiteral(" (x int)"), c);
        }
        QVERIFY(!ExisteTabla(a, c));
        QVERIFY(!ExisteTabla(b, c));
    }
};

QTEST_MAIN(TstCargaBcp)
#include "tst_cargabcp.moc"
