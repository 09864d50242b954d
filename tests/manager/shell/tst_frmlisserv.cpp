// The server list: instances answering a local browser responder plus the embedded instances
// of the fixed folder; choosing, cancelling and the message when nothing is chosen.
#include <QtTest>

#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include "appstate.h"
#include "controles.h"
#include "dialogs.h"
#include "frmlisserv.h"
#include "sqlbrowser.h"

namespace {

// A browser service on 127.0.0.1 answering every request with two instances.
class Responder : public QObject
{
public:
    Responder()
    {
        // Port 0 lets the system choose a free port; init hands that port to the default query.
        QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
        connect(&socket, &QUdpSocket::readyRead, this, [this] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                // Counts every datagram received, so nothingChosen can tell whether a second
                // search was made.
                ++requests;
                // The second record, with instance MSSQLSERVER, appears in the expected list as
                // the bare name "SERVIDOR".
                const QByteArray records = "ServerName;OFICINA1;InstanceName;BRIVANE;IsClustered;No;"
                                           "Version;10.0;tcp;1433;;ServerName;SERVIDOR;InstanceName;"
                                           "MSSQLSERVER;IsClustered;No;Version;15.0;;";
                // The reply is a one-byte header, then the record length in two bytes (low byte
                // first), then the records.
                QByteArray reply(1, 0x05);
                reply.append(char(records.size() & 0xff)).append(char(records.size() >> 8));
                socket.writeDatagram(reply + records, d.senderAddress(), d.senderPort());
            }
        });
    }
    QUdpSocket socket;
    int requests = 0;
};

} // namespace

class TstFrmLisServ : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<Responder> responder;
    // The network instances come first, then the local ones as NomEquipo plus the upper-cased
    // folder name; the folder "pruebas" becomes "EQUIPO\PRUEBAS".
    QStringList expected{"OFICINA1\\BRIVANE", "SERVIDOR", "EQUIPO\\BRIVANE", "EQUIPO\\PRUEBAS"};

    void fill(FrmLisServ &f)
    {
        f.show();
        // The list fills after the browser query answers or times out, so the check is polled.
        QTRY_COMPARE(f.List1->count(), expected.size());
    }

private slots:
    void init()
    {
        // A fresh directory for each test keeps sql folders added by one test out of the next.
        tmp = std::make_unique<QTemporaryDir>();
        qputenv("DEDAZIRE_DIR", tmp->path().toUtf8());
        // Each folder under sql counts as one embedded instance.
        QDir().mkpath(tmp->path() + "/sql/BRIVANE");
        QDir().mkpath(tmp->path() + "/sql/pruebas");
        resetAppState();
        appState().NomEquipo = "EQUIPO";
        responder = std::make_unique<Responder>();
        bv::sqlbrowser::Query q;
        q.targets << QHostAddress(QHostAddress::LocalHost);
        q.port = responder->socket.localPort();
        // A short timeout keeps every search quick; no other host is queried.
        q.timeoutMs = 150;
        bv::sqlbrowser::setDefaultQuery(q);
    }
    void cleanup()
    {
        bv::sqlbrowser::resetDefaultQuery();
        responder.reset();
        tmp.reset();
    }

    void listsNetworkThenLocal()
    {
        QCOMPARE(FrmLisServ::servidoresDisponibles(), expected);
        // An embedded instance that also answers on the network is listed once.
        QDir().mkpath(tmp->path() + "/sql/oficina");
        appState().NomEquipo = "OFICINA1";
        QCOMPARE(FrmLisServ::servidoresDisponibles(),
                 (QStringList{"OFICINA1\\BRIVANE", "SERVIDOR", "OFICINA1\\OFICINA",
                              "OFICINA1\\PRUEBAS"}));
    }

    void choosing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("accept button") << "aceptar";
        QTest::newRow("double click") << "doble";
        QTest::newRow("enter in the list") << "enter";
    }
    void choosing()
    {
        QFETCH(QString, how);
        QLineEdit field("VIEJO");
        FrmLisServ f(&field);
        fill(f);
        QVERIFY(f.Lblmen->isHidden());
        // Row 2 is "EQUIPO\BRIVANE", the first local entry.
        f.List1->setCurrentRow(2);
        if (how == "aceptar")
            f.cmdAceptar->click();
        else if (how == "doble")
            emit f.List1->itemDoubleClicked(f.List1->item(2));
        else
            QTest::keyClick(f.List1, Qt::Key_Return);
        QCOMPARE(f.result(), int(QDialog::Accepted));
        // Each way of choosing writes the chosen text into the field passed to the constructor.
        QCOMPARE(field.text(), QString("EQUIPO\\BRIVANE"));
    }

    void cancellingKeepsTheField_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel button") << false;
        QTest::newRow("escape") << true;
    }
    void cancellingKeepsTheField()
    {
        QFETCH(bool, escape);
        QLineEdit field("OFICINA1\\BRIVANE");
        FrmLisServ f(&field);
        fill(f);
        f.List1->setCurrentRow(1);
        if (escape)
            QTest::keyClick(&f, Qt::Key_Escape);
        else
            f.Cmdsalir->click();
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QVERIFY(!f.isVisible());
        // Rejecting leaves the field's earlier text untouched.
        QCOMPARE(field.text(), QString("OFICINA1\\BRIVANE"));
    }

    void nothingChosen_data()
    {
        QTest::addColumn<int>("variante");
        QTest::addColumn<bool>("searchedAgain");
        QTest::newRow("manager") << int(FrmLisServ::Variante::Gestor) << true;
        QTest::newRow("database tools") << int(FrmLisServ::Variante::Herramientas) << false;
    }
    void nothingChosen()
    {
        QFETCH(int, variante);
        QFETCH(bool, searchedAgain);
        bv::ScriptedDialogs answers;
        QLineEdit field("X");
        FrmLisServ f(&field, FrmLisServ::Variante(variante));
        fill(f);
        // Filling the list took exactly one request.
        QCOMPARE(responder->requests, 1);
        // Both the selection and the current item are cleared, so Aceptar finds nothing chosen.
        f.List1->clearSelection();
        f.List1->setCurrentItem(nullptr);
        f.cmdAceptar->click();
        QCOMPARE(answers.texts(), QStringList{"Debe elegir el Servidor de Sql al que conectarse"});
        // Gestor shows the message through messages and searches again, making 2 requests.
        // Herramientas uses standards and does not search again. Both keep the dialog open and the
        // field unchanged.
        if (searchedAgain) {
            QCOMPARE(answers.messages.size(), 1);
            QCOMPARE(answers.messages[0].flags, 64);
        } else {
            QCOMPARE(answers.standards.size(), 1);
            QCOMPARE(answers.standards[0].flags, 64);
        }
        QCOMPARE(responder->requests, searchedAgain ? 2 : 1);
        QVERIFY(f.isVisible());
        QCOMPARE(field.text(), QString("X"));
        QCOMPARE(f.List1->count(), expected.size());
    }

    void variantsCaptions_data()
    {
        QTest::addColumn<int>("variante");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("manager") << int(FrmLisServ::Variante::Gestor)
                                 << QStringList{"Lista de servidores Sql ", " Cargando servidores espere ......",
                                                "&Aceptar", "&Cancelar"};
        QTest::newRow("database tools") << int(FrmLisServ::Variante::Herramientas)
                                        << QStringList{" Lista de Servidores Sql", "Cargando servidores espere ......",
                                                       "&Seleccionar", "&Salir"};
    }
    void variantsCaptions()
    {
        QFETCH(int, variante);
        QFETCH(QStringList, captions);
        FrmLisServ f(nullptr, FrmLisServ::Variante(variante));
        QCOMPARE(f.windowTitle(), QString("Lista de Servidores"));
        // The leading and trailing spaces are part of the compared captions.
        QCOMPARE((QStringList{f.Label1->text(), f.Lblmen->text(), f.cmdAceptar->text(),
                              f.Cmdsalir->text()}),
                 captions);
        // Only Herramientas builds cmdAceptar as a VeZaviv2.
        QCOMPARE(qobject_cast<VeZaviv2 *>(f.cmdAceptar) != nullptr,
                 variante == int(FrmLisServ::Variante::Herramientas));
    }
};

QTEST_MAIN(TstFrmLisServ)
#include "tst_frmlisserv.moc"
