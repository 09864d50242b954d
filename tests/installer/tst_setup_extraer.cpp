// Extraction of the portal package: full paths, overwrite, and nothing outside the target.
#include "extraer.h"
#include "ficheros.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <archive.h>
#include <archive_entry.h>

using bv::test::readFile;

namespace {

// One archive member for writeZip: a folder when dir is set, a symbolic link whose target is data
// when link is set, otherwise a regular file whose contents are data.
struct Entry
{
    QByteArray path;
    QByteArray data;  // a link target for links
    bool dir = false;
    bool link = false;
};

// Writes the entries with libarchive in the requested format: "7z", "tar.gz" as restricted pax
// through gzip, and zip for any other value; the file name plays no part, so a package called
// portal.rar may hold any of them. Returns false only when the output cannot be opened.
bool writeZip(const QString &file, const QList<Entry> &entries, const QByteArray &format = "zip")
{
    archive *a = archive_write_new();
    if (format == "7z") {
        archive_write_set_format_7zip(a);
    } else if (format == "tar.gz") {
        archive_write_set_format_pax_restricted(a);
        archive_write_add_filter_gzip(a);
    } else {
        archive_write_set_format_zip(a);
    }
    if (archive_write_open_filename(a, QFile::encodeName(file).constData()) != ARCHIVE_OK)
        return false;
    for (const Entry &e : entries) {
        archive_entry *en = archive_entry_new();
        archive_entry_set_pathname(en, e.path.constData());
        if (e.dir) {
            // Folders and links get a type and mode but no size; only regular files have a body
            // written after their header.
            archive_entry_set_filetype(en, AE_IFDIR);
            archive_entry_set_perm(en, 0755);
        } else if (e.link) {
            archive_entry_set_filetype(en, AE_IFLNK);
            archive_entry_set_symlink(en, e.data.constData());
            archive_entry_set_perm(en, 0777);
        } else {
            archive_entry_set_filetype(en, AE_IFREG);
            archive_entry_set_perm(en, 0644);
            // The size goes into the header before it is written, and the data write that follows
            // supplies exactly that many bytes.
            archive_entry_set_size(en, e.data.size());
        }
        archive_write_header(a, en);
        if (!e.dir && !e.link)
            archive_write_data(a, e.data.constData(), e.data.size());
        archive_entry_free(en);
    }
    archive_write_close(a);
    archive_write_free(a);
    return true;
}

} // namespace

// Every slot makes its own QTemporaryDir, so packages and targets are removed when the slot ends.
class TstSetupExtraer : public QObject
{
    Q_OBJECT

private slots:
    void extractsWithFullPathsAndOverwrites_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("zip") << QByteArray("zip");
        QTest::newRow("7z") << QByteArray("7z");
        QTest::newRow("tar.gz") << QByteArray("tar.gz");
    }
    // The same four entries go into each format: a folder, a nested ini with CRLF kept as bytes,
    // an exe that replaces an existing "old" one, and a "./"-prefixed path with a space.
    void extractsWithFullPathsAndOverwrites()
    {
        QFETCH(QByteArray, format);
        QTemporaryDir dir;
        // Named as shipped, whatever its format.
        const QString pkg = dir.filePath(QStringLiteral("portal.rar"));
        QVERIFY(writeZip(pkg, {{"datos/", {}, true}, {"datos/colabora.ini", "[Confi]\r\n"},
                               {"rovevuzu.exe", "new"}, {"./paginas/a b.htm", "<p>"}}, format));
        const QString target = dir.filePath(QStringLiteral("d/dedazire"));
        QDir().mkpath(target);
        QFile old(target + QStringLiteral("/rovevuzu.exe"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        int calls = 0;
        // The target is passed with a trailing '/', unlike the other calls, and the callback only
        // counts how often it is invoked.
        const bv::ExtractResult r = bv::extraerPaquete(pkg, target + QLatin1Char('/'), [&] { ++calls; });
        QVERIFY2(r.ok, qPrintable(r.error));
        // Three files: the folder entry is not counted, the three regular files are.
        QCOMPARE(r.files, 3);
        QVERIFY(calls >= 3);
        QCOMPARE(readFile(target + QStringLiteral("/rovevuzu.exe")), QByteArray("new"));
        QCOMPARE(readFile(target + QStringLiteral("/datos/colabora.ini")), QByteArray("[Confi]\r\n"));
        QCOMPARE(readFile(target + QStringLiteral("/paginas/a b.htm")), QByteArray("<p>"));
    }

    // Each row adds one entry that would land outside the target: parent steps, nested parent
    // steps, an absolute path, a drive letter, backslash separators, or a link pointing two levels
    // up.
    void refusesPathsLeavingTarget_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("link");
        QTest::newRow("parent") << QByteArray("../fuera.txt") << false;
        QTest::newRow("nested parent") << QByteArray("a/../../fuera.txt") << false;
        QTest::newRow("absolute") << QByteArray("/tmp/fuera.txt") << false;
        QTest::newRow("drive") << QByteArray("c:\\fuera.txt") << false;
        QTest::newRow("backslash parent") << QByteArray("a\\..\\..\\fuera.txt") << false;
        QTest::newRow("link") << QByteArray("enlace") << true;
    }
    // The bad entry comes after two good ones, yet extraction must fail with neither of them
    // written and the existing exe unchanged, so every entry has to be checked before any file is
    // written.
    void refusesPathsLeavingTarget()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, link);
        QTemporaryDir dir;
        const QString pkg = dir.filePath(QStringLiteral("portal.rar"));
        QList<Entry> entries{{"bueno.txt", "ok"}, {"rovevuzu.exe", "nuevo"}};
        if (link)
            entries << Entry{path, "../..", false, true};
        else
            entries << Entry{path, "mal"};
        QVERIFY(writeZip(pkg, entries));
        const QString target = dir.filePath(QStringLiteral("t/dedazire"));
        // An installation already in place keeps its files.
        QDir().mkpath(target);
        QFile old(target + QStringLiteral("/rovevuzu.exe"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("anterior");
        old.close();
        const bv::ExtractResult r = bv::extraerPaquete(pkg, target);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        // Nothing of the package is written.
        QVERIFY(!QFile::exists(target + QStringLiteral("/bueno.txt")));
        QCOMPARE(readFile(target + QStringLiteral("/rovevuzu.exe")), QByteArray("anterior"));
        // t/fuera.txt is where "../fuera.txt" would resolve from the target t/dedazire.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("t/fuera.txt"))));
    }

    // 300 bytes of 'z' form no archive any format reads, and a package path that does not exist
    // also fails; both return ok false, the first with an error text.
    void unreadablePackage()
    {
        QTemporaryDir dir;
        const QString pkg = dir.filePath(QStringLiteral("portal.rar"));
        QFile f(pkg);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(300, 'z'));
        f.close();
        const bv::ExtractResult r = bv::extraerPaquete(pkg, dir.filePath(QStringLiteral("t")));
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(!bv::extraerPaquete(dir.filePath(QStringLiteral("none.rar")),
                                    dir.filePath(QStringLiteral("t"))).ok);
    }
};

QTEST_MAIN(TstSetupExtraer)
#include "tst_setup_extraer.moc"
