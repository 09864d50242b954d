// Screenshots of the settings dialog's five tabs, the server list in both variants and the
// internet check on a real X display, saved to the screenshots folder for a look.
#include <QtTest>

#include "capturas.h"

#include <QComboBox>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QTabWidget>
#include <QUdpSocket>

#include "confmail.h"
#include "controles.h"
#include "dialogs.h"
#include "frmconex.h"
#include "frmconfi.h"
#include "frmlisserv.h"
#include "shelltestdb.h"
#include "sqlbrowser.h"

class XtstConfiCapturas : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellTestDb> db;
    // Local UDP socket that answers server-listing queries with a fixed reply, so the server list
    // fills in without a real network.
    QUdpSocket responder;

    // QVERIFY inside this helper returns only from the helper, so a failed save marks the test
    // failed while the caller goes on to its next capture.
    void save(QWidget *w, const QString &name) { QVERIFY(bv::test::saveShown(w, name)); }

private slots:
    void initTestCase()
    {
        // Port 0 lets the system choose a free port; the chosen one is read back with localPort()
        // for the default query.
        QVERIFY(responder.bind(QHostAddress::LocalHost, 0));
        connect(&responder, &QUdpSocket::readyRead, this, [this] {
            while (responder.hasPendingDatagrams()) {
                const QNetworkDatagram d = responder.receiveDatagram();
                // Two server entries in the semicolon-separated form the list parses; their count
                // against the three rows awaited in serverList comes from the parser, not from
                // this text.
                const QByteArray r = "ServerName;OFICINA1;InstanceName;BRIVANE;IsClustered;No;Version;10.0;;"
                                     "ServerName;SERVIDOR;InstanceName;MSSQLSERVER;Version;15.0;;";
                // The reply is one header byte, then the payload length in two bytes with the low
                // byte first, then the text; a 300-byte payload, for example, gives 44 and then 1.
                QByteArray a(1, 0x05);
                a.append(char(r.size() & 0xff)).append(char(r.size() >> 8));
                // The answer goes back to whatever address and port sent the query.
                responder.writeDatagram(a + r, d.senderAddress(), d.senderPort());
            }
        });
        // Aimed only at localhost and the responder's port, with a 200 ms wait, and set once
        // before any test builds a server list.
        bv::sqlbrowser::Query q;
        q.targets << QHostAddress(QHostAddress::LocalHost);
        q.port = responder.localPort();
        q.timeoutMs = 200;
        bv::sqlbrowser::setDefaultQuery(q);
    }
    void init()
    {
        // A fresh database for each test; cleanup drops it again.
        db = std::make_unique<ShellTestDb>();
        db->createDatabase("Brivane");
        appState().CodUsu = "001";
        appState().NomEquipo = "EQUIPO";
        for (const char *p : {"BvCon", "BvNom", "BvFac", "BvRen", "BvOsi"})
            QDir().mkpath(db->install + "/" + p);
        QDir().mkpath(db->fixed + "/sql/BRIVANE");
        GrabarIni("Confi", "empresa", "Asesores del Sur", db->install + "/datos/colabora.ini");
        CrearTablaConfMail();
        bv::MailSettings m;
        m.email = "administracion@asesores.es";
        m.smtp = "smtp.asesores.es";
        m.puerto = "587";
        m.ssl = "1";
        m.usuario = "administracion";
        m.password = "secreto";
        bv::saveGeneralMail("001", false, true, m, appState().Conexiones.Principal);
    }
    void cleanup() { db.reset(); }

    void settingsTabs()
    {
        // Records any message a dialog would show instead of blocking; the test ends by requiring
        // that none appeared.
        bv::ScriptedDialogs answers;
        FrmConfi f;
        f.TxtAd->setText("C:\\Legalia");
        f.txtOtros->setText("C:\\Otros programas");
        f.show();
        const QStringList names{"General", "Impresos", "Correo", "Otros", "Kv63"};
        for (int i = 0; i < names.size(); ++i) {
            // The names follow the tab order, so index i is captured under the name of tab i.
            f.Ficha->setCurrentIndex(i);
            save(&f, "FrmConfi_" + QString::number(i) + "_" + names[i]);
        }
        QVERIFY(answers.texts().isEmpty());
    }

    void serverList_data()
    {
        QTest::addColumn<int>("variante");
        QTest::newRow("manager") << int(FrmLisServ::Variante::Gestor);
        QTest::newRow("tools") << int(FrmLisServ::Variante::Herramientas);
    }
    void serverList()
    {
        QFETCH(int, variante);
        QLineEdit field;
        FrmLisServ f(&field, FrmLisServ::Variante(variante));
        f.show();
        // Retried until the responder's reply has been read and the list holds its rows, or the
        // default QTRY timeout runs out.
        QTRY_COMPARE(f.List1->count(), 3);
        f.List1->setCurrentRow(0);
        // The data tag keeps the two variants' captures under different file names.
        save(&f, QString("FrmLisServ_") + QTest::currentDataTag());
    }

    void internetCheck()
    {
        // The window closes itself after the probe: grab it before it runs.
        FrmConex::setDireccion("127.0.0.1");
        FrmConex f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(bv::test::saveShot(&f, QStringLiteral("FrmConex")));
        // The window hides itself once the probe ends; this waits for that instead of closing it.
        QTRY_VERIFY(!f.isVisible());
    }
};

QTEST_MAIN(XtstConfiCapturas)
#include "xtst_confi_capturas.moc"
