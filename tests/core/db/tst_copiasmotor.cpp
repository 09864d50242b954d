// Backup and restore of the embedded engine when things go wrong: copies that must not replace a
// live database, a backup while another connection writes, a backup killed half way.
#include "dbfixture.h"

#include "motorsqlite.h"
#include "recuperacionmotor.h"
#include "safefiles.h"
#include "sumacontrol.h"
#include "basedanada.h"
#include "capacidades.h"
#include "compartido.h"
#include "ficheros.h"
#include "montajes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <optional>
#include <sqlite3.h>
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using bv::test::damage;
using bv::test::fillWithRows;
using bv::test::modeOf;
using bv::test::readFile;
using bv::test::writeFile;

namespace {

// Runs SQL on a file through its own SQLite handle (another program's connection).
void rawExec(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    const QString msg = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(msg));
}

// Another connection inserting a pair of rows (one into each table, in one transaction) every
// few milliseconds until stopped.
class Writer : public QThread
{
public:
    explicit Writer(QString file) : m_file(std::move(file)) {}
    ~Writer() override
    {
        stop = true;
        wait();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::atomic<int> failures{0};

protected:
    void run() override
    {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(m_file).constData(), &db);
        sqlite3_busy_timeout(db, 20000);
        for (int i = 0; !stop; ++i) {
            const QByteArray sql = QByteArray("BEGIN; INSERT INTO pedidos (n) VALUES (") + QByteArray::number(i)
                + "); INSERT INTO lineas (n) VALUES (" + QByteArray::number(i) + "); COMMIT;";
            if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK) ++written;
            else {
                ++failures;
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            QThread::msleep(3);
        }
        sqlite3_close(db);
    }

private:
    QString m_file;
};

#ifdef Q_OS_UNIX
// Runs `work` in a child process whose progress calls may kill it (SIGKILL, no chance to tidy
// up); true when the child ended so.
bool killedInChild(const std::function<void()> &work)
{
    bv::db::engine().closeAll();
    const pid_t child = fork();
    if (child == 0) {
        try {
            work();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFSIGNALED(status);
}

// A backup run in a child process that stops itself at each step of placing its copy
// (bv::db::PlacingStep), so that the test acts while it stands there; then it goes on, or is
// killed by its pid with no chance to tidy up.
class StoppingRun
{
public:
    explicit StoppingRun(const std::function<void()> &work)
    {
        bv::db::engine().closeAll();
        m_pid = fork();
        if (m_pid == 0) {
            ::setpgid(0, 0);  // (stopped: in a process group of its own, see grupopropio.h)
            bv::db::setPlacingObserver([](bv::db::PlacingStep) { ::raise(SIGSTOP); });
            try {
                work();
            } catch (...) {
            }
            ::_exit(0);
        }
    }
    StoppingRun(const StoppingRun &) = delete;
    StoppingRun &operator=(const StoppingRun &) = delete;
    ~StoppingRun() { kill(); }

    // Whether it stopped at its next step (waited for a bounded while); false when it ended.
    bool stopped()
    {
        int status = 0;
        for (QElapsedTimer t; !t.isValid() || t.elapsed() < 60000; QThread::msleep(20)) {
            if (!t.isValid()) t.start();
            const pid_t got = waitpid(m_pid, &status, WNOHANG | WUNTRACED);
            if (got == m_pid && WIFSTOPPED(status)) return true;
            if (got == m_pid || got < 0) {
                m_pid = -1;
                return false;
            }
        }
        return false;
    }
    void resume() { ::kill(m_pid, SIGCONT); }
    // Its exit code once it ended of itself, within a bounded while; -1 where it did not.
    int exitCode()
    {
        int status = 0;
        for (QElapsedTimer t; !t.isValid() || t.elapsed() < 60000; QThread::msleep(20)) {
            if (!t.isValid()) t.start();
            const pid_t got = waitpid(m_pid, &status, WNOHANG);
            if (got == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (got < 0) return -1;
        }
        return -1;
    }
    // Kills it; true when it ended so.
    bool kill()
    {
        if (m_pid <= 0) return false;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        const bool killed = waitpid(std::exchange(m_pid, -1), &status, 0) > 0 && WIFSIGNALED(status);
        return killed;
    }

private:
    pid_t m_pid = -1;
};
#endif

} // namespace

class TstCopiasMotor : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbFixture> fx;
    QString brivane;
    bv::ConnectionString server;

    QString brivaneFile() const { return bv::db::SqliteEngine::databaseFile(server.server, "Brivane"); }

    // A sound copy of Brivane with one user row.
    QString goodCopy()
    {
        const QString copy = fx->dir.path() + "/Brivane_C.bak";
        bv::db::engine().backup(server, "Brivane", copy);
        return copy;
    }

    // The folder where a row's runs place their copies: the fixture's (`share` -1), or a share of
    // that bv::test::Compartido::Tipo, mounted in `shared` for the test's life; empty where this
    // machine cannot mount it (`shared` says why).
    QString runsFolder(int share, std::optional<bv::test::Compartido> &shared)
    {
        if (share < 0) return fx->dir.path();
        shared.emplace(bv::test::Compartido::Tipo(share));
        return shared->listo() ? shared->ruta() : QString();
    }

private slots:
    void init()
    {
        fx = std::make_unique<DbFixture>();
        brivane = DbFixture::create(QStringLiteral("Brivane"));
        server = bv::ConnectionString::parse(DbFixture::master());
        EjecutarSql("CREATE TABLE usuarios (usu nvarchar(3) NOT NULL, nom nvarchar(30) NULL)", brivane);
        EjecutarSql("CREATE TABLE permisos (usu nvarchar(3) NOT NULL, pro int NULL)", brivane);
        EjecutarSql("INSERT INTO usuarios (usu, nom) VALUES ('001', 'Núñez')", brivane);
    }
    void cleanup() { fx.reset(); }

    // Each bad copy is refused before anything is replaced, and the message says what is wrong.
    void restoreRefusesBadCopies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("message");
        QTest::newRow("0 bytes") << "empty" << "Brivane" << "está vacía";
        QTest::newRow("not a database") << "junk" << "Brivane" << "no es una copia de base de datos válida";
        QTest::newRow("another database") << "other" << "Brivane" << "le faltan las tablas permisos, usuarios";
        QTest::newRow("one table missing") << "lacksone" << "Brivane" << "le faltan las tablas permisos";
        QTest::newRow("live columns that cannot be added") << "othercols" << "Brivane"
                                                           << "a la tabla usuarios le faltan las columnas usu, nom";
        QTest::newRow("cut off") << "truncated" << "Brivane" << "incompleta";
        QTest::newRow("damaged page") << "corrupt" << "Brivane" << "dañada";
        QTest::newRow("no tables into a new database") << "notables" << "Nueva" << "no contiene ninguna tabla";
        QTest::newRow("0 bytes into a new database") << "empty" << "Nueva" << "está vacía";
    }
    void restoreRefusesBadCopies()
    {
        QFETCH(QString, kind);
        QFETCH(QString, database);
        QFETCH(QString, message);
        const QString copy = fx->dir.path() + "/copia.bak";
        if (kind == "empty") {
            QVERIFY(writeFile(copy, {}));
        } else if (kind == "junk") {
            QVERIFY(writeFile(copy, QByteArray(8192, 'x')));
        } else if (kind == "other" || kind == "lacksone" || kind == "notables" || kind == "othercols") {
            const QString otro = DbFixture::create("Otra");
            if (kind == "other") EjecutarSql("CREATE TABLE clientes (cod int NULL)", otro);
            if (kind == "lacksone") EjecutarSql("CREATE TABLE USUARIOS (usu nvarchar(3) NULL)", otro);
            if (kind == "othercols") {
                EjecutarSql("CREATE TABLE usuarios (nombre nvarchar(30) NULL)", otro);
                EjecutarSql("INSERT INTO usuarios (nombre) VALUES ('Ana')", otro);  // usu NOT NULL has no value for it
                EjecutarSql("CREATE TABLE Permisos (USU nvarchar(3) NULL, pro int NULL)", otro);
            }
            bv::db::engine().backup(server, "Otra", copy);
        } else {
            // a copy big enough to have pages beyond the header's first ones
            QCOMPARE(fillWithRows(brivaneFile(), 3000), QString());
            bv::db::engine().backup(server, "Brivane", copy);
            if (kind == "truncated") QVERIFY(QFile::resize(copy, QFileInfo(copy).size() - 4096));
            else QVERIFY(damage(copy, 2 * 4096, 4096));  // a whole page of garbage
        }
        const QByteArray liveBefore = readFile(brivaneFile());
        try {
            bv::db::engine().restore(server, database, copy);
            QFAIL("the copy was restored");
        } catch (const BvError &e) {
            QVERIFY2(e.descripcion().contains(message), qPrintable(e.descripcion()));
            QVERIFY2(e.descripcion().contains(copy), qPrintable(e.descripcion()));
        }
        // nothing changed: the live database keeps its rows, no new database was listed
        QCOMPARE(readFile(brivaneFile()), liveBefore);
        QCOMPARE(DbFixture::rows("SELECT usu, nom FROM usuarios", brivane), QStringList{"001|Núñez"});
        QVERIFY(!ExisteBaseDatos("NUEVA", DbFixture::master()));
    }

    // A live database with a page in the middle overwritten (its header sound) is not backed
    // up: the error names it and says how it is damaged, and the previous copy and its
    // checksum stay byte for byte as they were.
    void backupRefusesDamagedDatabase_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("found");
        const QString twoPages = "ha encontrado 2 errores. No se ha hecho la copia y la copia anterior se conserva. [Page 8: "
                                 "btreeInitPage() returns error code 11; Page 7: btreeInitPage() returns error code 11]";
        QTest::newRow("two data pages, rollback journal") << "DELETE" << 6 * 4096 << 8192 << twoPages;
        QTest::newRow("two data pages, write-ahead log") << "WAL" << 6 * 4096 << 8192 << twoPages;
        QTest::newRow("its list of tables") << "DELETE" << 100 << 8
                                            << "ha encontrado un error. No se ha hecho la copia y la copia anterior se "
                                               "conserva. [database disk image is malformed]";
    }
    void backupRefusesDamagedDatabase()
    {
        QFETCH(QString, journal);
        QFETCH(int, at);
        QFETCH(int, length);
        QFETCH(QString, found);
        QCOMPARE(fillWithRows(brivaneFile(), 5000, journal.toLatin1()), QString());
        const QString copy = goodCopy();
        const QByteArray previous = readFile(copy);
        const QByteArray previousSum = readFile(bv::db::checksumFile(copy));
        QVERIFY(previousSum.startsWith("crc32 "));
        bv::db::engine().closeAll();
        QVERIFY(damage(brivaneFile(), at, length));
        try {
            bv::db::engine().backup(server, "Brivane", copy);
            QFAIL("a damaged database was backed up");
        } catch (const BvError &e) {
            QVERIFY2(e.descripcion().startsWith("La base de datos 'Brivane' está dañada: la comprobación de su estructura "
                                                "ha encontrado"),
                     qPrintable(e.descripcion()));
            QVERIFY2(e.descripcion().contains("la copia anterior se conserva. [") && e.descripcion().endsWith(']'),
                     qPrintable(e.descripcion()));
            // each finding counted once, the library's summary of them not among them
            QVERIFY2(e.descripcion().contains(found), qPrintable(e.descripcion()));
            QVERIFY2(!e.descripcion().contains("*** in database"), qPrintable(e.descripcion()));
        }
        QCOMPARE(readFile(copy), previous);
        QCOMPARE(readFile(bv::db::checksumFile(copy)), previousSum);
        QVERIFY(!QFile::exists(copy + ".tmp"));
        QVERIFY(!QFile::exists(bv::db::checksumFile(copy) + ".tmp"));
    }

    // A backup carries the checksum of the whole file beside it (owner-only; the backup stays a
    // plain database). A restore compares it first: a copy with four bytes changed inside a
    // row's text, or cut, is refused naming it and nothing changes; a record that is no record
    // is refused as the record's fault, not the copy's, at once; a copy without a checksum is
    // restored after its structure is checked, and says so.
    void restoreComparesChecksum_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");  // %1 the copy, %2 its record; empty: restored
        const QString damaged = "La suma de control de la copia '%1' (el archivo '%2') está dañada: no se puede comprobar "
                                "que la copia sea la que se grabó, aunque la copia en sí puede estar bien. No se ha "
                                "cambiado nada: recupere otra copia.";
        QTest::newRow("as written") << "same" << "";
        QTest::newRow("four bytes of a row's text") << "text" << "La copia '%1' no es la que se grabó: está dañada.";
        QTest::newRow("cut at a page") << "cut"
                                       << "La copia '%1' no es la que se grabó: está incompleta (el archivo está cortado).";
        QTest::newRow("record of another file") << "record" << "La copia '%1' no es la que se grabó: está dañada.";
        const QString notThis = "La suma de control de la copia '%1' (el archivo '%2') no corresponde a esta copia%3: no se "
                                "puede comprobar que la copia sea la que se grabó, aunque la copia en sí puede estar bien. "
                                "No se ha cambiado nada: recupere otra copia.";
        // copies are renamed together with their records: a record that matches is the copy's
        QTest::newRow("renamed with its record") << "othername" << "";
        // a record naming another copy is that copy's only where that copy stands beside it and
        // matches it; else nothing tells whether the copy is damaged or the record another's
        QTest::newRow("record naming another copy, not matching")
            << "othernamewrong"
            << "La suma de control de la copia '%1' (el archivo '%2') se grabó para la copia 'Comun.bak' y no coincide con "
               "esta: no se puede saber si la copia está dañada o si la suma de control es de otra copia. No se ha cambiado "
               "nada: recupere otra copia.";
        QTest::newRow("record of another copy that stands beside it")
            << "othercopybeside" << QString(notThis).replace("%3", ", sino a 'Comun.bak'");
        QTest::newRow("renamed with its record, then damaged")
            << "othernamedamaged"
            << "La suma de control de la copia '%1' (el archivo '%2') se grabó para la copia 'Comun.bak' y no coincide con "
               "esta: no se puede saber si la copia está dañada o si la suma de control es de otra copia. No se ha cambiado "
               "nada: recupere otra copia.";
        QTest::newRow("a copy being replaced") << "mark" << "";
        QTest::newRow("record of this copy with another size") << "size" << QString(notThis).replace("%3", "");
        QTest::newRow("another user's record, not matching")
            << "foreignrecord"
            << "La suma de control de la copia '%1' (el archivo '%2') es de otro usuario (nobody) y no coincide con la "
               "copia: no se puede comprobar que la copia sea la que se grabó, aunque la copia en sí puede estar bien. No "
               "se ha cambiado nada: recupere otra copia.";
        QTest::newRow("record of garbage") << "garbled" << damaged;
        QTest::newRow("record empty") << "emptyrecord" << damaged;
        QTest::newRow("record is a FIFO") << "fiforecord"
                                          << "La suma de control de la copia '%1' no se puede leer: '%2' no es un archivo "
                                             "normal: es una tubería (FIFO). No se ha cambiado nada: recupere otra copia.";
        QTest::newRow("made without a checksum") << "none" << "";
    }
    void restoreComparesChecksum()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QCOMPARE(fillWithRows(brivaneFile(), 3000), QString());
        const QString copy = goodCopy();
        const QString record = bv::db::checksumFile(copy);
        QVERIFY(QFile::exists(record));
#ifdef Q_OS_UNIX
        QCOMPARE(QFile::permissions(record) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                               | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
#endif
        QByteArray bytes = readFile(copy);
        if (kind == "text") {
            const qsizetype at = bytes.indexOf("fila 00002500");
            QVERIFY(at > 0);
            bytes.replace(at + 5, 4, "9999");
        } else if (kind == "cut") {
            bytes.truncate(bytes.size() - 4096);
        } else if (kind == "record") {
            QVERIFY(writeFile(record, "crc32 0badf00d " + QByteArray::number(bytes.size()) + " Brivane_C.bak\n"));
        } else if (kind == "othercopybeside") {
            const QString other = QFileInfo(copy).dir().filePath("Comun.bak");
            QVERIFY(writeFile(other, "otra copia"));
            const bv::db::Checksum sum = bv::db::fileChecksum(other);
            QVERIFY(writeFile(record, "crc32 " + QByteArray::number(sum.crc, 16).rightJustified(8, '0') + ' '
                                          + QByteArray::number(sum.size) + " Comun.bak\n"));
        } else if (kind == "mark") {
            QVERIFY(writeFile(record, "reemplazando Brivane_C.bak\n"));
        } else if (kind == "othername" || kind == "othernamewrong" || kind == "othernamedamaged" || kind == "size") {
            const bv::db::Checksum sum = bv::db::fileChecksum(copy);
            const qint64 size = kind == "size" ? sum.size + 4096 : sum.size;
            const quint32 crc = kind == "othernamewrong" ? sum.crc ^ 1 : sum.crc;
            const QByteArray name = kind == "size" ? "Brivane_C.bak" : "Comun.bak";
            QVERIFY(writeFile(record, "crc32 " + QByteArray::number(crc, 16).rightJustified(8, '0') + ' '
                                          + QByteArray::number(size) + ' ' + name + '\n'));
            if (kind == "othernamedamaged") {
                const qsizetype at = bytes.indexOf("fila 00002500");
                QVERIFY(at > 0);
                bytes[at + 5] = '9';
            }
        } else if (kind == "foreignrecord") {
            if (::geteuid() != 0) QSKIP("hace falta ser root para dar un archivo a otro usuario");
            QVERIFY(writeFile(record, "crc32 0badf00d " + QByteArray::number(bytes.size()) + " Brivane_C.bak\n"));
            QCOMPARE(::chown(QFile::encodeName(record).constData(), 65534, 65534), 0);
        } else if (kind == "garbled") {
            QVERIFY(writeFile(record, "?"));
        } else if (kind == "emptyrecord") {
            QVERIFY(writeFile(record, ""));
        } else if (kind == "fiforecord") {
            QVERIFY(QFile::remove(record));
            QCOMPARE(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);
        } else if (kind == "none") {
            QVERIFY(QFile::remove(record));
        }
        QVERIFY(writeFile(copy, bytes));
        EjecutarSql("UPDATE relleno SET t = 'viva' WHERE rowid = 2500", brivane);
        bv::db::engine().closeAll();
        const QByteArray liveBefore = readFile(brivaneFile());
        QElapsedTimer took;
        took.start();
        try {
            const bv::db::CopyCheck check = bv::db::engine().restore(server, "Brivane", copy);
            QVERIFY2(message.isEmpty(), "the copy was restored");
            QCOMPARE(check, kind == "none" || kind == "mark" ? bv::db::CopyCheck::StructureOnly : bv::db::CopyCheck::Checksum);
            QCOMPARE(DbFixture::rows("SELECT t FROM relleno WHERE rowid = 2500", brivane), QStringList{"fila 00002500"});
        } catch (const BvError &e) {
            QVERIFY2(!message.isEmpty(), qPrintable(e.descripcion()));
            QCOMPARE(e.descripcion(), message.arg(copy, record));
            // a record that is none is refused, a FIFO without being waited on
            if (message.startsWith("La suma")) QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
            QCOMPARE(readFile(brivaneFile()), liveBefore);
            QCOMPARE(DbFixture::rows("SELECT t FROM relleno WHERE rowid = 2500", brivane), QStringList{"viva"});
        }
        if (kind == "cut") return;
        // the copy is still a plain database that the sqlite3 shell reads (without the user's
        // ~/.sqliterc, which may change how the shell prints)
        QProcess shell;
        shell.start("sqlite3",
                    {"-init", "/dev/null", "-readonly", copy, "SELECT count(*) FROM usuarios"});
        QVERIFY(shell.waitForFinished(20000));
        QCOMPARE(shell.readAllStandardOutput().trimmed(), QByteArray("1"));
    }

    // The folder a copy goes to or comes from may be written by others: a link or a FIFO put at
    // any name a backup writes (its temporaries and its final names) is never written through
    // nor waited on, and what it points to keeps its bytes and its mode.
    void backupNeverWritesThroughWhatOthersPutThere()
    {
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath("ajeno.txt");
        QVERIFY(writeFile(victim, "de otro"));
        QVERIFY(QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                  | QFileDevice::ReadOther));
        const QString copy = fx->dir.path() + "/Brivane_C.bak";
        const QString fmt = fx->dir.path() + "/Usu.fmt", dat = fx->dir.path() + "/Usu.dat";
        const QStringList links = {copy + ".tmp", copy, bv::db::checksumFile(copy), fmt + ".tmp", dat + ".tmp", fmt, dat};
        for (const QString &l : links) QVERIFY(QFile::link(victim, l));
        const QString fifo = bv::db::checksumFile(copy) + ".tmp";
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

        bv::db::engine().backup(server, "Brivane", copy);
        bv::db::engine().exportPair(server, "SELECT * FROM brivane..usuarios", "brivane..usuarios", fmt, dat);

        QCOMPARE(readFile(victim), QByteArray("de otro"));
        QCOMPARE(modeOf(victim), QStringLiteral("644"));
        for (const QString &f : {copy, bv::db::checksumFile(copy), fmt, dat})
            QVERIFY2(!QFileInfo(f).isSymLink() && QFileInfo(f).isFile(), qPrintable(f));
        QVERIFY(readFile(bv::db::checksumFile(copy)).startsWith("crc32 "));
        // what others put at names no longer written is theirs: left as it was
        for (const QString &l : {copy + ".tmp", fmt + ".tmp", dat + ".tmp"}) QVERIFY(QFileInfo(l).isSymLink());
        QVERIFY(QFileInfo(fifo).exists());
        bv::db::engine().restore(server, "Copia", copy);
        QCOMPARE(DbFixture::rows("SELECT usu FROM usuarios", DbFixture::db("Copia")), QStringList{"001"});
    }

    // What stands at a copy's name may not be a file at all: refused at once, naming it, with
    // nothing changed.
    void restoreRefusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << "fifo" << "es una tubería (FIFO)";
        QTest::newRow("a folder") << "folder" << "es una carpeta";
    }
    void restoreRefusesWhatIsNoFile()
    {
        QFETCH(QString, what);
        QFETCH(QString, kind);
        const QString copy = fx->dir.path() + "/Brivane_C.bak";
        if (what == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(copy).constData(), 0600), 0);
        else QVERIFY(QDir().mkdir(copy));
        bv::db::engine().closeAll();
        const QByteArray liveBefore = readFile(brivaneFile());
        QElapsedTimer took;
        took.start();
        try {
            bv::db::engine().restore(server, "Brivane", copy);
            QFAIL("restored");
        } catch (const BvError &e) {
            QCOMPARE(e.descripcion(), QString("No se puede recuperar la copia: '%1' no es un archivo normal: %2. No se ha "
                                              "cambiado nada.")
                                          .arg(copy, kind));
        }
        // a FIFO is not waited on
        QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(readFile(brivaneFile()), liveBefore);
    }

#ifdef Q_OS_UNIX
    // A restore killed while its copy was being brought to the live columns leaves that work
    // beside the database; the next restore takes it away, and only it.
    void killedRestoreLeavesNoAlignedCopy()
    {
        QCOMPARE(fillWithRows(brivaneFile(), 3000), QString());
        const QString copy = goodCopy();
        EjecutarSql("ALTER TABLE usuarios ADD clave nvarchar(8) NULL", brivane);
        const QDir folder = QFileInfo(brivaneFile()).dir();
        QVERIFY(writeFile(folder.filePath(".Notas-OTRO-a1B2c3.alinear"), "de otro equipo"));
        // at the first step of the copy into the live database: the aligned copy is whole
        QVERIFY(killedInChild([&] {
            bv::db::engine().restore(server, "Brivane", copy, [](int) {
                ::kill(::getpid(), SIGKILL);
                return true;
            });
        }));
        const QStringList left = folder.entryList({"*.alinear*"}, QDir::Files | QDir::Hidden);
        QCOMPARE(left.size(), 2);  // the killed run's, and one it did not make

        bv::db::engine().restore(server, "Brivane", copy);
        QCOMPARE(folder.entryList({"*.alinear*"}, QDir::Files | QDir::Hidden), QStringList{".Notas-OTRO-a1B2c3.alinear"});
        QCOMPARE(DbFixture::rows("SELECT usu, clave FROM usuarios", brivane), QStringList{"001|NULL"});
    }
#endif

    // A copy made before a live table gained a column restores with that column added: its rows
    // take the column's default, and nothing of the work is left beside the database.
    void restoreAddsLiveColumns()
    {
        const QString copy = goodCopy();
        EjecutarSql("ALTER TABLE usuarios ADD clave nvarchar(8) NOT NULL DEFAULT 'sin', nivel int NULL", brivane);
        EjecutarSql("INSERT INTO usuarios (usu, nom, clave, nivel) VALUES ('002', 'Ana', 'k', 3)", brivane);
        bv::db::engine().restore(server, "Brivane", copy);
        QCOMPARE(DbFixture::rows("SELECT usu, nom, clave, nivel FROM usuarios", brivane), QStringList{"001|Núñez|sin|NULL"});
        EjecutarSql("INSERT INTO usuarios (usu) VALUES ('003')", brivane);
        QCOMPARE(DbFixture::rows("SELECT clave FROM usuarios WHERE usu = '003'", brivane), QStringList{"sin"});
        const QDir folder = QFileInfo(brivaneFile()).dir();
        QCOMPARE(folder.entryList({"*alinear*"}, QDir::Files | QDir::Hidden), QStringList{});
    }

    // A copy of the same database with extra tables is still its copy.
    void restoreAcceptsCopyWithMoreTables()
    {
        const QString copy = goodCopy();
        EjecutarSql("DROP TABLE permisos", brivane);
        EjecutarSql("DELETE FROM usuarios", brivane);
        bv::db::engine().restore(server, "Brivane", copy);
        QCOMPARE(DbFixture::rows("SELECT usu FROM usuarios", brivane), QStringList{"001"});
        QVERIFY(ExisteTabla("PERMISOS", brivane));
    }

    // A merge killed half way left its load table in the live database (and in the copies made
    // since): older copies still restore, and the restored database holds no load table.
    void restoreOverLeftLoadTables()
    {
        const QString older = goodCopy();
        EjecutarSql("CREATE TABLE tmpCopias_00c0ffee12345678 (emp int NULL)", brivane);
        const QString newer = fx->dir.path() + "/Brivane_N.bak";
        bv::db::engine().backup(server, "Brivane", newer);
        EjecutarSql("DELETE FROM usuarios", brivane);
        bv::db::engine().restore(server, "Brivane", older);
        QCOMPARE(DbFixture::rows("SELECT usu FROM usuarios", brivane), QStringList{"001"});
        bv::db::engine().restore(server, "Brivane", newer);
        QCOMPARE(DbFixture::rows("SELECT name FROM sqlite_master WHERE name LIKE 'tmpCopias%'", brivane), QStringList{});
        // a table of the live database that only looks like one is still required
        EjecutarSql("CREATE TABLE tmpCopias_vivas (emp int NULL)", brivane);
        QVERIFY_THROWS_EXCEPTION(BvError, bv::db::engine().restore(server, "Brivane", older));
    }

    // Another program reading the database keeps the restore waiting a bounded time, saying
    // why; then it stops with the database named as in use and nothing changed. Once the
    // reader lets go, the same copy restores.
    void restoreWaitsForReaderBounded()
    {
        const QString copy = goodCopy();
        EjecutarSql("INSERT INTO usuarios (usu, nom) VALUES ('002', 'Ana')", brivane);
        bv::db::engine().closeAll();
        const QByteArray before = readFile(brivaneFile());
        sqlite3 *reader = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(brivaneFile()).constData(), &reader), SQLITE_OK);
        QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM usuarios;", nullptr, nullptr, nullptr), SQLITE_OK);
        const int limit = bv::db::restoreWaitLimit();
        bv::db::setRestoreWaitLimit(800);
        int waits = 0;
        QElapsedTimer took;
        took.start();
        QString message;
        try {
            bv::db::engine().restore(server, "Brivane", copy, [&](int p) {
                if (p == bv::db::WaitingInUse) ++waits;
                return true;
            });
        } catch (const BvError &e) {
            message = e.descripcion();
        }
        const qint64 elapsed = took.elapsed();
        bv::db::setRestoreWaitLimit(limit);
        sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
        QVERIFY2(message.contains("'Brivane' está en uso por otro programa") && message.contains("no se ha cambiado nada"),
                 qPrintable(message));
        QVERIFY(waits > 0);
        QVERIFY2(elapsed >= 800 && elapsed < 8000, qPrintable(QString::number(elapsed)));
        QCOMPARE(readFile(brivaneFile()), before);
        bv::db::engine().restore(server, "Brivane", copy);
        QCOMPARE(DbFixture::rows("SELECT usu FROM usuarios", brivane), QStringList{"001"});
    }

    // Another connection commits a pair of rows every few milliseconds: the backup ends, and
    // what it holds is one moment of the database (both tables agree).
    void backupUnderConcurrentWrites()
    {
        // a few MB so the copy takes several steps
        rawExec(brivaneFile(), "CREATE TABLE pedidos (n); CREATE TABLE lineas (n); CREATE TABLE relleno (b BLOB); WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
                               "WHERE i < 2000) INSERT INTO relleno SELECT zeroblob(4000) FROM c;");
        bv::db::engine().closeAll();
        Writer writer(brivaneFile());
        writer.start();
        QTRY_VERIFY_WITH_TIMEOUT(writer.written >= 20, 20000);
        const QString copy = fx->dir.path() + "/carga.bak";
        QList<int> seen;
        for (int round = 0; round < 3; ++round)
            bv::db::engine().backup(server, "Brivane", copy, [&](int p) { seen << p; QThread::msleep(5); return true; });
        const int before = writer.written;
        const bool more = QTest::qWaitFor([&] { return writer.written >= before + 20; }, 20000);
        writer.stop = true;
        writer.wait();
        QVERIFY(more);
        QCOMPARE(writer.failures.load(), 0);
        QVERIFY(seen.size() > 3);
        QVERIFY(!QFile::exists(copy + ".tmp"));

        bv::db::engine().restore(server, "Copia", copy);
        const QString copia = DbFixture::db("Copia");
        const QStringList counts = DbFixture::rows("SELECT (SELECT COUNT(*) FROM pedidos), (SELECT COUNT(*) FROM lineas)", copia);
        QCOMPARE(counts.size(), 1);
        const QStringList both = counts.first().split('|');
        QCOMPARE(both[0], both[1]);
        QVERIFY(both[0].toInt() >= 20);
        QVERIFY(both[0].toInt() < writer.written);
        QCOMPARE(DbFixture::rows("SELECT usu FROM usuarios", copia), QStringList{"001"});
    }

    // The backup holds what was committed, whatever the journal of the database (a log beside
    // it keeps committed pages out of the file until checkpointed), leaves out what another
    // connection has not committed yet without taking that connection's locks away, and is
    // readable by its owner only (it holds the users table with its passwords).
    void backupHoldsCommittedRowsOnly_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::newRow("rollback journal") << "DELETE";
        QTest::newRow("write-ahead log") << "WAL";
    }
    void backupHoldsCommittedRowsOnly()
    {
        QFETCH(QString, journal);
        bv::db::engine().closeAll();
        rawExec(brivaneFile(), QByteArray("PRAGMA journal_mode = " + journal.toLatin1()).constData());
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(brivaneFile()).constData(), &other), SQLITE_OK);
        sqlite3_busy_timeout(other, 10000);
        QCOMPARE(sqlite3_exec(other, "INSERT INTO usuarios (usu, nom) VALUES ('002', 'Ana')", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO usuarios (usu, nom) VALUES ('003', 'Eva')", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        const QString copy = goodCopy();
        // the other connection still holds its write lock: nobody else may write meanwhile
        sqlite3 *third = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(brivaneFile()).constData(), &third), SQLITE_OK);
        QCOMPARE(sqlite3_exec(third, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_BUSY);
        sqlite3_close(third);
        QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
#ifdef Q_OS_UNIX
        QCOMPARE(QFile::permissions(copy) & (QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::ReadOwner);
#endif
        bv::db::engine().restore(server, "Copia", copy);
        QCOMPARE(DbFixture::rows("SELECT usu FROM usuarios ORDER BY usu", DbFixture::db("Copia")), (QStringList{"001", "002"}));
        QCOMPARE(DbFixture::rows("SELECT usu FROM usuarios ORDER BY usu", brivane), (QStringList{"001", "002", "003"}));
    }

    // What stands at the record's name may be another user's, in a shared folder: where it
    // cannot be removed the new copy is not placed (a copy beside a record of another would be
    // refused by every restore), and the run fails naming what it is; the previous copy stays.
    void backupIsNotCalledMadeWithoutItsRecord_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("previous");  // whether a copy stood there
        QTest::addColumn<QString>("text");  // %1 the record
        QTest::newRow("a folder") << "folder" << true << "'%1' es una carpeta";
        QTest::newRow("another user's folder") << "foreign folder" << true << "'%1' es una carpeta de otro usuario (nobody)";
        QTest::newRow("another user's FIFO") << "foreign fifo" << true << "'%1' es una tubería (FIFO) de otro usuario (nobody)";
        QTest::newRow("another user's link") << "foreign link" << true << "'%1' es un enlace de otro usuario (nobody)";
        // no previous copy: what stands there is said as what it is, not as an old record
        QTest::newRow("another user's file, no previous copy")
            << "foreign file" << false << "'%1' es un archivo de otro usuario (nobody)";
    }
    void backupIsNotCalledMadeWithoutItsRecord()
    {
        QFETCH(QString, what);
        QFETCH(bool, previous);
        QFETCH(QString, text);
        const bool foreign = what.startsWith("foreign");
        if (foreign && ::geteuid() != 0) QSKIP("hace falta ser root para dar un archivo a otro usuario");
        QTemporaryDir shared;  // a folder of everybody's, that is not ours either
        const QString copy = shared.filePath("Brivane_C.bak");
        bv::db::engine().backup(server, "Brivane", copy);
        if (!previous) QVERIFY(QFile::remove(copy));
        const QByteArray before = readFile(copy);
        const QString record = bv::db::checksumFile(copy);
        QVERIFY(QFile::remove(record));
        if (what.endsWith("folder")) QVERIFY(writeFile(record + "/suyo.txt", "de otro"));
        else if (what.endsWith("fifo")) QCOMPARE(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);
        else if (what.endsWith("file")) QVERIFY(writeFile(record, "de otro"));
        else QVERIFY(QFile::link(fx->dir.path(), record));
        std::optional<bv::test::SinCapacidad> asAnother;
        if (foreign) {
            QCOMPARE(::lchown(QFile::encodeName(record).constData(), 65534, 65534), 0);
            QCOMPARE(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
            QCOMPARE(::chown(QFile::encodeName(shared.path()).constData(), 65534, 65534), 0);
            asAnother.emplace(CAP_FOWNER);  // no power over others' files there
            QVERIFY(asAnother->hecho());
        }
        EjecutarSql("INSERT INTO usuarios (usu, nom) VALUES ('002', 'Ana')", brivane);
        try {
            bv::db::engine().backup(server, "Brivane", copy);
            QFAIL("the backup was called made");
        } catch (const BvError &e) {
            QCOMPARE(e.descripcion(),
                     (previous ? QStringLiteral("La copia '%1' no se ha grabado: la suma de control de la copia anterior no "
                                                "se puede quitar: %2. Se conserva la copia anterior.")
                               : QStringLiteral("La copia '%1' no se ha grabado: su suma de control no se puede escribir: %2."))
                         .arg(copy, text.arg(record)));
        }
        asAnother.reset();
        QCOMPARE(readFile(copy), before);
        QCOMPARE(QFileInfo::exists(copy), previous);
        if (what.endsWith("file")) QCOMPARE(readFile(record), QByteArray("de otro"));
        if (what.endsWith("folder")) QCOMPARE(readFile(record + "/suyo.txt"), QByteArray("de otro"));
        QCOMPARE(QDir(shared.path()).entryList({"*parcial*"}, QDir::AllEntries | QDir::Hidden | QDir::System), QStringList());
        if (foreign) QCOMPARE(::chown(QFile::encodeName(shared.path()).constData(), 0, 0), 0);
    }

    // A new copy that cannot be put in place leaves the previous pair whole: the old record is
    // back beside the previous copy. What stands in the way is named; a disk that refuses the
    // rename is the caller's to say (no reason given).
    void aCopyThatCannotBePlacedKeepsThePreviousPair_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("why");  // %1 the copy
        QTest::newRow("a folder at the copy's name") << "folder" << "La copia '%1' no se ha grabado: '%1' es una carpeta.";
        QTest::newRow("the disk refuses") << "disk" << "";
    }
    void aCopyThatCannotBePlacedKeepsThePreviousPair()
    {
        QFETCH(QString, what);
        QFETCH(QString, why);
        const QString folder = fx->dir.path(), backup = folder + "/Brivane_C.bak", record = bv::db::checksumFile(backup);
        QByteArray previous;
        QString made = folder;  // where the new copy is written
        bv::test::Montaje view;
        if (what == "folder") {
            QVERIFY(writeFile(backup + "/suyo.txt", "de otro"));
            QVERIFY(writeFile(record, "crc32 00000000 0 Brivane_C.bak\n"));
        } else {
            goodCopy();
            previous = readFile(backup);
            // the same folder seen through another mount: a rename from there is refused
            made = QDir(folder).filePath("vista");
            if (!view.bind(folder, made)) QSKIP(view.reason().constData());
        }
        const QByteArray previousRecord = readFile(record);
        bv::safefiles::TempFile copy(made, "Brivane_C.bak", bv::db::backupTempKind());
        QVERIFY(copy.write("copia nueva") && copy.sync());
        bv::safefiles::TempFile newRecord = bv::db::prepareChecksum(backup, {0x1234, 11});
        QString said;
        QCOMPARE(int(bv::db::placeBackup(copy, backup, newRecord, &said)), int(bv::db::Placed::NotPlaced));
        QCOMPARE(said, why.isEmpty() ? QString() : why.arg(backup));
        if (what == "disk") QCOMPARE(copy.error(), EXDEV);
        QCOMPARE(readFile(record), previousRecord);
        if (what == "folder") QCOMPARE(readFile(backup + "/suyo.txt"), QByteArray("de otro"));
        else QCOMPARE(readFile(backup), previous);
        copy.discard();
        newRecord.discard();
        view.release();
        QCOMPARE(QDir(folder).entryList({"*parcial*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // A record that cannot be put beside its placed copy is said: that copy is no plain success.
    void aCopyPlacedWithoutItsRecordIsSaid()
    {
        const QString folder = fx->dir.path(), backup = folder + "/Brivane_C.bak";
        bv::safefiles::TempFile copy(folder, "Brivane_C.bak", bv::db::backupTempKind());
        QVERIFY(copy.write("copia") && copy.sync());
        bv::safefiles::TempFile record = bv::db::prepareChecksum(backup, {0x1234, 5});
        QVERIFY(QFile::remove(record.path()));  // gone from under the run
        QString why;
        QCOMPARE(int(bv::db::placeBackup(copy, backup, record, &why)), int(bv::db::Placed::WithoutRecord));
        QCOMPARE(why, QStringLiteral("La copia '%1' se ha grabado sin su suma de control: no se puede escribir '%2' [%3].")
                          .arg(backup, bv::db::checksumFile(backup), qt_error_string(ENOENT)));
        QCOMPARE(readFile(backup), QByteArray("copia"));
        // beside it, the mark of a copy being replaced: restored as one without a record
        QCOMPARE(readFile(bv::db::checksumFile(backup)), QByteArray("reemplazando Brivane_C.bak\n"));
        QVERIFY(!bv::db::readChecksum(backup));
    }

    // A backup that stops (or is killed) half way leaves the previous copy as it was.
    void previousCopyKept()
    {
        rawExec(brivaneFile(), "CREATE TABLE relleno (b BLOB); WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
                               "WHERE i < 2000) INSERT INTO relleno SELECT zeroblob(4000) FROM c;");
        const QString copy = goodCopy();
        const QByteArray previous = readFile(copy);
        EjecutarSql("INSERT INTO usuarios (usu, nom) VALUES ('002', 'Ana')", brivane);

        QVERIFY_THROWS_EXCEPTION(BvError, bv::db::engine().backup(server, "Brivane", copy, [](int p) { return p < 30; }));
        QCOMPARE(readFile(copy), previous);
        QVERIFY(!QFile::exists(copy + ".tmp"));

#ifdef Q_OS_UNIX
        QVERIFY(killedInChild([&] {
            bv::db::engine().backup(server, "Brivane", copy, [](int p) {
                if (p > 0 && p < 100) ::kill(::getpid(), SIGKILL);
                return true;
            });
        }));
        QCOMPARE(readFile(copy), previous);
        // the next backup replaces both the left-over and the copy
        bv::db::engine().backup(server, "Brivane", copy);
        QVERIFY(!QFile::exists(copy + ".tmp"));
        bv::db::engine().restore(server, "Copia", copy);
        QCOMPARE(DbFixture::rows("SELECT usu FROM usuarios ORDER BY usu", DbFixture::db("Copia")), (QStringList{"001", "002"}));
#endif
    }

#ifdef Q_OS_UNIX
    // A copy that cannot be written says the system's reason, as the other failures do (a full
    // disk is said only where the system says so), and leaves nothing behind.
    void aCopyThatCannotBeWrittenSaysWhy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a folder nobody may write to") << "readonly";
        QTest::newRow("a file larger than this process may write") << "toolarge";
    }
    void aCopyThatCannotBeWrittenSaysWhy()
    {
        QFETCH(QString, how);
        const QString folder = fx->dir.filePath("copias"), copy = folder + "/Brivane_C.bak";
        QVERIFY(QDir().mkpath(folder));
        bv::test::Montaje readOnly;
        int reason = EFBIG;
        struct rlimit limit {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlim_t allowed = limit.rlim_cur;
        void (*onTooLarge)(int) = SIG_DFL;
        const auto giveBack = qScopeGuard([&] {
            limit.rlim_cur = allowed;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, onTooLarge);
        });
        if (how == "readonly") {
            if (!readOnly.readOnly(folder)) QSKIP(readOnly.reason().constData());
            reason = readOnly.refusedAsReadOnlyFileSystem() ? EROFS : EACCES;
        } else {
            // a database holds pages of 4 KiB at least, and more than one
            QVERIFY(QFileInfo(brivaneFile()).size() > 4096);
            onTooLarge = ::signal(SIGXFSZ, SIG_IGN);
            limit.rlim_cur = 4096;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
        try {
            bv::db::engine().backup(server, "Brivane", copy);
            QFAIL("the backup was called made");
        } catch (const BvError &e) {
            QCOMPARE(e.descripcion(), QStringLiteral("No se puede escribir la copia '%1' [%2].").arg(copy, qt_error_string(reason)));
        }
        readOnly.release();
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    }
#endif

#ifdef Q_OS_UNIX
    // Two runs placing a copy of one database in one folder at once (two installations, two
    // computers' nightly tasks on a shared folder): the later one's mark takes the record's name,
    // the other run places its pair whole over it, and the later one is killed before its copy
    // took its name, or just after, its record still under its temporary name. The next run's
    // sweep leaves a whole pair: a copy that took its name gets back its own record, which the
    // restore accepts; else the other run's pair stands. On a local folder, on a share that shows
    // every file as nobody's and on an SMB share.
    void aRunKilledAsItPlacesItsCopyBesideAnotherRunsRecord_data()
    {
        QTest::addColumn<int>("share");  // a bv::test::Compartido::Tipo; -1 a local folder
        QTest::addColumn<bool>("previous");  // whether a pair stood there before both runs
        QTest::addColumn<bool>("copyPlaced");  // killed once its copy took its name, else just before
        QTest::addColumn<QStringList>("restored");
        const QStringList killedRuns = {"001", "002"}, otherRuns = {"001", "002", "003"};
        QTest::newRow("over a previous pair, killed once its copy took its name") << -1 << true << true << killedRuns;
        QTest::newRow("the first copy, killed once its copy took its name") << -1 << false << true << killedRuns;
        QTest::newRow("over a previous pair, killed before its copy took its name") << -1 << true << false << otherRuns;
        QTest::newRow("the first copy, killed before its copy took its name") << -1 << false << false << otherRuns;
        const int nobody = int(bv::test::Compartido::Nobody);
        QTest::newRow("share showing nobody, killed once its copy took its name") << nobody << true << true << killedRuns;
        QTest::newRow("share showing nobody, killed before its copy took its name") << nobody << true << false << otherRuns;
        QTest::newRow("SMB share, killed once its copy took its name")
            << int(bv::test::Compartido::Smb) << true << true << killedRuns;
    }
    void aRunKilledAsItPlacesItsCopyBesideAnotherRunsRecord()
    {
        QFETCH(int, share);
        QFETCH(bool, previous);
        QFETCH(bool, copyPlaced);
        QFETCH(QStringList, restored);
        std::optional<bv::test::Compartido> shared;
        const QString folder = runsFolder(share, shared), copy = folder + "/Brivane_C.bak";
        if (folder.isEmpty()) QSKIP(shared->porQue().constData());
        if (previous) bv::db::engine().backup(server, "Brivane", copy);
        EjecutarSql("INSERT INTO usuarios (usu, nom) VALUES ('002', 'Ana')", brivane);
        {
            StoppingRun later([&] { bv::db::engine().backup(server, "Brivane", copy); });
            QVERIFY(later.stopped());  // its copy made, its mark holding the record's name
            EjecutarSql("INSERT INTO usuarios (usu, nom) VALUES ('003', 'Luis')", brivane);
            bv::db::engine().backup(server, "Brivane", copy);  // the other run, whole
            if (copyPlaced) {
                later.resume();
                QVERIFY(later.stopped());
            }
            QVERIFY(later.kill());
        }
        bv::db::sweepBackups(folder);  // as the next run starts
        QCOMPARE(QDir(folder).entryList({"*parcial*"}, QDir::Files | QDir::Hidden), QStringList());
        try {
            QCOMPARE(bv::db::engine().restore(server, "Copia", copy), bv::db::CopyCheck::Checksum);
        } catch (const BvError &e) {
            QFAIL(qPrintable(e.descripcion()));
        }
        QCOMPARE(DbFixture::rows("SELECT usu FROM usuarios ORDER BY usu", DbFixture::db("Copia")), restored);
    }

    // A run killed once its copy took its name left its record under a temporary name. The next
    // run's sweep judges what stands at the record's name and reads the copy (seconds for a large
    // one); meanwhile a living run places its own copy of the database there with its record. That
    // pair stays whole: the killed run's record is not put beside the living run's copy. What stood
    // at the record's name: the killed run's mark, another run's record that the killed run's copy
    // replaced, or nothing (the mark removed by hand).
    void aPairPlacedWhileTheSweepReadsTheCopyStaysWhole_data()
    {
        QTest::addColumn<int>("share");  // a bv::test::Compartido::Tipo; -1 a local folder
        QTest::addColumn<QString>("atName");
        QTest::newRow("the killed run's mark at the record's name") << -1 << "mark";
        QTest::newRow("another run's record at the record's name") << -1 << "record";
        QTest::newRow("nothing at the record's name") << -1 << "nothing";
        QTest::newRow("share showing nobody, another run's record at the record's name")
            << int(bv::test::Compartido::Nobody) << "record";
    }
    void aPairPlacedWhileTheSweepReadsTheCopyStaysWhole()
    {
        QFETCH(int, share);
        QFETCH(QString, atName);
        std::optional<bv::test::Compartido> shared;
        const QString folder = runsFolder(share, shared), copy = folder + "/Brivane_C.bak";
        if (folder.isEmpty()) QSKIP(shared->porQue().constData());
        EjecutarSql("INSERT INTO usuarios (usu, nom) VALUES ('002', 'Ana')", brivane);
        {
            StoppingRun killed([&] { bv::db::engine().backup(server, "Brivane", copy); });
            QVERIFY(killed.stopped());  // its copy made, its mark holding the record's name
            EjecutarSql("INSERT INTO usuarios (usu, nom) VALUES ('003', 'Luis')", brivane);
            if (atName == "record") bv::db::engine().backup(server, "Brivane", copy);  // another run, whole
            killed.resume();
            QVERIFY(killed.stopped());  // its copy has its name, its record still under a temporary name
            QVERIFY(killed.kill());
        }
        if (atName == "nothing") QVERIFY(QFile::remove(bv::db::checksumFile(copy)));

        // the living run's copy, written whole before the sweep starts
        EjecutarSql("INSERT INTO usuarios (usu, nom) VALUES ('004', 'Eva')", brivane);
        const QString made = fx->dir.path() + "/vivo/Brivane_C.bak";
        QVERIFY(QDir().mkpath(QFileInfo(made).path()));
        bv::db::engine().backup(server, "Brivane", made);
        const bv::db::Checksum living = bv::db::fileChecksum(made);
        QString read;
        std::optional<bv::db::Placed> placed;
        bv::db::setSweepObserver([&](const QString &backup) {
            if (placed) return;
            read = backup;
            bv::safefiles::TempFile mine(folder, "Brivane_C.bak", bv::db::backupTempKind());
            bv::safefiles::TempFile record = bv::db::prepareChecksum(copy, living);
            placed = mine.write(readFile(made)) && mine.sync() ? bv::db::placeBackup(mine, copy, record)
                                                                 : bv::db::Placed::NotPlaced;
        });
        const auto noObserver = qScopeGuard([] { bv::db::setSweepObserver({}); });
        bv::db::sweepBackups(folder);  // as the next run starts
        QCOMPARE(read, copy);
        QCOMPARE(placed, std::optional(bv::db::Placed::Whole));
        QCOMPARE(QDir(folder).entryList({"*parcial*"}, QDir::Files | QDir::Hidden), QStringList());
        try {
            QCOMPARE(bv::db::engine().restore(server, "Copia", copy), bv::db::CopyCheck::Checksum);
        } catch (const BvError &e) {
            QFAIL(qPrintable(e.descripcion()));
        }
        QCOMPARE(DbFixture::rows("SELECT usu FROM usuarios ORDER BY usu", DbFixture::db("Copia")),
                 (QStringList{"001", "002", "003", "004"}));
    }
#endif

#ifdef Q_OS_UNIX
    // Two living runs placing a copy of one database in one folder at once: one is held at a step
    // of placing its pair while the other places its pair whole, then goes on to its end. Both
    // end well and the folder holds one whole pair, whichever copy took the name last beside its
    // own record: held once its copy had its name, the other run's copy replaced it, and its own
    // record must not go beside that copy; held before, its copy replaces the other run's and its
    // record goes with it.
    void twoLivingRunsLeaveOneWholePair_data()
    {
        QTest::addColumn<int>("share");  // a bv::test::Compartido::Tipo; -1 a local folder
        QTest::addColumn<bool>("copyPlaced");  // held once its copy took its name, else just before
        QTest::addColumn<QStringList>("restored");
        const QStringList heldRun = {"001", "002"}, otherRun = {"001", "002", "003"};
        QTest::newRow("held once its copy took its name") << -1 << true << otherRun;
        QTest::newRow("held before its copy took its name") << -1 << false << heldRun;
        const int nobody = int(bv::test::Compartido::Nobody), smb = int(bv::test::Compartido::Smb);
        QTest::newRow("share showing nobody, held once its copy took its name") << nobody << true << otherRun;
        QTest::newRow("share showing nobody, held before its copy took its name") << nobody << false << heldRun;
        QTest::newRow("SMB share, held once its copy took its name") << smb << true << otherRun;
        QTest::newRow("SMB share, held before its copy took its name") << smb << false << heldRun;
    }
    void twoLivingRunsLeaveOneWholePair()
    {
        QFETCH(int, share);
        QFETCH(bool, copyPlaced);
        QFETCH(QStringList, restored);
        std::optional<bv::test::Compartido> shared;
        const QString folder = runsFolder(share, shared), copy = folder + "/Brivane_C.bak";
        if (folder.isEmpty()) QSKIP(shared->porQue().constData());
        bv::db::engine().backup(server, "Brivane", copy);  // a previous pair
        EjecutarSql("INSERT INTO usuarios (usu, nom) VALUES ('002', 'Ana')", brivane);
        {
            StoppingRun held([&] {
                try {
                    bv::db::engine().backup(server, "Brivane", copy);
                } catch (const BvError &e) {
                    qWarning("%s", qPrintable(e.descripcion()));
                    ::_exit(1);
                }
            });
            QVERIFY(held.stopped());  // its copy made, its mark holding the record's name
            if (copyPlaced) {
                held.resume();
                QVERIFY(held.stopped());  // its copy has its name, its record still under a temporary name
            }
            EjecutarSql("INSERT INTO usuarios (usu, nom) VALUES ('003', 'Luis')", brivane);
            bv::db::engine().backup(server, "Brivane", copy);  // the other run, whole
            held.resume();
            if (!copyPlaced) {
                QVERIFY(held.stopped());
                held.resume();
            }
            QCOMPARE(held.exitCode(), 0);
        }
        QCOMPARE(QDir(folder).entryList({"*parcial*"}, QDir::Files | QDir::Hidden), QStringList());
        try {
            QCOMPARE(bv::db::engine().restore(server, "Copia", copy), bv::db::CopyCheck::Checksum);
        } catch (const BvError &e) {
            QFAIL(qPrintable(e.descripcion()));
        }
        QCOMPARE(DbFixture::rows("SELECT usu FROM usuarios ORDER BY usu", DbFixture::db("Copia")), restored);
    }
#endif

#ifdef Q_OS_UNIX
    // Every live database file holds the users table (or its neighbours' data): however it came
    // to be, it is readable and writable by its owner only, and so are the journal and the
    // write-ahead log made beside it. A file left open to all is closed to others when the
    // engine takes it in.
    void databaseFilesAreOwnerOnly_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a new database") << "create";
        QTest::newRow("the catalog of a new instance") << "instance";
        QTest::newRow("restored as a new database") << "restoreNew";
        QTest::newRow("restored over a live one open to all") << "restoreOver";
        QTest::newRow("attached, open to all") << "attach";
        QTest::newRow("open to all, left by an earlier version") << "open";
    }
    void databaseFilesAreOwnerOnly()
    {
        QFETCH(QString, how);
        const bv::test::UsualMask usualMask;
        QString file;
        if (how == "create") {
            DbFixture::create("Nueva");
            file = bv::db::SqliteEngine::databaseFile(server.server, "Nueva");
        } else if (how == "instance") {
            bv::db::sqliteEngine().createInstance(QStringLiteral(".\\OTRA"));
            file = bv::db::SqliteEngine::instanceFolder(QStringLiteral(".\\OTRA")) + "/master.mdf";
        } else if (how == "restoreNew") {
            bv::db::engine().restore(server, "Nueva", goodCopy());
            file = bv::db::SqliteEngine::databaseFile(server.server, "Nueva");
        } else if (how == "restoreOver" || how == "open") {
            const QString copy = goodCopy();
            bv::db::engine().closeAll();
            file = brivaneFile();
            QVERIFY(QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ReadGroup | QFileDevice::ReadOther));
            if (how == "restoreOver") bv::db::engine().restore(server, "Brivane", copy);
            else QCOMPARE(DbFixture::rows("SELECT usu FROM usuarios", brivane), QStringList{"001"});
        } else if (how == "attach") {
            file = fx->dir.path() + "/Adjunta.mdf";
            QVERIFY(QFile::copy(goodCopy(), file));
            QVERIFY(QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ReadGroup | QFileDevice::ReadOther));
            EjecutarSql("EXEC sp_attach_db @dbname = N'Adjunta', @filename1 = N'" + file + "', @filename2 = N'" + file
                            + ".ldf'",
                        DbFixture::master());
            QCOMPARE(DbFixture::rows("SELECT usu FROM usuarios", DbFixture::db("Adjunta")), QStringList{"001"});
        }
        bv::db::engine().closeAll();
        QCOMPARE(modeOf(file), QStringLiteral("600"));
        // the journal of a write, then the log and its index in write-ahead mode
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closed(db, sqlite3_close);
        QCOMPARE(sqlite3_exec(db, "BEGIN; CREATE TABLE prueba (n)", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(modeOf(file + "-journal"), QStringLiteral("600"));
        QCOMPARE(sqlite3_exec(db, "ROLLBACK; PRAGMA journal_mode = WAL; CREATE TABLE prueba (n)", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QCOMPARE(modeOf(file + "-wal"), QStringLiteral("600"));
        QCOMPARE(modeOf(file + "-shm"), QStringLiteral("600"));
    }
#endif

    // An export pair written over an older one replaces it whole; its data is its owner's only.
    void exportPairReplacesOlder()
    {
        const QString fmt = fx->dir.path() + "/Usu.fmt", dat = fx->dir.path() + "/Usu.dat";
        QVERIFY(writeFile(fmt, "viejo"));
        QVERIFY(writeFile(dat, "viejo"));
        bv::db::engine().exportPair(server, "SELECT * FROM brivane..usuarios", "brivane..usuarios", fmt, dat);
        QVERIFY(readFile(fmt).startsWith("8.0\r\n2\r\n"));
        QVERIFY(readFile(dat).startsWith("SQLite format 3"));
        QVERIFY(!QFile::exists(fmt + ".tmp"));
        QVERIFY(!QFile::exists(dat + ".tmp"));
#ifdef Q_OS_UNIX
        // the data file holds the users table: its owner's only
        QCOMPARE(QFile::permissions(dat) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
#endif
    }
};

QTEST_GUILESS_MAIN(TstCopiasMotor)
#include "tst_copiasmotor.moc"
