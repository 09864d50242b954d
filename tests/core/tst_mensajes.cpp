// The message calls: default title, the style sent to the box, the buttons of MensajeBotones.
#include <QtTest>

#include "appstate.h"
#include "dialogs.h"
#include "mensajes.h"

class TstMensajes : public QObject
{
    Q_OBJECT

private slots:
    // Resets the shared state, so the company set in defaultTitle does not carry into other tests.
    void init() { resetAppState(); }

    // The title shown is the caller's if given, else the collaborator's company, else Brivane.
    void defaultTitle_data()
    {
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no collaborator") << "" << "" << "Brivane";
        QTest::newRow("collaborator") << "Asesoría Núñez" << "" << "Asesoría Núñez";
        QTest::newRow("caller's title wins") << "Asesoría Núñez" << "Copias" << "Copias";
    }
    void defaultTitle()
    {
        QFETCH(QString, empresa);
        QFETCH(QString, given);
        QFETCH(QString, shown);
        appState().Colaborador.empresa = empresa;
        bv::ScriptedDialogs d;
        QString title = given;
        MostrarMensaje("hola", 0, &title);
        QCOMPARE(d.messages.size(), 1);
        QCOMPARE(d.messages.first().caption, shown);
        QCOMPARE(title, shown);  // the caller's variable holds the shown title
    }

    void styles_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("sent");
        // A plain box with style 0 is sent 64; any other style is sent as given.
        QTest::newRow("plain 0 is information") << false << 0 << 64;
        QTest::newRow("plain 36 as given") << false << 36 << 36;
        // MensajeBotones adds 6 to the style, and to 0 also the 64 of a plain box: 0 gives 70, 576
        // gives 582.
        QTest::newRow("buttons 0") << true << 0 << 70;
        QTest::newRow("buttons 576") << true << 576 << 582;
    }
    void styles()
    {
        QFETCH(bool, custom);
        QFETCH(int, style);
        QFETCH(int, sent);
        bv::ScriptedDialogs d;
        // Both calls must return the scripted answer 3 unchanged.
        d.messageAnswers << 3;
        const short r = custom ? MensajeBotones("m", "&Actual", "&Todos", "&Cancelar", style)
                               : MostrarMensaje("m", style);
        QCOMPARE(int(r), 3);
        QCOMPARE(d.messages.first().flags, sent);
        // Only MensajeBotones sets a third button.
        QCOMPARE(d.messages.first().btn3, custom ? QString("&Cancelar") : QString());
    }

    void widthFactorWrittenBack()
    {
        bv::ScriptedDialogs d;
        quint8 ancho = 16;
        MostrarMensaje("m", 0, nullptr, true, &ancho);
        // The factor is written back through the pointer: 16 goes in, 10 comes out.
        QCOMPARE(int(ancho), 10);
    }
};

QTEST_GUILESS_MAIN(TstMensajes)
#include "tst_mensajes.moc"
