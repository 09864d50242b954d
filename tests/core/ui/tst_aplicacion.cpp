// The application object: errors that reach the event loop are shown and the program goes on;
// Qt's own dialogs speak Spanish.
#include "aplicacion.h"
#include "bverror.h"
#include "dialogs.h"

#include <QColorDialog>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

namespace {

// Throws from its event handler what it was told to.
class Lanzador : public QObject
{
public:
    // Ninguno throws nothing, Propio throws the program's own BvError, and Estandar throws a
    // std::runtime_error; each is thrown only for QEvent::User.
    enum Tipo { Ninguno, Propio, Estandar };
    Tipo tipo = Ninguno;
    // Incremented before any throw, so a test can tell the handler ran even when it failed.
    int recibidos = 0;

protected:
    bool event(QEvent *e) override
    {
        // Every other event goes to QObject::event, so only the test's User events can throw.
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++recibidos;
        if (tipo == Propio)
            throw BvError(-2147217865, QStringLiteral("CargarUsuarios"),
                          QStringLiteral("No existe la tabla usuarios"));
        if (tipo == Estandar)
            throw std::runtime_error("vector::at fuera de rango");
        return true;
    }
};

} // namespace

class TstAplicacion : public QObject
{
    Q_OBJECT
private slots:
    void errorEnManejador_data();
    void errorEnManejador();
    void errorEnTemporizadorYSigue();
    void erroresMientrasSeMuestraUno();
    void dialogosEnEspanol();
};

// The texts each row's message must contain: the source and description for a BvError, and the
// what() text for a standard exception.
void TstAplicacion::errorEnManejador_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QStringList>("partes");
    QTest::newRow("BvError") << int(Lanzador::Propio)
                             << QStringList{"CargarUsuarios", "No existe la tabla usuarios"};
    QTest::newRow("std::exception") << int(Lanzador::Estandar)
                                    << QStringList{"vector::at fuera de rango"};
}

void TstAplicacion::errorEnManejador()
{
    QFETCH(int, tipo);
    QFETCH(QStringList, partes);
    bv::ScriptedDialogs dlg;
    Lanzador obj;
    obj.tipo = Lanzador::Tipo(tipo);
    // Delivering the posted event through the application object is what lets bv::Aplicacion catch
    // the throw; ScriptedDialogs records the resulting message instead of showing it.
    QCoreApplication::postEvent(&obj, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&obj, QEvent::User);
    QCOMPARE(obj.recibidos, 1);
    QCOMPARE(dlg.messages.size(), 1);
    for (const QString &p : partes)
        QVERIFY2(dlg.messages[0].prompt.contains(p), qPrintable(dlg.messages[0].prompt));
    QCOMPARE(dlg.messages[0].flags & 0x70, 16);  // the critical icon

    // The object and the loop still work.
    obj.tipo = Lanzador::Ninguno;
    // A direct sendEvent after the failure proves the object still receives events; since Ninguno
    // throws nothing, the message count stays at 1.
    QEvent otro(QEvent::User);
    QCoreApplication::sendEvent(&obj, &otro);
    QCOMPARE(obj.recibidos, 2);
    QCOMPARE(dlg.messages.size(), 1);
}

void TstAplicacion::errorEnTemporizadorYSigue()
{
    // A button's click handler that fails: the program goes on to the next event.
    bv::ScriptedDialogs dlg;
    QPushButton boton;
    int pulsaciones = 0;
    QObject::connect(&boton, &QPushButton::clicked, [&] {
        if (++pulsaciones == 1)
            throw BvError(13, QStringLiteral("Guardar"), QStringLiteral("No coinciden los tipos"));
    });
    // Two zero-delay timers queue two clicks; the first throws, and the second must still run.
    // QTRY_COMPARE keeps the event loop turning until both have. The message text joins source and
    // description with a colon and CR LF.
    QTimer::singleShot(0, &boton, [&] { boton.click(); });
    QTimer::singleShot(0, &boton, [&] { boton.click(); });
    QTRY_COMPARE(pulsaciones, 2);
    QCOMPARE(dlg.texts(), QStringList{QStringLiteral("Guardar:\r\nNo coinciden los tipos")});
}

void TstAplicacion::erroresMientrasSeMuestraUno()
{
    // A failing timer keeps failing while the first message is up: the others wait, the same
    // text is shown once more at most, and a different one is not lost.
    bv::ScriptedDialogs dlg;
    Lanzador a, b;
    a.tipo = Lanzador::Propio;
    b.tipo = Lanzador::Estandar;
    bool dentro = false;
    // Runs while the first message is being shown. dentro stops re-entry, and the handler posts
    // three more failing events to a and one to b, then flushes them. The expected three messages
    // mean one repeat of the CargarUsuarios text, then the different one.
    dlg.onMessage = [&](const bv::MessageRequest &) {
        if (dentro)
            return;
        dentro = true;
        for (int i = 0; i < 3; ++i)
            QCoreApplication::postEvent(&a, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&b, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents();
    };
    QCoreApplication::postEvent(&a, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&a, QEvent::User);
    // a got its first event plus the three posted inside the handler, so 4 deliveries.
    QCOMPARE(a.recibidos, 4);
    QCOMPARE(b.recibidos, 1);
    QCOMPARE(dlg.messages.size(), 3);
    QVERIFY(dlg.messages[0].prompt.contains("CargarUsuarios"));
    QVERIFY(dlg.messages[1].prompt.contains("CargarUsuarios"));
    QVERIFY(dlg.messages[2].prompt.contains("vector::at"));
}

void TstAplicacion::dialogosEnEspanol()
{
    // The cast fails unless main built a bv::Aplicacion, so this test depends on the custom main
    // below.
    auto *app = qobject_cast<bv::Aplicacion *>(QCoreApplication::instance());
    QVERIFY(app);
    QVERIFY(app->traduccionesCargadas());
    QColorDialog color;
    // Only the non-native dialog has Qt widgets whose label and button texts can be read here.
    color.setOption(QColorDialog::DontUseNativeDialog);
    QStringList textos;
    for (QLabel *l : color.findChildren<QLabel *>())
        textos << l->text();
    for (QPushButton *b : color.findChildren<QPushButton *>())
        textos << b->text();
    QVERIFY2(textos.contains(QStringLiteral("&Rojo:")), qPrintable(textos.join('|')));
    QVERIFY2(textos.contains(QStringLiteral("Cancelar")), qPrintable(textos.join('|')));
}

int main(int argc, char **argv)
{
    // Built instead of using QTEST_MAIN so every test runs under the application object whose
    // error handling and translations are being checked.
    bv::Aplicacion app(argc, argv);
    TstAplicacion t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_aplicacion.moc"
