// The archive layer: zip writing, listing, verification and safe extraction.

#include "archiver.h"
#include "capacidades.h"
#include "cerrojodejado.h"
#include "discolleno.h"
#include "ficheros.h"
#include "montajes.h"
#include "workfolderlock.h"
#include "zipwriter.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using bv::test::readFile;
using bv::test::writeFile;

using namespace bv::archiver;

namespace {

// Fixed seed 42 gives the same bytes on every call for a given size. That is why
// killedRunsStagingSwept can compare a file with a fresh noise(64 * 1024).
QByteArray noise(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (int i = 0; i < size; ++i)
        b[i] = char(gen.generate() & 0xFF);
    return b;
}

// A hand-made archive for the refusal cases: entries of any name and kind.
struct Member
{
    // Written as given, with no checks, so entries can carry names that extraction must refuse.
    QByteArray name;
    // A libarchive file type: AE_IFREG, AE_IFDIR, AE_IFLNK or AE_IFIFO in the cases below.
    int type = AE_IFREG;
    QByteArray data;
    QByteArray link;  // symlink target
    // Permission bits stored on the entry, checked by treeLayoutModesAndFilter.
    int perm = 0644;
};

// Formats makeArchive can write; Tar is used for the FIFO entry, which zip cannot hold.
enum Format { Zip, SevenZip, Tar };

// A failing QVERIFY or QCOMPARE here returns only from this helper, leaving the test marked failed
// while the caller carries on.
void makeArchive(const QString &path, const QList<Member> &members, Format format = Zip)
{
    struct archive *a = archive_write_new();
    if (format == SevenZip)
        archive_write_set_format_7zip(a);
    else if (format == Tar)
        archive_write_set_format_pax_restricted(a);
    else
        archive_write_set_format_zip(a);
    QVERIFY(archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK);
    for (const Member &m : members) {
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.constData());
        archive_entry_set_filetype(e, m.type);
        archive_entry_set_perm(e, m.perm);
        if (!m.link.isEmpty())
            archive_entry_set_symlink(e, m.link.constData());
        // Only regular entries get a size; folders, links and FIFOs are written with size 0 and no
        // data.
        archive_entry_set_size(e, m.type == AE_IFREG ? m.data.size() : 0);
        QCOMPARE(archive_write_header(a, e), ARCHIVE_OK);
        // Data is written only when a regular entry has some; an empty regular entry gets a header
        // alone.
        if (m.type == AE_IFREG && !m.data.isEmpty())
            QCOMPARE(archive_write_data(a, m.data.constData(), m.data.size()), la_ssize_t(m.data.size()));
        archive_entry_free(e);
    }
    QCOMPARE(archive_write_close(a), ARCHIVE_OK);
    archive_write_free(a);
}

// An old-style RAR archive (the format of earlier copies) with stored entries, written by
// hand: libarchive reads RAR but does not write it.
QByteArray rarArchive(const QList<QPair<QByteArray, QByteArray>> &files, bool badCrc = false)
{
    // Little-endian writers; le32 is two le16 calls, low half first.
    auto le16 = [](QByteArray &b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto le32 = [&](QByteArray &b, quint32 v) {
        le16(b, quint16(v & 0xFFFF));
        le16(b, quint16(v >> 16));
    };
    // Bitwise CRC-32 over the reflected polynomial 0xEDB88320, starting from all ones and inverted
    // at the end.
    auto crc32 = [](const QByteArray &d) {
        quint32 c = 0xFFFFFFFF;
        for (char ch : d) {
            c ^= quint8(ch);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
        }
        return ~c;
    };
    // Each block is the low 16 bits of the CRC of its body, followed by the body itself.
    auto block = [&](const QByteArray &body) {  // body: from the header type on
        QByteArray b;
        le16(b, quint16(crc32(body) & 0xFFFF));
        return b + body;
    };
    // The seven-byte signature that opens the archive.
    QByteArray out("Rar!\x1a\x07\x00", 7);
    QByteArray main;
    main.append(char(0x73));
    le16(main, 0);
    // Header sizes count every byte of the block including the leading CRC. The main header is 2 +
    // 1 + 2 + 2 + 2 + 4 = 13 bytes.
    le16(main, 13);
    le16(main, 0);
    le32(main, 0);
    out += block(main);
    // One file block per entry, its data straight after it. Packed and unpacked sizes are equal
    // because the data is stored.
    for (const auto &[name, data] : files) {
        QByteArray h;
        h.append(char(0x74));
        le16(h, 0x8000);
        // The fixed part of a file block is 32 bytes counting the CRC, plus the name: "EmpC-1.bak"
        // makes 42.
        le16(h, quint16(32 + name.size()));
        le32(h, quint32(data.size()));
        le32(h, quint32(data.size()));
        h.append(char(2));  // written on Windows
        // With badCrc set, the lowest bit of every entry's data CRC is flipped, so each entry
        // fails its check when read.
        le32(h, crc32(data) ^ (badCrc ? 1u : 0u));
        le32(h, 0x5A6B0000);
        h.append(char(20));
        h.append(char(0x30));  // stored
        le16(h, quint16(name.size()));
        le32(h, 0x20);
        h += name;
        out += block(h) + data;
    }
    // The closing block: 2 + 1 + 2 + 2 = 7 bytes.
    QByteArray end;
    end.append(char(0x7B));
    le16(end, 0x4000);
    le16(end, 7);
    out += block(end);
    return out;
}

// Hidden names are listed but "." and ".." are not, sorted by name. A folder that does not exist
// gives an empty list.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// In the child: writes `archive` from `source`, slowly, saying when it is under way.
int writeSlowly(const QString &archive, const QString &source)
{
    bool told = false;
    // The first progress call prints "en marcha" and flushes it so the parent sees it at once.
    // Every call then sleeps 300 ms, so the 24 MB write lasts long enough to be caught.
    const Result w = writeZip(archive, {source}, [&](const Progress &) {
        if (!told) {
            std::printf("en marcha\n");
            std::fflush(stdout);
            told = true;
        }
        QThread::msleep(300);
        return true;
    });
    // The exit code is 0 only when the write succeeded.
    return w.ok ? 0 : 1;
}

// A write of `archive` in a child process of this test, slow enough to be caught halfway.
struct ChildWriter
{
    QProcess child;
    QByteArray output;

    ChildWriter(const QString &archive, const QString &source)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variable carries archive and source joined by '|'. main() finds it and runs
        // writeSlowly instead of the tests.
        env.insert(QStringLiteral("BV_ARCHIVER_HIJO"), archive + QLatin1Char('|') + source);
        child.setProcessEnvironment(env);
        // Starts this same test program as the child.
        child.start(QCoreApplication::applicationFilePath(), {});
    }
    // Kills a child still running, so none outlives the test function that made it.
    ~ChildWriter() { kill(); }
    // Once it has written a first block.
    bool waitUnderWay()
    {
        QElapsedTimer waited;
        waited.start();
        // Reads the child's output in 100 ms waits, until "en marcha" appears, the child ends, or
        // 30 seconds have passed.
        while (!output.contains("en marcha") && child.state() != QProcess::NotRunning && waited.elapsed() < 30000) {
            child.waitForReadyRead(100);
            output += child.readAll();
        }
        return output.contains("en marcha");
    }
    void kill()
    {
        // Does nothing once the child has ended; otherwise waits up to 10 seconds for it to go.
        if (child.state() == QProcess::NotRunning)
            return;
        child.kill();
        child.waitForFinished(10000);
    }
};

} // namespace

class TstArchiver : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tmp;
    // The source folder built by initTestCase, shared by every test function.
    QString m_src;
    // The four files most writes use; d/EMPRE-1.FMT is left out and used only for the name clash.
    QStringList m_files;

    // Builds a path inside this test's temporary folder.
    QString path(const QString &name) const { return m_tmp.path() + QLatin1Char('/') + name; }

    // How an archive is written: placed once whole, or read back first.
    static void writeModes()
    {
        // Rows with checked true set WriteOptions::verify.
        QTest::addColumn<bool>("checked");
        QTest::newRow("placed when whole") << false;
        QTest::newRow("read back before it is placed") << true;
    }

private slots:
    // Empre-1.fmt is 8 bytes, EmpC-1.bak 700 KB of noise, "Año ñ.dat" 300 KB, and vacio.txt is
    // empty. EMPRE-1.FMT differs from Empre-1.fmt only in case and folder.
    void initTestCase()
    {
        m_src = path(QStringLiteral("src"));
        QVERIFY(writeFile(m_src + "/a/Empre-1.fmt", "8.0\r\n2\r\n"));
        QVERIFY(writeFile(m_src + "/b/EmpC-1.bak", noise(700 * 1024)));
        QVERIFY(writeFile(m_src + QStringLiteral(u"/c/Año ñ.dat"), QByteArray(300 * 1024, 'x')));
        QVERIFY(writeFile(m_src + "/c/vacio.txt", QByteArray()));
        QVERIFY(writeFile(m_src + "/d/EMPRE-1.FMT", "otra"));
        m_files = QStringList{m_src + "/a/Empre-1.fmt", m_src + "/b/EmpC-1.bak",
                              m_src + QStringLiteral(u"/c/Año ñ.dat"), m_src + "/c/vacio.txt"};
    }

    void writeListExtract()
    {
        const QString zip = path("CopCT.zip");
        QList<Progress> seen;
        // The callback returns true, so the write runs to the end and every progress report is
        // kept.
        const Result w = writeZip(zip, m_files, [&](const Progress &p) {
            seen << p;
            return true;
        });
        QVERIFY2(w.ok, qPrintable(w.error));
        QCOMPARE(w.files, 4);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last().filesDone, 4);
        QCOMPARE(seen.last().bytesDone, seen.last().bytesTotal);
        // 700 × 1024 + 300 × 1024 + 8 = 1,024,008 bytes, the sum of the four sources.
        QCOMPARE(seen.last().bytesTotal, qint64(700 + 300) * 1024 + 8);
        // std::is_sorted with < fails only if bytesDone ever goes down, so equal steps are
        // allowed.
        QVERIFY(std::is_sorted(seen.begin(), seen.end(),
                               [](const Progress &x, const Progress &y) { return x.bytesDone < y.bytesDone; }));
        // nothing but the archive in the destination
        QCOMPARE(QDir(m_tmp.path()).entryList({"*CopCT*"}, QDir::Files | QDir::Hidden), QStringList{"CopCT.zip"});

        QList<Entry> entries;
        QVERIFY(list(zip, entries).ok);
        QStringList names;
        for (const Entry &e : entries)
            names << e.name;
        // Entries keep the order the files were given and carry bare names, with no folder part.
        QCOMPARE(names, (QStringList{"Empre-1.fmt", "EmpC-1.bak", QStringLiteral(u"Año ñ.dat"), "vacio.txt"}));
        QCOMPARE(entries[1].size, qint64(700 * 1024));
        QVERIFY(verify(zip).ok);

        const QString out = path("out");
        QStringList written;
        // With default options the four files land flat in the target; written receives one item
        // per file.
        const Result x = extract(zip, out, {}, {}, &written);
        QVERIFY2(x.ok, qPrintable(x.error));
        QCOMPARE(written.size(), 4);
        QStringList got = entriesOf(out);
        got.sort();
        QStringList want{"EmpC-1.bak", "Empre-1.fmt", QStringLiteral(u"Año ñ.dat"), "vacio.txt"};
        want.sort();
        QCOMPARE(got, want);
        for (const QString &f : m_files)
            QCOMPARE(readFile(out + QLatin1Char('/') + QFileInfo(f).fileName()), readFile(f));
        // extracting again replaces the files
        QVERIFY(writeFile(out + "/Empre-1.fmt", "old"));
        QVERIFY(extract(zip, out).ok);
        QCOMPARE(readFile(out + "/Empre-1.fmt"), QByteArray("8.0\r\n2\r\n"));
    }

    void writeFailuresKeepOldArchive_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << QStringList{m_src + "/a/Empre-1.fmt", m_src + "/nada.dat"} << "No existe el fichero";
        QTest::newRow("same bare name") << QStringList{m_src + "/a/Empre-1.fmt", m_src + "/d/EMPRE-1.FMT"}
                                        << "Hay dos ficheros con el nombre";
    }
    // Both failures must come before anything is put in place: the old archive keeps its bytes and
    // nothing is left beside it.
    void writeFailuresKeepOldArchive()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, message);
        const QString zip = path("keep/CopOT.zip");
        QVERIFY(writeFile(zip, "previous archive"));
        const Result w = writeZip(zip, files);
        QVERIFY(!w.ok);
        QVERIFY2(w.error.contains(message), qPrintable(w.error));
        QCOMPARE(readFile(zip), QByteArray("previous archive"));
        QCOMPARE(entriesOf(path("keep")), QStringList{"CopOT.zip"});
    }

    void cancelledWriteLeavesNothing_data()
    {
        QTest::addColumn<bool>("whileChecking");
        QTest::newRow("while writing") << false;
        QTest::newRow("while reading it back") << true;
    }
    // Either the callback refuses once two files are done, or, in checking mode, it refuses the
    // first report after the last file, the first step of reading back.
    void cancelledWriteLeavesNothing()
    {
        QFETCH(bool, whileChecking);
        const QString folder = path(whileChecking ? "cancel-check" : "cancel");
        QVERIFY(writeFile(folder + "/CopFT.zip", "previous archive"));
        bool written = false;
        WriteOptions o;
        o.verify = true;
        const Result w = writeZip(folder + "/CopFT.zip", m_files, [&](const Progress &p) {
            if (!whileChecking)
                return p.filesDone < 2;
            if (written)
                return false;  // the first step of the check
            // Turns true at the report that says all files are written, so the next call returns
            // false.
            written = p.filesDone == p.filesTotal;
            return true;
        }, o);
        QVERIFY(!w.ok);
        // A cancel must come back as this exact message, with the old archive left untouched.
        QCOMPARE(w.error, QStringLiteral("Operación cancelada."));
        QCOMPARE(entriesOf(folder), QStringList{"CopFT.zip"});
        QCOMPARE(readFile(folder + "/CopFT.zip"), QByteArray("previous archive"));
    }

    void unwritableDestination()
    {
        const Result w = writeZip(path("no/such/folder/CopCT.zip"), m_files);
        QVERIFY(!w.ok);
        // A missing folder is not created; the write fails with this message.
        QVERIFY(w.error.startsWith(QStringLiteral("No se puede crear el fichero comprimido")));
    }

    // A write killed halfway leaves its hidden temporary; the next write in the folder removes
    // it, but not the one of a write still under way, nor anything it did not make (a file at
    // the name earlier versions wrote under). What is written is its owner's only.
    void killedWriteSwept_data() { writeModes(); }
    // Two children write the big file: one for CopOT, kept running, and one for CopCT, killed once
    // under way. Then the parent writes CopCU-1.zip in the same folder.
    void killedWriteSwept()
    {
        QFETCH(bool, checked);
        const QString folder = path(checked ? "killed-checked" : "killed");
        QVERIFY(QDir().mkpath(folder));
        const QString big = path("grande.dat");
        // The 24 MB noise file is written once and reused by both rows.
        if (!QFile::exists(big))
            QVERIFY(writeFile(big, noise(24 * 1024 * 1024)));
        // A file at the name earlier versions wrote under, which the sweep must leave alone.
        QVERIFY(writeFile(folder + "/.CopCT.parcial.zip", "not this run's"));

        ChildWriter running(folder + "/CopOT.zip", big);
        QVERIFY2(running.waitUnderWay(), qPrintable(running.output));
        ChildWriter killed(folder + "/CopCT.zip", big);
        QVERIFY2(killed.waitUnderWay(), qPrintable(killed.output));
        killed.kill();
        const QStringList before = entriesOf(folder);
        // Before the sweep, each child has one temporary whose name contains ".comprimiendo".
        QCOMPARE(before.filter(QStringLiteral(".comprimiendo")).size(), 2);

        WriteOptions o;
        o.verify = checked;
        const Result w = writeZip(folder + "/CopCU-1.zip", m_files, {}, o);
        QVERIFY2(w.ok, qPrintable(w.error));
        QStringList left = entriesOf(folder);
        const QStringList temporaries = left.filter(QStringLiteral(".comprimiendo"));
        // Only the running child's temporary, named after CopOT.zip, remains; the killed one is
        // removed.
        QCOMPARE(temporaries.size(), 1);
        QVERIFY2(temporaries.first().startsWith(QStringLiteral(".CopOT.zip-")), qPrintable(temporaries.first()));
        left.removeAll(temporaries.first());
        QCOMPARE(left, (QStringList{".CopCT.parcial.zip", "CopCU-1.zip"}));
        QCOMPARE(readFile(folder + "/.CopCT.parcial.zip"), QByteArray("not this run's"));
        QVERIFY(verify(folder + "/CopCU-1.zip").ok);
        // Of the read bits, only the owner's is set on the new archive.
        QCOMPARE(QFile::permissions(folder + "/CopCU-1.zip") & (QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther),
                 QFile::ReadOwner);
    }

    // Links planted at the name earlier versions wrote under and at the archive's own name:
    // neither is followed; the archive takes its name, and what the links point to keeps its
    // data and its modes.
    void plantedLinksNotFollowed_data() { writeModes(); }
    // For each name, a file in victims gets mode 0400 | 0200 | 0004 = 0604, and a symbolic link to
    // it is placed in the write folder.
    void plantedLinksNotFollowed()
    {
        QFETCH(bool, checked);
        const QString folder = path(checked ? "links-checked" : "links");
        const QString victims = path(checked ? "victims-checked" : "victims");
        const QStringList names{".CopCT.parcial.zip", "CopCT.zip"};
        for (const QString &n : names) {
            QVERIFY(writeFile(victims + '/' + n, "de otro"));
            QVERIFY(QFile::setPermissions(victims + '/' + n, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::link(victims + '/' + n, folder + '/' + n));
        }
        WriteOptions o;
        o.verify = checked;
        const Result w = writeZip(folder + "/CopCT.zip", m_files, {}, o);
        QVERIFY2(w.ok, qPrintable(w.error));
        for (const QString &n : names) {
            QCOMPARE(readFile(victims + '/' + n), QByteArray("de otro"));
            struct stat st {};
            QVERIFY(::stat(QFile::encodeName(victims + '/' + n).constData(), &st) == 0);
            // The 07777 mask keeps permission and special bits only; each victim must still read
            // 0604.
            QCOMPARE(st.st_mode & 07777, mode_t(0604));
        }
        // The link at the archive's own name has been replaced by a regular file, and the link at
        // the old name is still there.
        QVERIFY(!QFileInfo(folder + "/CopCT.zip").isSymLink());
        QVERIFY(verify(folder + "/CopCT.zip").ok);
        QVERIFY(QFileInfo(folder + "/.CopCT.parcial.zip").isSymLink());
        QCOMPARE(entriesOf(folder), names);
    }

    // A FIFO or a device where an archive is expected is refused at once, by its name, and
    // nothing is made.
    void notAFileRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("what");
        QTest::newRow("list a FIFO") << "list" << "fifo";
        QTest::newRow("verify a FIFO") << "verify" << "fifo";
        QTest::newRow("extract a FIFO") << "extract" << "fifo";
        QTest::newRow("extract a link to a FIFO") << "extract" << "link";
        QTest::newRow("verify a device") << "verify" << "device";
    }
    void notAFileRefusedAtOnce()
    {
        QFETCH(QString, operation);
        QFETCH(QString, what);
        // Each row gets its own folder, named from its data tag with spaces made dashes.
        const QString folder = path("fifo-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(folder));
        QString zip = folder + "/CopCT.zip";
        QString clause = QStringLiteral("no es un archivo normal: es una tubería (FIFO)");
        // The device row uses /dev/zero itself, so no FIFO is made for it.
        if (what == "device") {
            zip = QStringLiteral("/dev/zero");
            clause = QStringLiteral("no es un archivo normal: es un dispositivo");
        } else if (what == "link") {
            QVERIFY(::mkfifo(QFile::encodeName(folder + "/tubo").constData(), 0600) == 0);
            QVERIFY(QFile::link(folder + "/tubo", zip));
        } else {
            QVERIFY(::mkfifo(QFile::encodeName(zip).constData(), 0600) == 0);
        }
        const QString out = folder + "/out";
        QElapsedTimer t;
        t.start();
        // Only one of the three calls runs, chosen by the row's operation.
        Result r;
        QList<Entry> entries;
        if (operation == "list")
            r = list(zip, entries);
        else if (operation == "verify")
            r = verify(zip);
        else
            r = extract(zip, out);
        // a FIFO or a device is not waited on
        QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!r.ok);
        // The message names the path and the kind of file found there.
        QCOMPARE(r.error, QStringLiteral("No se puede abrir el fichero comprimido: '%1' %2.").arg(zip, clause));
        QVERIFY(!QFileInfo::exists(out));
    }

    // A disk that fills up while the archive is written: the message says so and names the
    // copy the user will see, and nothing is left behind.
    void fullDiskWhileWriting_data() { writeModes(); }
    // The 700 KB of noise cannot compress, so roughly 1 MB of sources cannot fit on a 256 KB disk.
    void fullDiskWhileWriting()
    {
        QFETCH(bool, checked);
        const QString disk = path(checked ? "small-checked" : "small");
        const auto got = bv::test::onSmallDisk(disk, 256 * 1024, [&] {
            WriteOptions o;
            o.verify = checked;
            const Result w = writeZip(disk + "/CopCT.zip", m_files, {}, o);
            // The piece returns the error, or "escrito", then '|' and what was left on the disk,
            // so both can be checked after the disk is gone.
            return (w.ok ? QStringLiteral("escrito") : w.error) + '|' + entriesOf(disk).join(',');
        });
        // onSmallDisk gives nothing when no small disk could be made; the test is then skipped
        // with the reason from sinDisco.
        if (!got)
            QSKIP(bv::test::sinDisco());
        const QString error = got->section('|', 0, 0);
        QVERIFY2(error.startsWith(QStringLiteral("No hay espacio suficiente en el disco")), qPrintable(*got));
        // The path in the message is in native separators and followed by the closing quote.
        QVERIFY2(error.contains(QDir::toNativeSeparators(disk + "/CopCT.zip'")), qPrintable(error));
        QCOMPARE(got->section('|', 1), QString());
    }

    // The small disk's piece of a test runs beside the test's other threads: a lock that another
    // thread holds as the disk is mounted is the piece's once that thread lets it go, and the
    // archive is written as on any disk.
    void smallDiskBesideOtherThreads()
    {
        const QString disk = path("small-threads");
        std::mutex lock;
        std::mutex state;
        std::condition_variable changed;
        bool held = false, entered = false;
        // The other thread takes lock and then state, sets held, and waits up to 20 seconds for
        // entered. The wait gives up state but keeps lock until the thread ends.
        std::thread other([&] {
            std::unique_lock<std::mutex> l(lock);
            std::unique_lock<std::mutex> s(state);
            held = true;
            changed.notify_all();
            // until the piece runs (not for ever: the test goes on to say what it saw)
            changed.wait_for(s, std::chrono::seconds(20), [&] { return entered; });
        });
        {
            // Waits until the other thread holds lock before the disk is mounted.
            std::unique_lock<std::mutex> s(state);
            changed.wait(s, [&] { return held; });
        }
        // Inside the piece, entered is set first, waking the other thread so that it lets lock go;
        // the piece then takes lock itself.
        const auto got = bv::test::onSmallDisk(disk, 1024 * 1024, [&] {
            {
                std::lock_guard<std::mutex> s(state);
                entered = true;
                changed.notify_all();
            }
            std::lock_guard<std::mutex> l(lock);
            const Result w = writeZip(disk + "/CopCT.zip", m_files);
            return (w.ok ? QStringLiteral("escrito") : w.error) + '|' + entriesOf(disk).join(',');
        });
        other.join();
        if (!got)
            QSKIP(bv::test::sinDisco());
        QCOMPARE(*got, QStringLiteral("escrito|CopCT.zip"));
        // Once onSmallDisk returns, the folder where the disk was mounted is empty.
        QCOMPARE(entriesOf(disk), QStringList());  // the disk gone with its piece
    }

    // Small files are held in the archive's buffer until an entry is closed: a disk that is full,
    // or nearly, is found then, and said as it is, as when a large file fills it.
    void fullDiskWithSmallFiles_data()
    {
        QTest::addColumn<int>("free");  // KB left on the disk
        QTest::addColumn<bool>("checked");
        QTest::newRow("full, placed when whole") << 0 << false;
        QTest::newRow("full, read back before it is placed") << 0 << true;
        QTest::newRow("4 KB left") << 4 << false;
    }
    // Three small files, 3000, 5000 and 8 bytes, go onto a 128 KB disk already filled except for
    // free KB.
    void fullDiskWithSmallFiles()
    {
        QFETCH(int, free);
        QFETCH(bool, checked);
        const QString src = path("small");
        QVERIFY(writeFile(src + "/EmpC-1.bak", noise(3000)));
        QVERIFY(writeFile(src + "/Diario-1.dat", noise(5000)));
        QVERIFY(writeFile(src + "/Empre-1.fmt", "8.0\r\n2\r\n"));
        const QStringList files{src + "/EmpC-1.bak", src + "/Diario-1.dat", src + "/Empre-1.fmt"};
        const QString disk = path("full-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        const qint64 size = 128 * 1024;
        const auto got = bv::test::onSmallDisk(disk, size, [&] {
            // For the "4 KB left" row the filler is 131,072 − 4,096 = 126,976 bytes; with free 0
            // it takes the whole disk.
            if (!writeFile(disk + "/relleno", QByteArray(int(size) - free * 1024, 'r')))
                return QStringLiteral("(no se ha llenado el disco)");
            WriteOptions o;
            o.verify = checked;
            const Result w = writeZip(disk + "/CopCT.zip", files, {}, o);
            return (w.ok ? QStringLiteral("escrito") : w.error) + '|' + entriesOf(disk).join(',');
        });
        if (!got)
            QSKIP(bv::test::sinDisco());
        // Only the filler may remain after the failure.
        QCOMPARE(*got, QStringLiteral("No hay espacio suficiente en el disco para crear el fichero comprimido '%1'.|relleno")
                           .arg(QDir::toNativeSeparators(disk + "/CopCT.zip")));
    }

    // What stands at the archive's name in a folder shared with others (mode 1777), and cannot
    // be replaced, is named with whose it is; it stays as it was and nothing is left beside it.
    void whatCannotBeReplacedIsNamed_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("why");  // %1 the archive
        QTest::newRow("a folder") << "folder" << "'%1' es una carpeta";
        QTest::newRow("another user's folder") << "foreign folder" << "'%1' es una carpeta de otro usuario (nobody)";
        QTest::newRow("another user's file") << "foreign file" << "'%1' es un archivo de otro usuario (nobody)";
        QTest::newRow("another user's link") << "foreign link" << "'%1' es un enlace de otro usuario (nobody)";
    }
    // The rows that hand things to another user need root; the folder row runs as any user.
    void whatCannotBeReplacedIsNamed()
    {
        QFETCH(QString, what);
        QFETCH(QString, why);
        const bool foreign = what.startsWith("foreign");
        if (foreign && ::geteuid() != 0)
            QSKIP("hace falta ser root para dar algo a otro usuario");
        const QString folder = path("shared-" + QString(what).replace(' ', '-'));
        const QString zip = folder + "/CopCT.zip";
        const QString theirs = path("theirs.txt");
        QVERIFY(writeFile(theirs, "de otro"));
        QVERIFY(QDir().mkpath(folder));
        // Mode 01777 makes the folder writable by everyone, with the sticky bit set.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
        // The archive's name holds a folder with a file inside, a file, or a link to theirs.txt.
        if (what.endsWith("folder"))
            QVERIFY(writeFile(zip + "/suyo.txt", "de otro"));
        else if (what.endsWith("file"))
            QVERIFY(writeFile(zip, "de otro"));
        else
            QVERIFY(QFile::link(theirs, zip));
        std::optional<bv::test::SinCapacidad> asAnother;
        if (foreign) {
            // lchown gives the entry itself, not what a link points to, to uid and gid 65534, the
            // user the expected messages name as nobody.
            QCOMPARE(::lchown(QFile::encodeName(zip).constData(), 65534, 65534), 0);
            // a shared folder that is not ours either, and no power over others' files in it
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
            // SinCapacidad is held for CAP_FOWNER while both writes run, and reset before the
            // checks.
            asAnother.emplace(CAP_FOWNER);
            QVERIFY(asAnother->hecho());
        }
        // Both write modes must refuse with the same message.
        for (const bool checked : {false, true}) {
            WriteOptions o;
            o.verify = checked;
            const Result w = writeZip(zip, m_files, {}, o);
            QVERIFY(!w.ok);
            QCOMPARE(w.error, QStringLiteral("No se puede escribir el fichero comprimido '%1': %2.")
                                  .arg(zip, why.arg(zip)));
        }
        asAnother.reset();
        QCOMPARE(entriesOf(folder), QStringList{"CopCT.zip"});
        // For the folder row the file inside it is read; otherwise the entry at the archive's name
        // is.
        QCOMPARE(readFile(what.endsWith("folder") ? zip + "/suyo.txt" : zip), QByteArray("de otro"));
        if (what.endsWith("link"))
            QVERIFY(QFileInfo(zip).isSymLink());
    }

    // The blocks deflated by the workers are joined in order into one stream, whatever the
    // number of workers: every count writes the same archive, about as small as one stream.
    void blocksJoinedInOrder_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("level");
        QTest::newRow("1 worker") << 1 << 6;
        QTest::newRow("3 workers") << 3 << 6;
        QTest::newRow("8 workers") << 8 << 6;
        QTest::newRow("8 workers, fastest") << 8 << 1;
        QTest::newRow("8 workers, stored") << 8 << 0;
    }
    void blocksJoinedInOrder()
    {
        QFETCH(int, threads);
        QFETCH(int, level);
        // text with repeats that cross block boundaries, then noise; not a whole number of blocks
        const QString text = path("blocks/Diario.bak");
        // The text file is made once and shared by every row: about 3 MB plus 12,345 bytes of
        // words and numbers, followed by 200 KB of noise.
        if (!QFile::exists(text)) {
            QByteArray t;
            QRandomGenerator gen(3);
            const char *words[] = {"Factura ", "proveedor ", "Muñoz ", "cobro ", "IVA ", "banco ", "remesa "};
            while (t.size() < 3 * 1024 * 1024 + 12345)
                t += words[gen.bounded(7)] + QByteArray::number(gen.bounded(1000)) + ' ';
            QVERIFY(writeFile(text, t + noise(200 * 1024)));
        }
        const QStringList sources{text, m_src + "/c/vacio.txt", m_src + "/a/Empre-1.fmt"};
        // A fixed time on every entry, so archives written with different worker counts can match
        // byte for byte.
        const QDateTime when(QDate(2011, 3, 4), QTime(5, 6, 8));
        // ZipWriter takes the level and the worker count. add() runs only while every earlier step
        // succeeded, and close() finishes the archive.
        auto write = [&](const QString &zip, int n) {
            ZipWriter w(level, n);
            bool ok = w.create(zip);
            for (const QString &f : sources)
                ok = ok && w.add(f, QFileInfo(f).fileName(), when);
            return ok && w.close();
        };
        const QString zip = path(QStringLiteral("blocks/%1-%2.zip").arg(threads).arg(level));
        const QString single = path(QStringLiteral("blocks/single-%1.zip").arg(level));
        QVERIFY(write(zip, threads));
        QVERIFY(write(single, 1));
        // Any worker count must write exactly the bytes that one worker writes.
        QCOMPARE(readFile(zip), readFile(single));
        // Other programs' readers check it whole: the standard format, every CRC.
        QProcess unzip, sevenZip;
        // unzip -tqq and 7z t test every entry; both must finish within 60 seconds and exit with
        // code 0.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tqq"), zip});
        sevenZip.start(QStringLiteral("7z"), {QStringLiteral("t"), zip});
        QVERIFY(unzip.waitForFinished(60000) && sevenZip.waitForFinished(60000));
        QVERIFY2(unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0,
                 unzip.readAll().constData());
        QVERIFY2(sevenZip.exitStatus() == QProcess::NormalExit && sevenZip.exitCode() == 0,
                 sevenZip.readAll().constData());

        const QString out = path(QStringLiteral("blocks/out-%1-%2").arg(threads).arg(level));
        const Result x = extract(zip, out);
        QVERIFY2(x.ok, qPrintable(x.error));
        for (const QString &f : sources)
            QCOMPARE(readFile(out + '/' + QFileInfo(f).fileName()), readFile(f));
        if (level > 0) {
            // one zlib stream of the same data at the same level
            const QByteArray data = readFile(text);
            // compressBound gives the buffer size, and compress2 then sets packed to the real size
            // of one stream at the same level.
            uLongf packed = compressBound(uLong(data.size()));
            QByteArray one(qsizetype(packed), Qt::Uninitialized);
            QCOMPARE(compress2(reinterpret_cast<Bytef *>(one.data()), &packed,
                               reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), level), Z_OK);
            // The whole archive, headers and the other two files included, must be under 101% of
            // that single stream: if the stream is 1,000,000 bytes, the archive must be under
            // 1,010,000.
            QVERIFY2(QFileInfo(zip).size() < qint64(packed) * 101 / 100, qPrintable(QString::number(QFileInfo(zip).size())));
        }
    }

    // Reading an archive back counts every entry and byte once, however many readers share
    // the work, and stops when asked to.
    void verifyCountsAndCancels()
    {
        const QString zip = path("verify/CopCT.zip");
        QDir().mkpath(path("verify"));
        QVERIFY(writeZip(zip, m_files).ok);
        // Keeps the last report, which must show all four files and every byte done.
        Progress last;
        const Result v = verify(zip, [&](const Progress &p) {
            last = p;
            return true;
        });
        QVERIFY2(v.ok, qPrintable(v.error));
        QCOMPARE(v.files, 4);
        QCOMPARE(v.bytes, qint64(700 + 300) * 1024 + 8);
        QCOMPARE(last.filesDone, 4);
        QCOMPARE(last.bytesDone, last.bytesTotal);
        // A callback that refuses at once ends the reading back with the cancel message.
        const Result c = verify(zip, [](const Progress &) { return false; });
        QVERIFY(!c.ok);
        QCOMPARE(c.error, QStringLiteral("Operación cancelada."));
    }

    void damagedArchivesRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("truncated half") << "half";
        QTest::newRow("truncated tail") << "tail";
        QTest::newRow("flipped byte") << "flip";
        // the library's words for it end with a line break
        QTest::newRow("sizes recorded one byte longer") << "size";
        QTest::newRow("not an archive") << "text";
        QTest::newRow("empty file") << "empty";
    }
    // good.zip is written once and each row damages a copy of its bytes.
    void damagedArchivesRefused()
    {
        QFETCH(QString, damage);
        const QString good = path("good.zip");
        if (!QFile::exists(good))
            QVERIFY(writeZip(good, m_files).ok);
        QByteArray bytes = readFile(good);
        if (damage == "half")
            bytes.truncate(bytes.size() / 2);
        else if (damage == "tail")
            bytes.chop(10);
        else if (damage == "flip")
            bytes[200 * 1024] = char(bytes[200 * 1024] ^ 0x55);  // inside the noise entry
        else if (damage == "size") {
            // each entry's size in its central and local headers
            auto u16 = [&](qsizetype at) { return int(quint8(bytes[at])) | int(quint8(bytes[at + 1])) << 8; };
            auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
            auto grow = [&](qsizetype at) {
                const quint32 v = u32(at) + 1;
                for (int i = 0; i < 4; ++i)
                    bytes[at + i] = char(v >> (8 * i));
            };
            // The end-of-central-directory record is found by its signature; its offset 10 holds
            // the entry count and offset 16 the central directory's start.
            const qsizetype end = bytes.lastIndexOf("PK\x05\x06");
            QVERIFY(end > 0);
            qsizetype at = u32(end + 16);
            for (int i = 0; i < u16(end + 10); ++i) {
                // In each central header, offset 24 is the uncompressed size and offset 42 the
                // local header's offset. In the local header the size is at 22, and it is grown
                // only when not zero.
                grow(at + 24);
                if (u32(u32(at + 42) + 22) != 0)
                    grow(u32(at + 42) + 22);
                // Moves to the next central header: 46 fixed bytes plus the lengths of name, extra
                // field and comment.
                at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
            }
        } else if (damage == "text")
            bytes = "esto no es un fichero comprimido";
        else
            bytes.clear();
        const QString bad = path("bad-" + damage + ".zip");
        QVERIFY(writeFile(bad, bytes));

        const Result v = verify(bad);
        QVERIFY(!v.ok);
        QVERIFY(!v.error.isEmpty());
        const QString out = path("bad-out-" + damage);
        // A file already in the target must keep its content when the damaged archive is refused.
        QVERIFY(writeFile(out + "/Empre-1.fmt", "kept"));
        const Result x = extract(bad, out);
        QVERIFY(!x.ok);
        QVERIFY2(x.error.contains(QStringLiteral("dañado")) || x.error.contains(QStringLiteral("No se puede abrir")) ||
                     x.error.contains(QStringLiteral("no contiene")),
                 qPrintable(x.error));
        // one paragraph: no line break of the library's words left inside or at the end
        QVERIFY2(!x.error.contains(QLatin1Char('\n')) && !v.error.contains(QLatin1Char('\n')), qPrintable(x.error));
        QCOMPARE(entriesOf(out), QStringList{"Empre-1.fmt"});
        QCOMPARE(readFile(out + "/Empre-1.fmt"), QByteArray("kept"));
    }

    void unsafeEntriesRefused_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<QString>("message");
        // The flat column picks Layout::FlatFiles, under which any folder part is refused; the
        // other rows use Layout::Tree.
        QTest::newRow("dot dot") << QByteArray("../fuera.bak") << int(AE_IFREG) << QByteArray() << true << "ruta no permitida";
        QTest::newRow("dot dot tree") << QByteArray("a/../../fuera.bak") << int(AE_IFREG) << QByteArray() << false << "ruta no permitida";
        QTest::newRow("absolute") << QByteArray("/tmp/fuera.bak") << int(AE_IFREG) << QByteArray() << false << "ruta no permitida";
        QTest::newRow("drive") << QByteArray("C:\\fuera.bak") << int(AE_IFREG) << QByteArray() << false << "ruta no permitida";
        QTest::newRow("backslash dot dot") << QByteArray("..\\fuera.bak") << int(AE_IFREG) << QByteArray() << false << "ruta no permitida";
        QTest::newRow("folder part in a copy") << QByteArray("sub/EmpC-1.bak") << int(AE_IFREG) << QByteArray() << true << "carpetas";
        QTest::newRow("folder entry in a copy") << QByteArray("sub/") << int(AE_IFDIR) << QByteArray() << true << "carpetas";
        QTest::newRow("symlink") << QByteArray("enlace") << int(AE_IFLNK) << QByteArray("/etc/passwd") << false << "enlace";
        QTest::newRow("fifo") << QByteArray("tuberia") << int(AE_IFIFO) << QByteArray() << false << "fichero especial";
    }
    void unsafeEntriesRefused()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, type);
        QFETCH(QByteArray, link);
        QFETCH(bool, flat);
        QFETCH(QString, message);
        // zip cannot hold a FIFO: that case is a tar
        const QString zip = path(type == AE_IFIFO ? "unsafe.tar" : "unsafe.zip");
        QFile::remove(zip);
        // a good entry first: it must not be left behind either
        makeArchive(zip, {{"primero.bak", AE_IFREG, "datos", {}}, {name, type, "malo", link}},
                    type == AE_IFIFO ? Tar : Zip);
        // The target sits one level down in unsafe-out, which is removed for each row, so anything
        // made beside the target would show.
        const QString out = path("unsafe-out/inner");
        QDir(path("unsafe-out")).removeRecursively();
        ExtractOptions o;
        o.layout = flat ? Layout::FlatFiles : Layout::Tree;
        const Result x = extract(zip, out, o);
        QVERIFY(!x.ok);
        QVERIFY2(x.error.contains(message), qPrintable(x.error));
        // The good first entry is not left either; the target exists but is empty, and nothing
        // stands beside it.
        QCOMPARE(entriesOf(out), QStringList());
        QCOMPARE(entriesOf(path("unsafe-out")), QStringList{"inner"});
    }

    // An empty expected value means the path is refused. Only Tree keeps folders, turning
    // backslashes into slashes, and a leading "./" is dropped in both layouts.
    void safeRelativePaths_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("flat");
        QTest::addColumn<QString>("tree");
        QTest::newRow("bare") << "a.bak" << "a.bak" << "a.bak";
        QTest::newRow("dot") << "./a.bak" << "a.bak" << "a.bak";
        QTest::newRow("folders") << "x\\y/a.bak" << "" << "x/y/a.bak";
        QTest::newRow("dotdot") << "x/../a.bak" << "" << "";
        QTest::newRow("abs") << "/a.bak" << "" << "";
        QTest::newRow("drive") << "d:a.bak" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void safeRelativePaths()
    {
        QFETCH(QString, member);
        // QTEST compares the result with the row's column of that name.
        QTEST(safeRelativePath(member, Layout::FlatFiles), "flat");
        QTEST(safeRelativePath(member, Layout::Tree), "tree");
    }

    void oldRarCopies()
    {
        const QByteArray bak = noise(50 * 1024);
        const QString rar = path("CopCT-old.rar");
        // Two stored entries, 50 KB of noise and a short .fmt file, in the hand-written RAR
        // format.
        QVERIFY(writeFile(rar, rarArchive({{"EmpC-1.bak", bak}, {"Empre-1.fmt", "8.0\r\n"}})));
        QList<Entry> entries;
        const Result l = list(rar, entries);
        QVERIFY2(l.ok, qPrintable(l.error));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].name, QStringLiteral("EmpC-1.bak"));
        const Result x = extract(rar, path("rar-out"));
        QVERIFY2(x.ok, qPrintable(x.error));
        QCOMPARE(readFile(path("rar-out/EmpC-1.bak")), bak);

        // a damaged entry, and an entry that leaves the folder: nothing extracted
        QVERIFY(writeFile(path("bad-crc.rar"), rarArchive({{"a.bak", "datos"}, {"b.bak", bak}}, true)));
        // With badCrc every entry's CRC is wrong, and not even the first entry is kept.
        QVERIFY(!extract(path("bad-crc.rar"), path("rar-bad")).ok);
        QCOMPARE(entriesOf(path("rar-bad")), QStringList());
        QVERIFY(writeFile(path("escape.rar"), rarArchive({{"a.bak", "datos"}, {"..\\fuera.bak", "x"}})));
        const Result e = extract(path("escape.rar"), path("rar-escape/in"));
        QVERIFY(!e.ok);
        QVERIFY2(e.error.contains("ruta no permitida"), qPrintable(e.error));
        // The target is made but left empty, and nothing is written beside it.
        QCOMPARE(entriesOf(path("rar-escape")), QStringList{"in"});
        QCOMPARE(entriesOf(path("rar-escape/in")), QStringList());
    }

    void treeLayoutModesAndFilter()
    {
        const QString zip = path("paquete.7z");
        // The package is written as 7z, with a setuid, world-writable program, a 0666 file, and a
        // file the filter will refuse.
        makeArchive(zip,
                    {{"bin/", AE_IFDIR, {}, {}, 0755},
                     {"bin/programa", AE_IFREG, "#!/bin/sh\n", {}, 04777},
                     {"datos/leeme.txt", AE_IFREG, "hola", {}, 0666},
                     {"datos/omitido.txt", AE_IFREG, "no", {}, 0644}},
                    SevenZip);
        const QString out = path("tree-out");
        ExtractOptions o;
        o.layout = Layout::Tree;
        // accept gets each entry's relative path and leaves out the entry for which it returns
        // false.
        o.accept = [](const QString &rel) { return rel != QLatin1String("datos/omitido.txt"); };
        // A zero umask means the modes checked below come from the extraction itself; the old
        // umask is put back after it.
        const mode_t old = ::umask(0);
        QStringList written;
        const Result x = extract(zip, out, o, {}, &written);
        ::umask(old);
        QVERIFY2(x.ok, qPrintable(x.error));
        // written lists only the files put in place, in archive order; the folder entry and the
        // refused file are not in it.
        QCOMPARE(written, (QStringList{"bin/programa", "datos/leeme.txt"}));
        QCOMPARE(readFile(out + "/datos/leeme.txt"), QByteArray("hola"));
        QVERIFY(!QFile::exists(out + "/datos/omitido.txt"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(out + "/bin/programa").constData(), &st), 0);
        QVERIFY(st.st_mode & S_IXUSR);
        // The execute bit survives, but setuid, setgid and the others' write bit are removed from
        // 04777.
        QVERIFY(!(st.st_mode & (S_ISUID | S_ISGID | S_IWOTH)));
        QCOMPARE(::stat(QFile::encodeName(out + "/datos/leeme.txt").constData(), &st), 0);
        // From 0666, the file gets neither an execute bit nor the others' write bit.
        QVERIFY(!(st.st_mode & (S_IXUSR | S_IWOTH)));
        QCOMPARE(entriesOf(out), (QStringList{"bin", "datos"}));

        // the same package refused as a copy: it has folders
        QVERIFY(!extract(zip, path("tree-flat")).ok);
    }

    // Packages name the installation's folders and files in any case: what is there already is
    // replaced in place, never doubled by a second folder or file that differs only in case.
    void treeLayoutKeepsExistingNames()
    {
        const QString out = path("tree-case");
        // Existing names in mixed case that the package will name differently.
        QVERIFY(writeFile(out + "/BvCon/Conta26.Exe", "viejo"));
        QVERIFY(writeFile(out + "/BvCon/VerCon26.txt", "26.1"));
        const QString zip = path("tree-case.zip");
        makeArchive(zip, {{"bvcon/", AE_IFDIR, {}, {}, 0755},
                          {"bvcon/CONTA26.EXE", AE_IFREG, "nuevo", {}, 0755},
                          {"BVCON/vercon26.TXT", AE_IFREG, "26.5", {}, 0644},
                          {"bvcon/Nuevo/Leeme.txt", AE_IFREG, "a", {}, 0644},
                          {"BvCon/NUEVO/otro.txt", AE_IFREG, "b", {}, 0644}});
        ExtractOptions o;
        o.layout = Layout::Tree;
        QStringList asked;
        o.accept = [&](const QString &rel) {
            asked << rel;
            return true;
        };
        const Result x = extract(zip, out, o);
        QVERIFY2(x.ok, qPrintable(x.error));
        QCOMPARE(entriesOf(out), QStringList{"BvCon"});
        // Existing names keep their spelling. The new folder takes the spelling of its first
        // entry, "Nuevo", and "NUEVO" joins it.
        QCOMPARE(entriesOf(out + "/BvCon"), (QStringList{"Conta26.Exe", "Nuevo", "VerCon26.txt"}));
        QCOMPARE(readFile(out + "/BvCon/Conta26.Exe"), QByteArray("nuevo"));
        QCOMPARE(readFile(out + "/BvCon/VerCon26.txt"), QByteArray("26.5"));
        QCOMPARE(entriesOf(out + "/BvCon/Nuevo"), (QStringList{"Leeme.txt", "otro.txt"}));
        // the filter is asked about the file that will be written
        QVERIFY2(asked.contains("BvCon/Conta26.Exe"), qPrintable(asked.join(',')));
    }

    void absurdExpansionRefused()
    {
        const QString big = path("ceros/ceros.bak");
        // 8 MB of zeros packs to under 100 KB.
        QVERIFY(writeFile(big, QByteArray(8 * 1024 * 1024, '\0')));
        const QString zip = path("ceros.zip");
        QVERIFY(writeZip(zip, {big}).ok);
        QVERIFY(QFileInfo(zip).size() < 100 * 1024);
        ExtractOptions o;
        // Under these ratio options the entry counts as disproportionate, and nothing is written.
        o.ratioFloor = 1024 * 1024;
        o.maxRatio = 100;
        Result x = extract(zip, path("ceros-out"), o);
        QVERIFY(!x.ok);
        QVERIFY2(x.error.contains(QStringLiteral("desproporcionado")), qPrintable(x.error));
        QCOMPARE(entriesOf(path("ceros-out")), QStringList());

        ExtractOptions limit;
        // A total limit of 1 MB, below the entry's 8 MB, is refused with the same word.
        limit.maxTotalBytes = 1024 * 1024;
        x = extract(zip, path("ceros-out"), limit);
        QVERIFY(!x.ok);
        QVERIFY(x.error.contains(QStringLiteral("desproporcionado")));
        // within the default limits it is a normal archive
        QVERIFY(extract(zip, path("ceros-out")).ok);
    }

    // Free space is asked of the target's own file system: a pre-check against the space kept
    // free, and a disk that fills up while the files are written.
    void fullDiskRefused_data()
    {
        QTest::addColumn<bool>("smallDisk");
        QTest::newRow("reserve beyond what is free") << false;
        QTest::newRow("disk fills while writing") << true;
    }
    void fullDiskRefused()
    {
        QFETCH(bool, smallDisk);
        const QString zip = path("CopCT-disk.zip");
        if (!QFile::exists(zip))
            QVERIFY(writeZip(zip, m_files).ok);
        const QString out = path(smallDisk ? "disk-small" : "disk-out");
        ExtractOptions o;
        // no disk has that much left; on the small disk, room for the staging folder only
        o.reserveBytes = smallDisk ? 0 : std::numeric_limits<qint64>::max() / 4;
        auto run = [&] {
            const Result x = extract(zip, out, o);
            return (x.ok ? QStringLiteral("descomprimido") : x.error) + '|' + entriesOf(out).join(',');
        };
        // On the 512 KB disk, which cannot hold about 1 MB of sources, the small-disk row fails
        // while writing. The other row fails the check against an unreachable reserve.
        const auto got = smallDisk ? bv::test::onSmallDisk(out, 512 * 1024, run) : std::optional<QString>(run());
        if (!got)
            QSKIP(bv::test::sinDisco());
        QVERIFY2(got->startsWith(QStringLiteral("No hay espacio suficiente en el disco")), qPrintable(*got));
        // Nothing may be left in the target.
        QCOMPARE(got->section('|', 1), QString());
    }

    // The refusal before anything is written goes by the space an ordinary user may still use,
    // where the disk gives that figure: a local disk with nothing free refuses the package, and
    // so does a disk whose only free blocks are those kept for root, who could write there (the
    // installer runs as root). A disk that gives no figure (0 of 0, as a share that does not know
    // its free space) is written to: the writes tell.
    void freeSpaceBeforeExtracting_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<qint64>("reserve");  // the space to keep free
        QTest::addColumn<bool>("refused");
        // The default reserve from a fresh ExtractOptions.
        const qint64 usual = ExtractOptions().reserveBytes;
        QTest::newRow("nothing free") << "full" << usual << true;
        QTest::newRow("nothing free, nothing to keep free") << "full" << qint64(0) << true;
        QTest::newRow("free only for root, nothing to keep free") << "root" << qint64(0) << true;
        QTest::newRow("no figure") << "unknown" << usual << false;
    }
    void freeSpaceBeforeExtracting()
    {
        QFETCH(QString, disk);
        QFETCH(qint64, reserve);
        QFETCH(bool, refused);
        const QString zip = path("figure-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-') + ".zip");
        makeArchive(zip, {{"LEEME.txt", AE_IFREG, noise(3000), {}}, {"datos/Diario-1.dat", AE_IFREG, noise(5000), {}}});
        const QString folder = path("figure-disk-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        const QString out = folder + "/destino";
        ExtractOptions o;
        o.layout = Layout::Tree;
        o.reserveBytes = reserve;
        auto run = [&]() -> QString {
            // the target made first, then every block an ordinary user may use taken
            if (!QDir().mkpath(out))
                return QStringLiteral("(sin carpeta de destino)");
            struct statvfs st {};
            if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
                return QStringLiteral("(sin cifras del disco)");
            // The filler takes every block an ordinary user may use, f_bavail × f_frsize bytes. It
            // is skipped when the disk reports no blocks, as the size-0 disk does.
            if (st.f_blocks > 0 && !writeFile(folder + "/relleno", QByteArray(qsizetype(st.f_bavail * st.f_frsize), 'r')))
                return QStringLiteral("(no se ha llenado el disco)");
            // The disk must end with nothing free for an ordinary user. The root row must also
            // keep at least 64 KB free for root, otherwise the setup is reported instead.
            if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0 || st.f_bavail != 0
                || (disk == "root" && st.f_bfree * st.f_frsize < 64 * 1024))
                return QStringLiteral("(el disco no ha quedado como se quería)");
            const Result x = extract(zip, out, o);
            return (x.ok ? QStringLiteral("descomprimido") : x.error) + '|' + entriesOf(out).join(',');
        };
        // The root row uses a 2 MB disk with blocks kept for root, the unknown row a size-0 disk
        // that gives no figures, and the rest a 128 KB disk.
        const auto got = disk == "root"      ? bv::test::onDiskKeptForRoot(folder, 2 * 1024 * 1024, run)
                         : disk == "unknown" ? bv::test::onSmallDisk(folder, 0, run)
                                             : bv::test::onSmallDisk(folder, 128 * 1024, run);
        if (!got)
            QSKIP(bv::test::sinDisco());
        // A refusal leaves the target empty. The accepted row writes LEEME.txt and the datos
        // folder.
        if (refused)
            QCOMPARE(*got, QStringLiteral("No hay espacio suficiente en el disco para descomprimir '%1' en '%2'.|")
                               .arg(QDir::toNativeSeparators(zip), QDir::toNativeSeparators(out)));
        else
            QCOMPARE(*got, QStringLiteral("descomprimido|LEEME.txt,datos"));
    }

    // A package is placed whole or not at all: every placement is checked before the first
    // file is put in place, and a rename that still fails puts back what it had replaced.
    void placementAllOrNothing_data()
    {
        QTest::addColumn<QString>("obstacle");  // kind:name already in the target
        QTest::addColumn<QList<QByteArray>>("members");  // after a.txt
        QTest::addColumn<QString>("message");
        QTest::newRow("file where a folder goes")
            << "file:datos" << QList<QByteArray>{"datos/b.txt"} << "existe un fichero con ese nombre";
        QTest::newRow("folder where a file goes")
            << "folder:b.txt" << QList<QByteArray>{"b.txt"} << "por un fichero";
        QTest::newRow("file and folder of one name in the package")
            << "" << QList<QByteArray>{"datos", "datos/b.txt"} << "como fichero y como carpeta";
        QTest::newRow("read-only folder")
            << "readonly:ro" << QList<QByteArray>{"ro/b.txt"} << "No se puede escribir en la carpeta";
        QTest::newRow("folder on another disk (rename fails)")
            << "disk:otro" << QList<QByteArray>{"c.txt", "otro/b.txt"} << "Se ha dejado todo como estaba";
    }
    void placementAllOrNothing()
    {
        QFETCH(QString, obstacle);
        QFETCH(QList<QByteArray>, members);
        QFETCH(QString, message);
        // A random suffix gives each row its own target.
        const QString out = path("place-" + QString::number(QRandomGenerator::global()->generate()));
        QVERIFY(writeFile(out + "/a.txt", "antiguo"));
        const QString kind = obstacle.section(':', 0, 0), name = obstacle.section(':', 1);
        bv::test::Montaje mount;
        if (kind == "file")
            QVERIFY(writeFile(out + "/" + name, "fichero"));
        else if (kind == "folder")
            QVERIFY(writeFile(out + "/" + name + "/dentro.txt", "dentro"));
        else if (kind == "readonly" && !mount.readOnly(out + "/" + name))
            QSKIP(mount.reason().constData());
        else if (kind == "disk")
            QDir().mkpath(out + "/" + name);
        const QStringList before = entriesOf(out);

        // a.txt comes first in every package, so it is what a failed placement must put back to
        // "antiguo".
        QList<Member> list{{"a.txt", AE_IFREG, "nuevo", {}}};
        for (const QByteArray &m : members)
            list << Member{m, AE_IFREG, "nuevo", {}};
        const QString zip = out + ".zip";
        makeArchive(zip, list);
        ExtractOptions o;
        o.layout = Layout::Tree;
        // what the extraction said and left: error | written | a.txt | target | obstacle folder
        auto run = [&] {
            // written starts as "stale" and must come back empty after the failure.
            QStringList written{"stale"};
            const Result x = extract(zip, out, o, {}, &written);
            return QStringList{x.ok ? QStringLiteral("descomprimido") : x.error, written.join(','),
                               QString::fromUtf8(readFile(out + "/a.txt")), entriesOf(out).join(','),
                               entriesOf(out + "/" + name).join(',')}
                .join('|');
        };
        const auto got = kind == "disk" ? bv::test::onSmallDisk(out + "/" + name, 1024 * 1024, run)
                                        : std::optional<QString>(run());
        if (!got)
            QSKIP(bv::test::sinDisco());
        QVERIFY2(got->section('|', 0, 0).contains(message), qPrintable(*got));
        QCOMPARE(got->section('|', 1, 1), QString());
        QCOMPARE(got->section('|', 2, 2), QStringLiteral("antiguo"));
        // The target lists exactly what it held before the extraction.
        QCOMPARE(got->section('|', 3, 3), before.join(','));
        if (kind == "file")
            QCOMPARE(readFile(out + "/" + name), QByteArray("fichero"));
        // The folder on another disk and the read-only folder must be left empty.
        if (kind == "disk" || kind == "readonly")
            QCOMPARE(got->section('|', 4, 4), QString());
    }

    // Names no package holds, and more entries than any package holds, are refused by every
    // reader of the layer.
    void hostileEntriesRefused_data()
    {
        QTest::addColumn<QList<QByteArray>>("names");
        QTest::addColumn<QString>("message");
        QTest::newRow("new line") << QList<QByteArray>{"bien.txt", "mal\nnombre.txt"} << "caracteres de control";
        QTest::newRow("carriage return") << QList<QByteArray>{"bien.txt", "mal\rnombre.txt"} << "caracteres de control";
        QTest::newRow("escape") << QList<QByteArray>{"bien.txt", "\x1b[2Jmal.txt"} << "caracteres de control";
        QTest::newRow("tab in a folder") << QList<QByteArray>{"bien.txt", "car\tpeta/mal.txt"} << "caracteres de control";
        QList<QByteArray> many;
        // kMaxEntries + 1 names, one more than the limit.
        for (int i = 0; i <= kMaxEntries; ++i)
            many << "f" + QByteArray::number(i);
        QTest::newRow("too many entries") << many << QStringLiteral("más de %1 ficheros").arg(kMaxEntries);
    }
    // The entries have no data. list, verify and extract must each refuse with the same phrase,
    // and extract must leave the target empty.
    void hostileEntriesRefused()
    {
        QFETCH(QList<QByteArray>, names);
        QFETCH(QString, message);
        QList<Member> members;
        for (const QByteArray &n : names)
            members << Member{n, AE_IFREG, {}, {}};
        const QString zip = path("hostile.zip");
        QFile::remove(zip);
        makeArchive(zip, members);
        QList<Entry> entries;
        const Result l = list(zip, entries);
        QVERIFY(!l.ok);
        QVERIFY2(l.error.contains(message), qPrintable(l.error));
        const Result v = verify(zip);
        QVERIFY(!v.ok);
        QVERIFY2(v.error.contains(message), qPrintable(v.error));
        const QString out = path("hostile-out");
        QDir(out).removeRecursively();
        ExtractOptions o;
        o.layout = Layout::Tree;
        const Result x = extract(zip, out, o);
        QVERIFY(!x.ok);
        QVERIFY2(x.error.contains(message), qPrintable(x.error));
        QCOMPARE(entriesOf(out), QStringList());
    }

    void cancelledExtractionLeavesNothing()
    {
        const QString zip = path("CopCT-cancel.zip");
        QVERIFY(writeZip(zip, m_files).ok);
        // The callback refuses once two files are done; no file may remain in the target.
        const Result x = extract(zip, path("cancel-out"), {}, [](const Progress &p) { return p.filesDone < 2; });
        QVERIFY(!x.ok);
        QCOMPARE(entriesOf(path("cancel-out")), QStringList());
    }

    // A run killed while it unpacked leaves its hidden staging folder and its lock in the
    // target: the next run clears them away, so that their space is free again, but never the
    // folder of a run still under way.
    void killedRunsStagingSwept_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("swept");
        QTest::newRow("killed run") << "killed" << true;
        QTest::newRow("left without a lock") << "bare" << true;
        QTest::newRow("lock left without its folder") << "lock" << true;
        QTest::newRow("killed between making its lock and writing it") << "empty lock" << true;
        QTest::newRow("run under way") << "running" << false;
        // (a share may not show another computer's native lock: its time tells)
        QTest::newRow("another computer's run, begun a moment ago") << "other computer" << false;
        QTest::newRow("another computer's run, begun two days ago") << "other computer, old" << true;
    }
    void killedRunsStagingSwept()
    {
        QFETCH(QString, left);
        QFETCH(bool, swept);
        const QString out = path("swept-" + left);
        // A staging name of the form the sweep looks for, with its lock at the same name plus
        // ".lock".
        const QString name = QStringLiteral(".bvdescomprimiendo-0badf00d");
        const QString staging = out + '/' + name;
        std::optional<bv::WorkFolderLock> held;
        // The lock row makes only the target; the others also make a staging folder holding a 64
        // KB file.
        QVERIFY(left == "lock" ? QDir().mkpath(out) : writeFile(staging + "/0", noise(64 * 1024)));
        if (left == "killed" || left == "lock") {
            // The forked child takes the lock and leaves through _exit, which skips destructors,
            // so the lock is never released.
            const pid_t child = ::fork();
            if (child == 0) {
                bv::WorkFolderLock lock(staging);
                ::_exit(lock.taken() ? 0 : 1);  // ends holding it, as a killed run does
            }
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            QVERIFY(QFile::exists(staging + ".lock"));
        } else if (left == "empty lock") {
            // An empty lock file, as left by a run killed before it wrote its lock.
            QVERIFY(writeFile(staging + ".lock", {}));
        } else if (left == "running") {
            // Held in this process for the whole extraction, so it counts as a run still under
            // way.
            held.emplace(staging);
            QVERIFY(held->taken());
        } else if (left.startsWith("other computer")) {
            // A lock holding another computer's lines, dated two days back (2 × 86,400 seconds)
            // for the old row and now for the other.
            QVERIFY(bv::test::dejarCerrojo(staging + ".lock", bv::test::lineasDeOtroEquipo(),
                                           left.endsWith("old") ? 2 * 86400 : 0));
        }
        const QString zip = path("CopCT-swept.zip");
        if (!QFile::exists(zip))
            QVERIFY(writeZip(zip, m_files).ok);
        ExtractOptions o;
        o.layout = Layout::Tree;
        const Result x = extract(zip, out, o);
        QVERIFY2(x.ok, qPrintable(x.error));
        QStringList kept;
        // A folder not swept must keep both its entry and its lock, and its 64 KB of content.
        if (!swept)
            kept << name << name + QStringLiteral(".lock");
        QCOMPARE(entriesOf(out).filter(QStringLiteral(".bvdescomprimiendo")), kept);
        if (!swept)
            QCOMPARE(readFile(staging + "/0"), noise(64 * 1024));
    }

    // What lies in the target under a staging folder's name but is no run's of this user is left
    // as it is: a link is not followed into the folder it points to, and a FIFO in the place of
    // a lock is not waited on.
    void stagingSweepLeavesOthersAlone_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to another folder") << "link";
        QTest::newRow("FIFO as its lock") << "fifo";
    }
    void stagingSweepLeavesOthersAlone()
    {
        QFETCH(QString, planted);
        const QString out = path("planted-" + planted);
        const QString other = path("planted-" + planted + "-other");
        const QString staging = out + QStringLiteral("/.bvdescomprimiendo-0badf00d");
        QVERIFY(writeFile(other + "/0", "de otro"));
        QVERIFY(QDir().mkpath(out));
        if (planted == "link") {
            // The staging name is a link to another folder that holds a file.
            QVERIFY(QFile::link(other, staging));
        } else {
            QVERIFY(writeFile(staging + "/0", "x"));
            // A FIFO at the lock's name; opening it for reading would wait for a writer.
            QVERIFY(::mkfifo(QFile::encodeName(staging + ".lock").constData(), 0600) == 0);
        }
        const QStringList before = entriesOf(out);
        const QString zip = path("CopCT-planted.zip");
        if (!QFile::exists(zip))
            QVERIFY(writeZip(zip, m_files).ok);
        QElapsedTimer t;
        t.start();
        ExtractOptions o;
        o.layout = Layout::Tree;
        const Result x = extract(zip, out, o);
        QVERIFY2(x.ok, qPrintable(x.error));
        QVERIFY(t.elapsed() < 10000);  // the FIFO is not waited on
        // The planted entries stay exactly as they were, and so does the file the link points to.
        QCOMPARE(entriesOf(out).filter(QStringLiteral(".bvdescomprimiendo")), before);
        QCOMPARE(readFile(other + "/0"), QByteArray("de otro"));
    }

    // Where the run's own staging folder cannot be held, the extraction says why, as a work
    // folder's lock does: a disk with no room for the lock's file, a folder mounted read-only.
    void stagingLockThatCannotBeMadeSaysWhy_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<QString>("message");  // %1 the archive, %2 the target
        QTest::newRow("no file more fits on the disk")
            << "full" << QStringLiteral("No hay espacio suficiente en el disco para descomprimir '%1' en '%2'.");
        QTest::newRow("read-only") << "readonly"
                                   << QStringLiteral("No se puede escribir en la carpeta '%2': la carpeta %2 es de solo lectura.");
    }
    void stagingLockThatCannotBeMadeSaysWhy()
    {
        QFETCH(QString, disk);
        QFETCH(QString, message);
        const QString zip = path("CopCT-staging-" + disk + ".zip");
        if (!QFile::exists(zip))
            QVERIFY(writeZip(zip, m_files).ok);
        const QString folder = path("staging-lock-" + disk);
        const QString out = folder + "/destino";
        ExtractOptions o;
        o.layout = Layout::Tree;
        // No reserve, so the lock's file is the first thing that cannot be made.
        o.reserveBytes = 0;
        auto run = [&]() -> QString {
            if (!QDir().mkpath(out))
                return QStringLiteral("(sin carpeta de destino)");
            const Result x = extract(zip, out, o);
            return (x.ok ? QStringLiteral("descomprimido") : x.error) + '|' + entriesOf(out).join(',');
        };
        std::optional<QString> got;
        bv::test::Montaje mount;
        if (disk == "full") {
            // room for the disk's own folder and the target only
            got = bv::test::onSmallDisk(folder, 1024 * 1024, run, 2);
        } else if (QDir().mkpath(out) && mount.readOnly(out)) {
            got = run();
        }
        if (!got)
            QSKIP(disk == "full" ? bv::test::sinDisco() : mount.reason().constData());
        // %1 becomes the archive and %2 the target, both in native separators; the read-only
        // message uses %2 twice.
        message.replace(QStringLiteral("%1"), QDir::toNativeSeparators(zip)).replace(QStringLiteral("%2"), QDir::toNativeSeparators(out));
        // The failure must leave the target empty.
        QCOMPARE(*got, message + '|');
    }
};

int main(int argc, char **argv)
{
    // The QCoreApplication is made before either path, since the child's write and the tests both
    // run under it.
    QCoreApplication app(argc, argv);
    const QString child = qEnvironmentVariable("BV_ARCHIVER_HIJO");
    if (!child.isEmpty())
        return writeSlowly(child.section(QLatin1Char('|'), 0, 0), child.section(QLatin1Char('|'), 1));
    TstArchiver t;
    // Otherwise the TstArchiver slots run as a normal QtTest run.
    return QTest::qExec(&t, argc, argv);
}
#include "tst_archiver.moc"
