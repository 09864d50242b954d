// Logs page of the users window: the programs offered, viewing each log in the text viewer
// (a stand-in that records its arguments), and rotating the access and copy logs: the
// backup beside the log, the user's copy, the new header, cancelling and a missing log.
#include <QtTest>

#include <QComboBox>

#include "balloontip.h"
#include "bvlabel7.h"
#include "clock.h"
#include "controles.h"
#include "cp1252.h"
#include "dialogs.h"
#include "frmusuarios.h"
#include "usuariostestdb.h"
#include "ficheros.h"

using bv::test::readFile;
using bv::test::writeFile;

namespace {

// Expected bytes of a freshly rotated access log, encoded in CP1252. It holds a title line naming
// the program, a blank line, the column titles and a rule of 79 dashes, with every line ending in
// CRLF.
const QByteArray kAccessHeader = bv::cp1252::encode(
    QStringLiteral(" Listado Acceso a ficheros de - Contabilidad\r\n\r\n"
                   " Fecha y Hora       Usuario       Emp  Fichero    Registro              Acc Ejer\r\n ")
    + QString(79, QLatin1Char('-')) + QStringLiteral("\r\n"));

} // namespace

class TstLogsUsuarios : public QObject
{
    Q_OBJECT

    std::unique_ptr<UsuariosTestDb> db;
    std::unique_ptr<bv::ScriptedDialogs> dlg;
    // Path that every rotation test offers to the save dialog; init() creates its folder so the
    // copy can be written there.
    QString dest;

    // Opens the window on its logs page and selects the program whose entry starts with letter. If
    // no entry matches, findText gives -1 and the combo box is left with no current item.
    std::unique_ptr<FrmUsuarios> page(const QString &letter = "C")
    {
        auto f = std::make_unique<FrmUsuarios>();
        f->show();
        f->LblAccesos->clicked();
        f->CmbApliA->setCurrentIndex(f->CmbApliA->findText(letter, Qt::MatchStartsWith));
        return f;
    }

private slots:
    void init()
    {
        // The fixed clock sets two things: the two-digit year in the log names, and the unpadded
        // day, month and year in the suggested copy name that dest repeats.
        bv::Clock::setFixed(QDateTime(QDate(2024, 7, 5), QTime(10, 0)));
        db = std::make_unique<UsuariosTestDb>();
        dlg = std::make_unique<bv::ScriptedDialogs>();
        db->addUser("001", "Administrador", "ADMIN");
        db->installPrograms({"BvFac", "BvCon"});
        dest = db->tmp.path() + "/destino/Accesos_C_572024.acc";
        QDir().mkpath(db->tmp.path() + "/destino");
    }
    void cleanup()
    {
        dlg.reset();
        db.reset();
        bv::Clock::reset();
    }

    // Only the two installed programs are offered, invoicing first. The link to the logs page is
    // disabled while that page is shown, and CmdSal1 returns to page 0.
    void programsInstalledOnly()
    {
        auto f = page();
        QCOMPARE(f->pagina(), 2);
        QCOMPARE(f->CmbApliA->count(), 2);
        QCOMPARE(f->CmbApliA->itemText(0), QStringLiteral("F - Facturación"));
        QCOMPARE(f->CmbApliA->itemText(1), QStringLiteral("C - Contabilidad"));
        QVERIFY(!f->LblAccesos->Enabled());
        f->CmdSal1->click();
        QCOMPARE(f->pagina(), 0);
    }

    void view_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("file");
        // Each row gives the link to click, the program letter and the log path, relative to the
        // install folder, that the viewer must receive. Copy logs live in the program's own folder
        // and the other logs under datos.
        QTest::newRow("access") << "Lblhist" << "C" << "datos/ConAcc24.acc";
        QTest::newRow("entries") << "LblHist2" << "F" << "datos/FacEnt24.acc";
        QTest::newRow("copies") << "Lblhist1" << "C" << "BvCon/CopConta.acc";
        QTest::newRow("copies invoicing") << "Lblhist1" << "F" << "BvFac/CopFactur.acc";
    }
    void view()
    {
        QFETCH(QString, link);
        QFETCH(QString, letter);
        QFETCH(QString, file);
        const QString out = db->tmp.path() + "/args.txt";
        const QString viewer = db->install + "/notepad";
        // The viewer writes each argument in brackets on its own line. The comparison below
        // therefore proves that exactly one argument, the full log path, was passed.
        QVERIFY(writeFile(viewer, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" + out.toUtf8() + "'\n"));
        // Without the owner execute bit the script could not be started as a program.
        QFile::setPermissions(viewer, QFile::permissions(viewer) | QFile::ExeOwner);
        auto f = page(letter);
        f->findChild<BvLabel7 *>(link)->clicked();
        // The viewer can finish after clicked() returns, so QTRY polls until it has written its
        // output.
        QTRY_VERIFY(QFileInfo(out).size() > 0);
        QCOMPARE(QString::fromUtf8(readFile(out)).trimmed(), "[" + db->install + "/" + file + "]");
    }

    void rotateAccessLog()
    {
        const QString log = db->install + "/datos/ConAcc24.acc";
        QVERIFY(writeFile(log, "linea 1\r\n"));
        auto f = page();
        // The first answer accepts the confirmation question and the second answers the notice
        // that the copy was created. The file answer is the path returned by the save dialog.
        dlg->messageAnswers = {6, 1};
        dlg->fileAnswers = {dest};
        f->Lblcop->clicked();
        QCOMPARE(dlg->messages.size(), 2);
        QCOMPARE(dlg->messages[0].prompt,
                 QStringLiteral("Se Copiará el fichero de Accesos\r\n\r\n¿ Desea Continuar ?"));
        QCOMPARE(dlg->messages[0].flags, 36);
        QCOMPARE(dlg->files.size(), 1);
        QVERIFY(dlg->files[0].save);
        // The save dialog starts on the suggested name, built from the program letter and the
        // clock's day, month and year.
        QVERIFY(dlg->files[0].startFolder.endsWith("/Accesos_C_572024.acc"));
        QCOMPARE(dlg->messages[1].prompt,
                 "Fichero: " + dest + " Creado. Guarde la copia en un lugar seguro");
        // The old contents end up twice, in the seg backup beside the log and in the user's copy,
        // while the log itself restarts with only the header.
        QCOMPARE(readFile(db->install + "/datos/ConAcc24seg.acc"), QByteArray("linea 1\r\n"));
        QCOMPARE(readFile(dest), QByteArray("linea 1\r\n"));
        QCOMPARE(readFile(log), kAccessHeader);

        // A second rotation replaces the backup and the chosen copy.
        QVERIFY(writeFile(log, "linea 2\r\n"));
        dlg->messageAnswers = {6, 1};
        dlg->fileAnswers = {dest};
        f->Lblcop->clicked();
        QCOMPARE(readFile(db->install + "/datos/ConAcc24seg.acc"), QByteArray("linea 2\r\n"));
        QCOMPARE(readFile(dest), QByteArray("linea 2\r\n"));
        QCOMPARE(readFile(log), kAccessHeader);
    }

    void rotateCopyLog()
    {
        const QString log = db->install + "/BvCon/CopConta.acc";
        QVERIFY(writeFile(log, "copia 1\r\n"));
        auto f = page();
        dlg->messageAnswers = {6, 1};
        dlg->fileAnswers = {dest};
        f->Lblcop1->clicked();
        // Same flow as the access log but through Lblcop1: the question names copies and the
        // suggested name starts with Copias.
        QCOMPARE(dlg->messages[0].prompt,
                 QStringLiteral("Se Copiará el fichero de copias\r\n\r\n¿ Desea Continuar ?"));
        QVERIFY(dlg->files[0].startFolder.endsWith("/Copias_C_572024.acc"));
        QCOMPARE(readFile(db->install + "/BvCon/CopContaseg.acc"), QByteArray("copia 1\r\n"));
        QCOMPARE(readFile(dest), QByteArray("copia 1\r\n"));
        // Only the shape of the copy log's header is checked: at least four lines, a first line
        // ending in the program name, and none of the old contents.
        const QList<QByteArray> lines = readFile(log).split('\n');
        QVERIFY(lines.size() >= 4);
        QVERIFY(lines[0].trimmed().endsWith("- Contabilidad"));
        QVERIFY(!readFile(log).contains("copia 1"));
    }

    void stopped_data()
    {
        QTest::addColumn<bool>("logExists");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QStringList>("messages");
        const QString q = QStringLiteral("Se Copiará el fichero de Accesos\r\n\r\n¿ Desea Continuar ?");
        // "no" declines the question. "cancelled" accepts but gives the save dialog no path.
        // "missing log" accepts and chooses a path but has no log, which adds the error message.
        QTest::newRow("no") << true << 7 << true << QStringList{q};
        QTest::newRow("cancelled") << true << 6 << false << QStringList{q};
        QTest::newRow("missing log") << false << 6 << true
                                     << QStringList{q, QStringLiteral("53 No se ha encontrado el archivo")};
    }
    void stopped()
    {
        QFETCH(bool, logExists);
        QFETCH(int, answer);
        QFETCH(bool, chosen);
        QFETCH(QStringList, messages);
        const QString log = db->install + "/datos/ConAcc24.acc";
        if (logExists)
            QVERIFY(writeFile(log, "linea 1\r\n"));
        auto f = page();
        // The trailing 1 is there for a second message, which only the missing-log row produces.
        dlg->messageAnswers = {answer, 1};
        if (chosen)
            dlg->fileAnswers = {dest};
        f->Lblcop->clicked();
        QCOMPARE(dlg->texts(), messages);
        // In every row nothing is created or moved: the log stays as written or stays absent, and
        // neither the backup nor the copy appears.
        QCOMPARE(QFileInfo::exists(log), logExists);
        if (logExists)
            QCOMPARE(readFile(log), QByteArray("linea 1\r\n"));
        QVERIFY(!QFileInfo::exists(db->install + "/datos/ConAcc24seg.acc"));
        QVERIFY(!QFileInfo::exists(dest));
    }

    void newYearUsesItsOwnLog()
    {
        // In a new year the log name takes that year's last two digits, so the previous year's log
        // is neither copied nor reset.
        bv::Clock::setFixed(QDateTime(QDate(2025, 1, 2), QTime(9, 0)));
        QVERIFY(writeFile(db->install + "/datos/ConAcc24.acc", "viejo\r\n"));
        QVERIFY(writeFile(db->install + "/datos/ConAcc25.acc", "nuevo\r\n"));
        auto f = page();
        QCOMPARE(f->rutaLogAccesos(), db->install + "/datos/ConAcc25.acc");
        dlg->messageAnswers = {6, 1};
        dlg->fileAnswers = {dest};
        f->Lblcop->clicked();
        QVERIFY(dlg->files[0].startFolder.endsWith("/Accesos_C_212025.acc"));
        QCOMPARE(readFile(db->install + "/datos/ConAcc24.acc"), QByteArray("viejo\r\n"));
        QCOMPARE(readFile(dest), QByteArray("nuevo\r\n"));
    }
};

QTEST_MAIN(TstLogsUsuarios)
#include "tst_logsusuarios.moc"
