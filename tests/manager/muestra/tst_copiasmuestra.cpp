// Every copy the copy wizard offers, made on the sample installation and restored by the
// restore wizard's run: the archive is read back by another program and every database in it
// is checked by SQLite itself; the data the copy holds is then changed (rows removed, and kept
// rows left to collide with the restored ones), the copy restored with every file ticked and
// every question answered yes, and each table the copy holds must read back as it was copied,
// row for row, while the tables it does not hold stay as they were.

#include "carpetacopias.h"
#include "controles.h"
#include "copiasasistente.h"
#include "copiasprogramas.h"
#include "dialogs.h"
#include "frmasisrec.h"
#include "frmconfirmacion.h"
#include "funcionessqlite.h"
#include "motorsqlite.h"
#include "primerarranque.h"

#include "muestratestdb.h"

#include <QProcess>
#include <QTreeWidget>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Rows of a table as texts, sorted: "db.table" -> rows.
using Filas = QMap<QString, QStringList>;

QString clave(const QString &base, const QString &tabla)
{
    return base.toLower() + QLatin1Char('.') + tabla.toLower();
}

// Every table of a database file, read by SQLite itself.
Filas leerBase(const QString &base, const QString &fichero)
{
    Filas out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(fichero).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        out.insert(base + QStringLiteral(".?"), {QStringLiteral("no se abre")});
        return out;
    }
    bv::db::registerSqliteFunctions(db, base);
    QStringList tablas;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tablas << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString &t : tablas) {
        QStringList filas;
        const QByteArray sql = "SELECT * FROM \"" + t.toUtf8() + "\"";
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList campos;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                campos << (sqlite3_column_type(st, i) == SQLITE_NULL
                               ? QStringLiteral("<null>")
                               : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i))));
            filas << campos.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
        filas.sort();
        out.insert(clave(base, t), filas);
    }
    sqlite3_close(db);
    return out;
}

QString ejecutarCrudo(const QString &fichero, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    QString error;
    if (sqlite3_open_v2(QFile::encodeName(fichero).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        bv::db::registerSqliteFunctions(db, QFileInfo(fichero).completeBaseName());
        char *msg = nullptr;
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &msg) != SQLITE_OK)
            error = QString::fromUtf8(msg);
        sqlite3_free(msg);
    } else {
        error = QStringLiteral("no se abre ") + fichero;
    }
    sqlite3_close(db);
    return error;
}

QStringList tablasDe(const QString &fichero)
{
    QStringList out;
    for (const QString &k : leerBase(QStringLiteral("x"), fichero).keys())
        out << k.mid(2);
    return out;
}

} // namespace

class TstCopiasMuestra : public QObject
{
    Q_OBJECT
    std::unique_ptr<MuestraTestDb> m_db;
    std::unique_ptr<bv::ScriptedDialogs> m_dialogs;

    // The server's databases and their files.
    QMap<QString, QString> bases()
    {
        bv::db::engine().closeAll();
        QMap<QString, QString> out;
        const QString servidor = appState().NomServidor;
        for (const QString &b : MuestraTestDb::columna("SELECT name FROM master.dbo.sysdatabases WHERE name <> 'master'",
                                                       appState().Conexiones.Master))
            out.insert(b.toLower(), bv::db::SqliteEngine::databaseFile(servidor, b));
        bv::db::engine().closeAll();
        return out;
    }

    Filas todo()
    {
        Filas out;
        const auto bs = bases();
        for (auto it = bs.begin(); it != bs.end(); ++it)
            out.insert(leerBase(it.key(), it.value()));
        return out;
    }

    // The rows of a statement as texts, sorted, each with the year it belongs to (its year
    // column; empty when it has none).
    struct Exportacion
    {
        QStringList filas;
        QStringList anos;
    };
    Exportacion filasDe(const QString &select)
    {
        QList<QPair<QString, QString>> filas;
        Recordset rs;
        AbrirConsulta(rs, select, adOpenForwardOnly, appState().Conexiones.Master);
        int ejer = -1;
        for (const char *c : {"ejer", "ano", "reg_ano", "ven_eje"})
            if (ejer < 0)
                ejer = rs.indexOf(QString::fromLatin1(c));
        for (; !rs.EOF_(); rs.MoveNext()) {
            QStringList campos;
            for (int i = 0; i < rs.fieldCount(); ++i)
                campos << (rs.value(i).isNull() ? QStringLiteral("<null>") : SinNulo(rs.value(i)));
            filas << qMakePair(campos.join(QLatin1Char('|')), ejer >= 0 ? SinNulo(rs.value(ejer)) : QString());
        }
        CerrarConsulta(rs);
        std::sort(filas.begin(), filas.end());
        Exportacion e;
        for (const auto &[f, a] : filas) {
            e.filas << f;
            e.anos << a;
        }
        return e;
    }

    // After a restore: the databases restored whole are as they were copied, every table the
    // copy does not hold is untouched, and each exported table holds the copy's rows again,
    // each once (of a copy of one year, the rows of that year; the merges leave other years).
    void comprobarRestaurado(const Filas &antes, const QStringList &enteras,
                             const QMultiMap<QString, QString> &exportadas,
                             const QMap<QString, Exportacion> &antesExportadas, const QString &ano)
    {
        const Filas despues = todo();
        QCOMPARE(QStringList(despues.keys()), QStringList(antes.keys()));
        for (auto it = antes.begin(); it != antes.end(); ++it) {
            if (exportadas.contains(it.key()) && !enteras.contains(it.key().section('.', 0, 0)))
                continue;  // compared through the export's rows below
            QVERIFY2(despues.value(it.key()) == it.value(),
                     qPrintable(it.key() + "\nantes:   " + it.value().join(" ; ") + "\ndespués: "
                                + despues.value(it.key()).join(" ; ")));
        }
        for (auto it = antesExportadas.begin(); it != antesExportadas.end(); ++it) {
            const QString select = it.key().section('\n', 1);
            QStringList esperadas;
            for (int i = 0; i < it.value().filas.size(); ++i)
                if (ano.isEmpty() || it.value().anos.at(i).isEmpty() || it.value().anos.at(i) == ano)
                    esperadas << it.value().filas.at(i);
            QStringList ahora = filasDe(select).filas;
            // Rows of other years that were not taken away may still be there.
            for (int i = 0; i < it.value().filas.size(); ++i)
                if (!esperadas.contains(it.value().filas.at(i)) && ahora.contains(it.value().filas.at(i)))
                    ahora.removeOne(it.value().filas.at(i));
            QVERIFY2(ahora == esperadas, qPrintable(it.key() + "\nantes:   " + esperadas.join(" ; ")
                                                    + "\ndespués: " + ahora.join(" ; ")));
        }
    }

    // Reads the archive with unzip and checks every database file in it with SQLite.
    void comprobarDesdeFuera(const QString &archivo)
    {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tqq"), archivo});
        QVERIFY(unzip.waitForFinished(60000));
        QVERIFY2(unzip.exitCode() == 0, unzip.readAllStandardOutput() + unzip.readAllStandardError());
        QTemporaryDir fuera;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-qq"), archivo, QStringLiteral("-d"), fuera.path()});
        QVERIFY(unzip.waitForFinished(60000));
        QCOMPARE(unzip.exitCode(), 0);
        const QFileInfoList ficheros = QDir(fuera.path()).entryInfoList(QDir::Files);
        QVERIFY(!ficheros.isEmpty());
        for (const QFileInfo &fi : ficheros) {
            if (fi.suffix().compare(QLatin1String("bak"), Qt::CaseInsensitive) != 0 || fi.size() == 0)
                continue;  // table exports, and the empty markers of a year's copy
            sqlite3 *db = nullptr;
            QVERIFY(sqlite3_open_v2(QFile::encodeName(fi.filePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
                    == SQLITE_OK);
            // The file's collations (Spanish order, dates) are part of its format.
            bv::db::registerSqliteFunctions(db, fi.completeBaseName());
            sqlite3_stmt *st = nullptr;
            const int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
            QString resultado = rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW
                                    ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                                    : QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(st);
            sqlite3_close(db);
            QVERIFY2(resultado == QLatin1String("ok"), qPrintable(fi.fileName() + ": " + resultado));
        }
    }

    // Restores the archive through the restore wizard's run, every file ticked.
    void restaurar(const QString &archivo)
    {
        FrmAsisRec f;
        f.Txtdes->setText(QFileInfo(archivo).path());
        QVERIFY(f.ListarArchivosCopia());
        QTreeWidgetItem *fila = nullptr;
        for (int i = 0; i < f.LstVdes->topLevelItemCount(); ++i)
            if (f.LstVdes->topLevelItem(i)->data(6, Qt::UserRole).toString() == QFileInfo(archivo).fileName())
                fila = f.LstVdes->topLevelItem(i);
        QVERIFY(fila);
        f.LstVdes->setCurrentItem(fila);
        fila->setSelected(true);
        QVERIFY2(f.DescomprimirCopia(), qPrintable(m_dialogs->texts().join('\n')));
        QVERIFY(f.LstVrec->topLevelItemCount() > 0);
        f.MarcarFicheros(true);
        m_dialogs->clear();
        const bool ok = f.RecuperarCopia(false);
        QVERIFY2(ok, qPrintable(m_dialogs->texts().join('\n')));
    }

private slots:
    void init()
    {
        qunsetenv("DISPLAY");
        bv::Clock::setFixed(QDateTime(QDate(2026, 5, 20), QTime(10, 0)));
        m_db = std::make_unique<MuestraTestDb>();
        QVERIFY2(m_db->ok, qPrintable(m_db->error));
        m_dialogs = std::make_unique<bv::ScriptedDialogs>();
        QVERIFY(AdjuntarBasesDatos(appState().NomServidor));
        bv::copias::setRespuestaConfirmacion([](bv::ConfirmacionCritica &f) { f.Tag = QStringLiteral("SI"); });
        bv::copias::setRespuestaInversiones([](FrmReInv &f) { f.Tag = QStringLiteral("N"); });
    }
    void cleanup()
    {
        bv::copias::setRespuestaConfirmacion({});
        bv::copias::setRespuestaInversiones({});
        m_dialogs.reset();
        m_db.reset();
        bv::Clock::reset();
    }

    void idaYVuelta_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("ambito");
        QTest::addColumn<QStringList>("empresas");
        QTest::addColumn<QString>("ano");
        QTest::addColumn<bool>("general");
        QTest::addColumn<bool>("impresos");
        const QStringList ninguna;
        for (const char *l : {"C", "O"}) {
            const QString letra = QString::fromLatin1(l);
            QTest::addRow("%s completa", l) << letra << "T" << QStringList{"1", "2"} << "" << false << false;
            QTest::addRow("%s una empresa", l) << letra << "U" << QStringList{"1"} << "" << false << false;
            QTest::addRow("%s una empresa, un año, impresos", l) << letra << "U" << QStringList{"2"} << "2026" << false << true;
            QTest::addRow("%s dos empresas, un año", l) << letra << "V" << QStringList{"1", "2"} << "2025" << false << false;
        }
        QTest::newRow("F completa") << "F" << "T" << QStringList{"1", "2"} << "" << false << false;
        QTest::newRow("F una empresa") << "F" << "U" << QStringList{"2"} << "" << false << false;
        QTest::newRow("F dos empresas") << "F" << "V" << QStringList{"1", "2"} << "" << false << false;
        QTest::newRow("R todos los años") << "R" << "R" << ninguna << "" << false << false;
        QTest::newRow("R un año") << "R" << "R" << ninguna << "2025" << false << false;
        QTest::newRow("A todos los años") << "A" << "A" << ninguna << "" << false << false;
        QTest::newRow("A un año") << "A" << "A" << ninguna << "2026" << false << false;
        QTest::newRow("N todos los años") << "N" << "" << ninguna << "" << true << true;
        QTest::newRow("N un año, generales e impresos") << "N" << "" << ninguna << "2026" << true << true;
        QTest::newRow("N un año, solo datos") << "N" << "" << ninguna << "2025" << false << false;
        QTest::newRow("T todas las bases") << "T" << "" << ninguna << "" << false << false;
    }

    void idaYVuelta()
    {
        QFETCH(QString, letra);
        QFETCH(QString, ambito);
        QFETCH(QStringList, empresas);
        QFETCH(QString, ano);
        QFETCH(bool, general);
        QFETCH(bool, impresos);
        bv::copias::PeticionCopia p;
        p.letra = letra;
        p.destino = bv::copias::LeerUltimaRuta();
        p.ambito = ambito;
        p.empresas = empresas;
        (letra == "C" || letra == "O" || letra == "F" ? p.anoCon : p.anoResto) = ano;
        p.general = general;
        p.impresos = impresos;
        QVERIFY2(QFileInfo(p.destino).isDir(), qPrintable(p.destino));

        // What the copy will hold: whole databases, and table exports with their rows.
        QStringList enteras;
        QMultiMap<QString, QString> exportadas;  // "db.table" -> the export's statement
        if (letra == "T") {
            enteras = bases().keys();
        } else {
            if (letra == "N" && ano.isEmpty())
                p.general = p.impresos = true;  // as the run decides
            bv::copias::OraculoServidor oraculo;
            bv::copias::PeticionCopia plan = p;
            if (letra == "N")
                plan.ambito = ano.isEmpty() ? "T" : "U";
            for (const bv::copias::PasoCopia &s : bv::copias::PlanCopia(plan, ano, oraculo).pasos) {
                if (s.clase == bv::copias::PasoCopia::Copia)
                    enteras << s.base.toLower();
                else if (s.clase == bv::copias::PasoCopia::Par && !s.tablaFormato.startsWith("brivane..permisos"))
                    // (the income-tax copy's permissions go with it for reference: its restore
                    // merges only the addresses)
                    exportadas.insert(clave(s.tablaFormato.section("..", 0, 0), s.tablaFormato.section("..", 1)),
                                           s.select);
            }
            // The main and the forms database come back whole only when no export of theirs
            // is merged instead.
            for (const QString &b : {QStringLiteral("brivane"), QStringLiteral("modelos")})
                for (const QString &k : exportadas.keys())
                    if (k.startsWith(b + '.'))
                        enteras.removeAll(b);
        }
        QVERIFY(!enteras.isEmpty() || !exportadas.isEmpty());
        QMap<QString, Exportacion> antesExportadas;
        for (auto it = exportadas.begin(); it != exportadas.end(); ++it)
            antesExportadas[it.key() + '\n' + it.value()] = filasDe(it.value());
        const Filas antes = todo();

        const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(p, {});
        QVERIFY2(r.correcta, qPrintable(r.mensaje));
        QVERIFY(QFileInfo::exists(r.archivo));
        comprobarDesdeFuera(r.archivo);
        if (QTest::currentTestFailed())
            return;

        // The data changes: the databases copied whole lose half their rows, and the tables
        // the copy exports lose theirs (a merge adds rows that are missing, it does not mend
        // rows that differ).
        const auto bs = bases();
        auto borrar = [&](const QString &b, const QString &t, const char *donde) {
            QVERIFY2(bs.contains(b), qPrintable(b));
            const QString e = ejecutarCrudo(bs.value(b), "DELETE FROM \"" + t.toUtf8() + "\"" + donde);
            QVERIFY2(e.isEmpty(), qPrintable(b + "." + t + ": " + e));
        };
        for (const QString &b : enteras)
            for (const QString &t : tablasDe(bs.value(b)))
                borrar(b, t, " WHERE rowid % 2 = 1");
        for (const QString &k : exportadas.uniqueKeys())
            if (!enteras.contains(k.section('.', 0, 0)))
                borrar(k.section('.', 0, 0), k.section('.', 1), "");
        if (QTest::currentTestFailed())
            return;

        // Restored, and restored again over the restored data: nothing doubles.
        for (int vez = 0; vez < 2; ++vez) {
            restaurar(r.archivo);
            if (QTest::currentTestFailed())
                return;
            comprobarRestaurado(antes, enteras, exportadas, antesExportadas, ano);
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_MAIN(TstCopiasMuestra)
#include "tst_copiasmuestra.moc"
