// The settings dialog: where each field comes from (settings files as fixtures), the folder
// checks, the keys written on acceptance, cancelling, the connection test and the keys.
#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>

#include "confmail.h"
#include "controles.h"
#include "dialogs.h"
#include "frmconfi.h"
#include "frmlisserv.h"
#include "scrambler.h"
#include "shelltestdb.h"
#include "sqlbrowser.h"

using Ini = QMap<QString, QString>;  // "file/key" -> value; file: shared, machine or a product file

// Every test gets a fresh database plus settings files: the shared one in the install folder, and
// the machine one and product files in the fixed folder. Dialog answers are scripted, so nothing
// waits for a person.
class TstFrmConfi : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellTestDb> db;
    // Name of the running server captured in init. It is the value expected in the shared file
    // after accepting.
    QString server;

    // "shared" maps to the install folder's VurUdo.ini and "machine" to the fixed folder's
    // VurUdo.ini. Any other name, such as "impre.ini", maps to that file in the fixed folder.
    QString file(const QString &name) const
    {
        if (name == "shared")
            return db->install + "/VurUdo.ini";
        if (name == "machine")
            return db->fixed + "/VurUdo.ini";
        return db->fixed + "/" + name;
    }
    // A key such as "machine/AutenSql" splits into the file "machine" and the key "AutenSql",
    // written in section Confi.
    void write(const Ini &ini)
    {
        for (auto it = ini.begin(); it != ini.end(); ++it) {
            const QString f = it.key().section('/', 0, 0);
            QVERIFY(GrabarIni("Confi", it.key().section('/', 1), it.value(), file(f)));
        }
    }
    QString read(const QString &f, const QString &key) const { return LeerIni("Confi", key, file(f)); }
    // Program folders under the install folder are how the dialog finds installed programs; the
    // count in CmbPrg follows them in startProgram.
    void install(std::initializer_list<const char *> folders)
    {
        for (const char *f : folders)
            QDir().mkpath(db->install + "/" + f);
    }

private slots:
    void init()
    {
        db = std::make_unique<ShellTestDb>();
        db->createDatabase("Brivane");
        server = appState().NomServidor;
        appState().NomEquipo = "EQUIPO";
        appState().CodUsu = "001";
        appState().ConInter = "";
        // Server lists never search the real network here.
        bv::sqlbrowser::Query q;
        // The server list asks only the loopback, on port 9, and gives up after 50 ms.
        q.targets << QHostAddress(QHostAddress::LocalHost);
        q.port = 9;
        q.timeoutMs = 50;
        bv::sqlbrowser::setDefaultQuery(q);
    }
    void cleanup()
    {
        bv::sqlbrowser::resetDefaultQuery();
        db.reset();
    }

    // The server comes from the shared file when that key is not empty. Otherwise impre.ini wins
    // over osi.ini, osi.ini wins over conta.ini, and with none of them the computer name plus
    // "\BRIVANE" is used. The print folder falls back from the machine file to impre.ini, then to
    // the install folder's Modelos. AdHoc falls back from the machine file to conta.ini, and is
    // otherwise empty.
    void loadResolution_data()
    {
        QTest::addColumn<Ini>("ini");
        QTest::addColumn<QString>("runningConInter");
        QTest::addColumn<QString>("shownServer");
        QTest::addColumn<bool>("sqlLogin");
        QTest::addColumn<bool>("internet");
        QTest::addColumn<bool>("programList");
        QTest::addColumn<QString>("adHoc");
        QTest::addColumn<QString>("printFolder");
        QTest::addColumn<bool>("cash");
        QTest::addColumn<bool>("payeeName");

        const QString modelos = "<install>\\Modelos";
        QTest::newRow("shared file")
            << Ini{{"shared/NomServidor", "SRV\\A"}, {"machine/AutenSql", "S"}, {"machine/ConInter", "N"},
                   {"machine/AdHoc", "/adhoc"}, {"machine/RutaPdf", "/pdf"}, {"machine/Efectivo", "s"},
                   {"machine/NomInter", "X"}, {"impre.ini/NomServidor", "IMP\\X"}}
            << "S" << "SRV\\A" << true << false << false << "/adhoc" << "/pdf" << true << true;
        QTest::newRow("ConInter missing")
            << Ini{{"shared/NomServidor", "SRV\\A"}, {"machine/AutenSql", "s"}}
            << "N" << "SRV\\A" << false << true << true << "" << modelos << false << false;
        QTest::newRow("impre.ini names the server")
            << Ini{{"shared/NomServidor", ""}, {"impre.ini/NomServidor", "IMP\\X"}, {"impre.ini/AutenSql", "N"},
                   {"impre.ini/RutaPdf", "/ipdf"}, {"impre.ini/Efectivo", "S"}, {"impre.ini/NomInter", "S"},
                   {"osi.ini/NomServidor", "OSI\\Y"}, {"conta.ini/AdHoc", "/cadhoc"}}
            << "" << "IMP\\X" << true << true << false << "/cadhoc" << "/ipdf" << true << false;
        QTest::newRow("osi.ini names the server")
            << Ini{{"osi.ini/NomServidor", "OSI\\Y"}, {"conta.ini/NomServidor", "CON\\Z"},
                   {"renta.ini/NomInter", "S"}, {"machine/Efectivo", "S"}}
            << "S" << "OSI\\Y" << true << true << true << "" << modelos << false << true;
        QTest::newRow("no server anywhere")
            << Ini{{"shared/NomServidor", ""}}
            << "" << "EQUIPO\\BRIVANE" << false << true << false << "" << modelos << false << false;
    }
    void loadResolution()
    {
        QFETCH(Ini, ini);
        QFETCH(QString, runningConInter);
        QFETCH(QString, shownServer);
        QFETCH(bool, sqlLogin);
        QFETCH(bool, internet);
        QFETCH(bool, programList);
        QFETCH(QString, adHoc);
        QFETCH(QString, printFolder);
        QFETCH(bool, cash);
        QFETCH(bool, payeeName);
        // Rows that don't set it get an empty shared server key, so the other files decide.
        if (!ini.contains("shared/NomServidor"))
            ini.insert("shared/NomServidor", "");
        write(ini);
        install({"BvCon"});
        appState().ConInter = runningConInter;
        bv::ScriptedDialogs answers;
        FrmConfi f;
        QCOMPARE(f.txtConfSer->text(), shownServer);
        QCOMPARE(f.optConnType[1]->isChecked(), sqlLogin);
        QCOMPARE(f.optConnType[0]->isChecked(), !sqlLogin);
        QCOMPARE(f.ChkConex->isChecked(), internet);
        QCOMPARE(f.CmbPrg->isEnabled(), programList);
        QCOMPARE(f.TxtAd->text(), adHoc);
        // <install> stands for the install folder in the expected print folder.
        QCOMPARE(f.txtrImp->text(), QString(printFolder).replace("<install>", db->install));
        QCOMPARE(f.Chkpago->isChecked(), cash);
        QCOMPARE(f.ChkNom->isChecked(), payeeName);
        QCOMPARE(f.TxtGes->text(), db->install);
        QCOMPARE(f.Ficha->currentIndex(), 0);
        QCOMPARE(f.CmbPas->currentText(), QString("1 - Ninguna"));
        QVERIFY(answers.texts().isEmpty());
    }

    // The programs appear as C, N, then F at index 3 and R at index 4; a lower-case folder such as
    // "bvnom" still counts. An empty PrgIni shows index 0 and writes "0". "-1" shows nothing and
    // writes "-1". An index past the list, such as 4 with only BvCon installed, falls back to 0.
    // With nothing installed, "-1" is written.
    void startProgram_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("prgIni");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("written");
        const QStringList five{"BvOsi", "BvFac", "BvNom", "BvRen", "BvCon"};
        QTest::newRow("five installed, 3") << five << "3" << "F - Facturación" << "3";
        QTest::newRow("accounting and payroll, 1") << QStringList{"BvCon", "bvnom"} << "1"
                                                   << "N - Nóminas y SS" << "1";
        QTest::newRow("empty key") << five << "" << "C - Contabilidad" << "0";
        QTest::newRow("none chosen") << five << "-1" << "" << "-1";
        QTest::newRow("program removed since") << QStringList{"BvCon"} << "4" << "C - Contabilidad"
                                               << "0";
        QTest::newRow("nothing installed") << QStringList{} << "0" << "" << "-1";
    }
    void startProgram()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, prgIni);
        QFETCH(QString, shown);
        QFETCH(QString, written);
        for (const QString &p : installed)
            QDir().mkpath(db->install + "/" + p);
        write({{"machine/PrgIni", prgIni}});
        bv::ScriptedDialogs answers;
        FrmConfi f;
        QCOMPARE(f.CmbPrg->count(), installed.size());
        if (installed.size() == 5)
            QCOMPARE(f.CmbPrg->itemText(4), QString("R - Renta"));
        QCOMPARE(f.CmbPrg->currentText(), shown);
        // Emptied so that the folder checks run on acceptance cannot stop it; folderChecks shows
        // that empty fields pass.
        f.TxtAeat->clear();
        f.txtrImp->clear();
        f.cmdAceptar->click();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(read("machine", "PrgIni"), written);
    }

    void acceptWritesEveryKey()
    {
        install({"BvCon", "BvNom"});
        QDir().mkpath(db->tmp.path() + "/pdf");
        QDir().mkpath(db->tmp.path() + "/otros");
        QDir().mkpath(db->tmp.path() + "/adhoc/Legalia");
        // A LEGALIA.EXE inside Legalia is what the Ad-Hoc check looks for. A folder without it
        // fails, as in folderChecks.
        QFile exe(db->tmp.path() + "/adhoc/Legalia/LEGALIA.EXE");
        QVERIFY(exe.open(QIODevice::WriteOnly));
        exe.close();
        bv::ScriptedDialogs answers;
        answers.messageAnswers << 6;  // create the telematic folder
        FrmConfi f;
        f.show();
        f.optConnType[0]->setChecked(true);
        f.TxtAd->setText(db->tmp.path() + "\\adhoc");
        f.ChkUsu->setChecked(true);
        // The checkbox starts checked, so one click turns it off, which is written as ConInter
        // "N".
        f.ChkConex->click();  // off
        f.CmbPrg->setCurrentIndex(1);
        f.txtrImp->setText(db->tmp.path() + "/pdf");
        f.TxtAeat->setText(db->tmp.path() + "/aeat");
        f.Chkpago->setChecked(true);
        f.ChkTime->setChecked(true);
        f.txtOtros->setText(db->tmp.path() + "/otros");
        f.Correo->ChkCta->click();
        f.Correo->TxtMail->setText("yo@empresa.es");
        f.Correo->TxtPass->setText("o'k");
        // Acceptance checks the folders, creates the telematic folder after answer 6, writes the
        // keys and stores the mail account in the database.
        f.cmdAceptar->click();

        QCOMPARE(f.result(), int(QDialog::Accepted));
        QVERIFY(QFileInfo(db->tmp.path() + "/aeat").isDir());
        const QMap<QString, QString> expected{
            {"shared/NomServidor", server}, {"machine/AdHoc", db->tmp.path() + "\\adhoc"},
            {"machine/AutenSql", "N"}, {"machine/ConInter", "N"}, {"machine/PrgIni", "1"},
            {"machine/RutaPdf", db->tmp.path() + "/pdf"}, {"machine/RutaInter", db->tmp.path() + "/aeat"},
            {"machine/Efectivo", "S"}, {"machine/NoValida", "N"}, {"machine/CarSep", "N"},
            {"machine/TimeOut", "S"}, {"machine/NomInter", "N"},
            {"machine/RutaOtros", db->tmp.path() + "/otros"}, {"machine/RutaKv63", ""},
            {"machine/RutaDatos", db->install}};
        // Each key is read from its own file. RutaKv63 stays empty with no collaborator file, and
        // RutaDatos is always the install folder.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(read(it.key().section('/', 0, 0), it.key().section('/', 1)), it.value());
        QCOMPARE(Decodificar(read("shared", "Pedusu")), QString("S"));
        // The user-control flag is stored encoded, so the raw value is never a plain "S".
        QVERIFY(read("shared", "Pedusu") != "S");
        const auto mail = bv::readGeneralMail("001", appState().Conexiones.Principal);
        QVERIFY(mail);
        QCOMPARE(mail->email, QString("yo@empresa.es"));
        QCOMPARE(mail->password, QString("o'k"));
        // The settings load ran: the running values are the written ones.
        QCOMPARE(appState().AutenSql, QString("N"));
        QCOMPARE(appState().ConInter, QString("N"));
    }

    // The server name and RutaDatos are written before the connection is tried. When the
    // connection fails, the dialog stays open without accepting, and its last message carries
    // flags 16.
    void acceptWithServerDown()
    {
        bv::ScriptedDialogs answers;
        FrmConfi f;
        f.show();
        f.TxtAeat->clear();
        f.txtrImp->clear();
        f.txtConfSer->setText("OTRAMAQUINA\\BRIVANE");
        f.cmdAceptar->click();
        QVERIFY(f.isVisible());
        QVERIFY(f.result() != int(QDialog::Accepted));
        QCOMPARE(read("shared", "NomServidor"), QString("OTRAMAQUINA\\BRIVANE"));
        QCOMPARE(read("machine", "RutaDatos"), db->install);
        QVERIFY(!answers.messages.isEmpty());
        QCOMPARE(answers.messages.last().flags, 16);
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("cancel button") << 0;
        QTest::newRow("escape") << 1;
    }
    void cancelChangesNothing()
    {
        QFETCH(int, how);
        write({{"shared/NomServidor", ""}});
        QFile m(file("machine"));
        QVERIFY(m.open(QIODevice::ReadOnly));
        // The machine file's bytes are kept so the test can prove that cancelling writes nothing
        // to it.
        const QByteArray before = m.readAll();
        m.close();
        appState().NomServidor = "ANTES\\X";
        appState().AutenSql = "S";
        appState().ConInter = "N";
        bv::ScriptedDialogs answers;
        FrmConfi f;
        f.show();
        // With the shared server key empty, NomServidor holds the computer name alone.
        QCOMPARE(f.NomServidor, QString("EQUIPO"));
        f.txtConfSer->setText("OTRO");
        if (how == 0)
            f.Cmdsalir->click();
        else
            QTest::keyClick(f.TxtAd, Qt::Key_Escape);
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QCOMPARE(appState().NomServidor, QString("ANTES\\X"));
        QCOMPARE(appState().AutenSql, QString("S"));
        QCOMPARE(appState().ConInter, QString("N"));
        QVERIFY(m.open(QIODevice::ReadOnly));
        QCOMPARE(m.readAll(), before);
        QCOMPARE(read("shared", "NomServidor"), QString());
    }

    // The user-control checkbox is enabled only when the running user is 001.
    void userControlOnlyForTheAdministrator()
    {
        appState().CodUsu = "002";
        FrmConfi a;
        QVERIFY(!a.ChkUsu->isEnabled());
        appState().CodUsu = "001";
        FrmConfi b;
        QVERIFY(b.ChkUsu->isEnabled());
    }

    void partnerTab_data()
    {
        QTest::addColumn<bool>("collaborator");
        QTest::newRow("no collaborator file") << false;
        QTest::newRow("collaborator") << true;
    }
    // A colabora.ini under install/datos makes the Kv63 tab visible and adds a check of its
    // program path. A missing program fails the check and switches to tab 4; without the file,
    // that path is ignored.
    void partnerTab()
    {
        QFETCH(bool, collaborator);
        if (collaborator)
            QVERIFY(GrabarIni("Confi", "empresa", "Asesores", db->install + "/datos/colabora.ini"));
        bv::ScriptedDialogs answers;
        FrmConfi f;
        QCOMPARE(f.tabKv63Visible(), collaborator);
        f.TxtAeat->clear();
        f.txtrImp->clear();
        f.txtKv63->setText("/no/existe/kv63.exe");
        QCOMPARE(f.ComprobarCarpetas(0, true), !collaborator);
        if (collaborator) {
            QCOMPARE(answers.texts(), QStringList{"No existe el fichero del programa Dorvika5"});
            QCOMPARE(f.Ficha->currentIndex(), 4);
        }
    }

    // value uses <tmp> for the temporary folder, with backslash separators. answer is the scripted
    // reply to a question, where 6 creates and 7 refuses. tab is the tab selected after the check,
    // which points at the failing field. The telematic folder is created only one level deep, so
    // "a\b" and a path on another drive both fail after 6.
    void folderChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("tab");

        QTest::newRow("all empty") << "" << "" << 0 << true << "" << 0;
        QTest::newRow("Ad-Hoc program missing") << "TxtAd" << "<tmp>" << 0 << false
                                                << "No existe el programa del Registro Ad-Hoc en la carpeta especificada" << 0;
        QTest::newRow("print modules missing") << "txtrImp" << "<tmp>\\nada" << 0 << false
                                               << "No existe la Carpeta de Módulos de Impresión" << 1;
        QTest::newRow("print modules there") << "txtrImp" << "<tmp>" << 0 << true << "" << 0;
        QTest::newRow("telematic: create") << "TxtAeat" << "<tmp>\\aeat" << 6 << true
                                           << "La Carpeta de Presentación telemática no Existe\r\n¿Creamos la Carpeta?" << 0;
        QTest::newRow("telematic: no") << "TxtAeat" << "<tmp>\\aeat" << 7 << false
                                       << "La Carpeta de Presentación telemática no Existe\r\n¿Creamos la Carpeta?" << 0;
        QTest::newRow("telematic: two levels cannot be made") << "TxtAeat" << "<tmp>\\a\\b" << 6 << false
                                       << "La Carpeta de Presentación telemática no Existe\r\n¿Creamos la Carpeta?" << 1;
        QTest::newRow("telematic on another drive") << "TxtAeat" << "c:\\AEAT" << 6 << false
                                       << "La Carpeta de Presentación telemática no Existe\r\n¿Creamos la Carpeta?" << 1;
        QTest::newRow("others missing") << "txtOtros" << "<tmp>\\nada" << 0 << false
                                        << "No existe la Carpeta de otros" << 3;
    }
    void folderChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, answer);
        QFETCH(bool, passes);
        QFETCH(QString, message);
        QFETCH(int, tab);
        bv::ScriptedDialogs answers;
        answers.messageAnswers << answer;
        FrmConfi f;
        f.txtrImp->clear();
        f.TxtAeat->clear();
        // Fields are found by object name, so the names in the data must match the widgets' object
        // names.
        if (!field.isEmpty())
            f.findChild<QLineEdit *>(field)->setText(QString(value).replace("<tmp>", db->tmp.path()));
        QCOMPARE(f.ComprobarCarpetas(0, true), passes);
        const QStringList texts = answers.texts();
        QCOMPARE(texts.isEmpty() ? QString() : texts.first(), message);
        // Plain errors, the rows answered with 0, carry flags 16.
        if (!message.isEmpty() && answer == 0)
            QCOMPARE(answers.messages.first().flags, 16);
        if (answer == 6 && passes)
            QVERIFY(QFileInfo(db->tmp.path() + "/aeat").isDir());
        if (answer == 7)
            QVERIFY(!QFileInfo::exists(db->tmp.path() + "/aeat"));
        QCOMPARE(f.Ficha->currentIndex(), tab);
    }

    // An empty scripted answer means the browser was cancelled, and the field keeps its text. The
    // second folder answer replaces the text. The file browser behaves the same way.
    void browsersKeepTheFieldWhenCancelled()
    {
        bv::ScriptedDialogs answers;
        answers.folderAnswers << "" << "/elegida";
        answers.fileAnswers << "";
        FrmConfi f;
        f.txtOtros->setText("/antes");
        emit f.txtOtros->lupaClicked();
        QCOMPARE(f.txtOtros->text(), QString("/antes"));
        emit f.txtOtros->lupaClicked();
        QCOMPARE(f.txtOtros->text(), QString("/elegida"));
        QCOMPARE(answers.folderTitles, (QStringList{"Carpeta:", "Carpeta:"}));
        f.txtKv63->setText("/kv.exe");
        emit f.txtKv63->lupaClicked();
        QCOMPARE(f.txtKv63->text(), QString("/kv.exe"));
        QCOMPARE(answers.files.first().title, QString("Ruta programa"));

        // The server list cancelled: the server stays.
        f.txtConfSer->setText("SRV\\A");
        // Clicks exit on the server list once it is the modal window. If no such window is open
        // after 300 ms, nothing happens.
        QTimer::singleShot(300, [] {
            if (auto *l = qobject_cast<FrmLisServ *>(QApplication::activeModalWidget()))
                l->Cmdsalir->click();
        });
        emit f.txtConfSer->lupaClicked();
        QCOMPARE(f.txtConfSer->text(), QString("SRV\\A"));
    }

    // A good connection shows a single message. A failed one first shows the failure's own
    // description and then the INCORRECTA line. The last message carries flags 64 in both cases.
    void connectionTest_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("embedded instance") << QString() << QStringList{"Prueba de conexión CORRECTA"};
        QTest::newRow("another machine") << "OTRA\\BRIVANE" << QStringList{"Prueba de conexión INCORRECTA"};
    }
    void connectionTest()
    {
        QFETCH(QString, server);
        QFETCH(QStringList, texts);
        bv::ScriptedDialogs answers;
        FrmConfi f;
        f.txtConfSer->setText(server.isEmpty() ? this->server : server);
        f.Bvpru->click();
        const QStringList got = answers.texts();
        QCOMPARE(got.last(), texts.last());
        QCOMPARE(got.size(), server.isEmpty() ? 1 : 2);  // the failure's own description first
        QCOMPARE(answers.messages.last().flags, 64);
    }

    void keys()
    {
        bv::ScriptedDialogs answers;
        FrmConfi f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Enter in a non-empty server field runs the Ad-Hoc check.
        f.TxtAd->setText(db->tmp.path());
        f.txtConfSer->setFocus();
        // Return in the server field runs the Ad-Hoc check when the field has text. TxtAd then
        // points at a folder without the program, so the check fails.
        QTest::keyClick(f.txtConfSer, Qt::Key_Return);
        QCOMPARE(answers.texts(), QStringList{"No existe el programa del Registro Ad-Hoc en la carpeta especificada"});
        f.TxtAd->clear();

        // Tabs chosen move the focus; Enter and Up walk across the tabs.
        QTest::keyClick(f.ChkNom, Qt::Key_Return);
        QCOMPARE(f.Ficha->currentIndex(), 2);
        QCOMPARE(QApplication::focusWidget(), f.Correo->TxtMail);
        QTest::keyClick(f.Correo->TxtMail, Qt::Key_Up);
        QCOMPARE(f.Ficha->currentIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), f.ChkNom);
        QTest::keyClick(f.Correo->TxtPass, Qt::Key_Return);
        QCOMPARE(f.Ficha->currentIndex(), 3);
        QCOMPARE(QApplication::focusWidget(), f.txtOtros);
        QTest::keyClick(f.txtrImp, Qt::Key_Up);
        QCOMPARE(f.Ficha->currentIndex(), 0);
        // On the first tab, focus lands on CmbPrg when it is enabled and ChkConex is checked, and
        // on ChkConex otherwise.
        QCOMPARE(QApplication::focusWidget(), f.CmbPrg->isEnabled() && f.ChkConex->isChecked()
                                                  ? static_cast<QWidget *>(f.CmbPrg) : f.ChkConex);
        // Unchecking ChkConex disables the program list, and acceptance then writes ConInter "N".
        f.ChkConex->click();
        QVERIFY(!f.CmbPrg->isEnabled());

        // Page Down accepts.
        f.TxtAeat->clear();
        f.txtrImp->clear();
        // Page Down accepts from any field; the folders were emptied first so the checks pass.
        QTest::keyClick(f.txtOtros, Qt::Key_PageDown);
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(read("machine", "ConInter"), QString("N"));
    }
};

QTEST_MAIN(TstFrmConfi)
#include "tst_frmconfi.moc"
