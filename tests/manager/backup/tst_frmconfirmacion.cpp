// The critical-restore confirmation in both variants and the investments choice: their texts,
// the box that unlocks Aceptar, the answers, and closing without a button.
#include <QtTest>

#include "controles.h"
#include "dialogs.h"
#include "frmconfirmacion.h"

#include <QLabel>

using Variante = bv::ConfirmacionCritica::Variante;
// Runs the critical-restore confirmation form through both variants and drives the investments
// form FrmReInv, directly and through hooks. The hooks are installed with setRespuestaConfirmacion
// and setRespuestaInversiones, and they answer the forms opened by ConfirmarRecuperacionCritica
// and ElegirRecuperacionInversiones, so those calls return without anyone at the keyboard. The
// hooks are shared by the whole process, so cleanup resets both after every test function. The
// metatype declaration lets the Variante enum travel as a QTest data column.
Q_DECLARE_METATYPE(Variante)

class TstFrmConfirmacion : public QObject
{
    Q_OBJECT

private slots:
    // Resets both scripted answers after each test function. A lambda that captured a finished
    // test's locals by reference, like the one in theBoxUnlocksAceptar, is then not left in place
    // for the next function.
    void cleanup()
    {
        bv::copias::setRespuestaConfirmacion({});
        bv::copias::setRespuestaInversiones({});
    }

    void textos_data()
    {
        QTest::addColumn<Variante>("variante");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("apli");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("copies G/C") << Variante::Copias << "G" << "C" << "Recuperando B.D. Brivane"
            << "    Al recuperar la B.D. Brivane perderá las notas y los datos de direcciones de Nómina, "
               "Estimación y Renta desde la fecha de la copia en adelante.";
        QTest::newRow("copies G/N: notes of accounting") << Variante::Copias << "G" << "N" << "Recuperando B.D. Brivane"
            << "    Al recuperar la B.D. Brivane perderá las notas de contabilidad y Estimación desde la "
               "fecha de la copia en adelante.";
        QTest::newRow("copies I/O") << Variante::Copias << "I" << "O" << "Recuperando Impresos"
            << "    Al recuperar la B.D. Impresos perderá los impresos generados desde el programa de Nómina "
               "y Contabilidad desde la fecha de la copia en adelante.";
        QTest::newRow("tools G/F") << Variante::Herramientas << "G" << "F" << "Recuperando B.D. Brivane"
            << "    Al recuperar la B.D. Brivane perderá las notas de contabilidad y de D.A.V. hasta la "
               "fecha de la copia";
        QTest::newRow("tools M/C") << Variante::Herramientas << "M" << "C" << "Recuperando Impresos"
            << "    Al recuperar la B.D. Impresos perderá los impresos generados desde el programa de Nómina "
               "y D.A.V. hasta la fecha de la copia";
        QTest::newRow("tools M/R ends with a stop") << Variante::Herramientas << "M" << "R" << "Recuperando Impresos"
            << "    Al recuperar la B.D. Impresos perderá los impresos generados desde el programa de "
               "contabilidad y de D.A.V. hasta la fecha de la copia.";
    }
    void textos()
    {
        QFETCH(Variante, variante);
        QFETCH(QString, tipo);
        QFETCH(QString, apli);
        QFETCH(QString, titulo);
        QFETCH(QString, aviso);
        bv::ConfirmacionCritica f(variante);
        // Tipo and Apli are both assigned before show(), because the labels are filled at that
        // point.
        f.Tipo = tipo;
        f.Apli = apli;
        f.show();  // the load happens when it is shown
        // The window title is the same for every row; only the two labels change.
        QCOMPARE(f.windowTitle(), QStringLiteral("Proceso Crítico"));
        QCOMPARE(f.lblTit->text(), titulo);
        QCOMPARE(f.Lblmen->text(), aviso);
    }

    // These are the three ways the form can end. cmdAceptar yields true, while CmdSal and a plain
    // reject() both yield false.
    void theBoxUnlocksAceptar_data()
    {
        QTest::addColumn<QString>("boton");  // the button pressed at the end, or "" for a close
        QTest::addColumn<bool>("confirmado");
        QTest::newRow("aceptar") << "cmdAceptar" << true;
        QTest::newRow("cancelar") << "CmdSal" << false;
        QTest::newRow("closed otherwise") << "" << false;
    }
    // The hook receives the form that ConfirmarRecuperacionCritica opens and plays the whole
    // exchange inside it. Each click on chkContinua toggles Aceptar, and after the third click the
    // box is ticked, so Aceptar is enabled. The form's Tag is copied out before the hook returns,
    // so it can be checked after the call.
    void theBoxUnlocksAceptar()
    {
        QFETCH(QString, boton);
        QFETCH(bool, confirmado);
        // This starts as a marker that none of the expected Tags equal, so the final comparison
        // fails if the hook never ran.
        QString tag = QStringLiteral("<none>");
        bv::copias::setRespuestaConfirmacion([&](bv::ConfirmacionCritica &f) {
            QVERIFY(!f.cmdAceptar->isEnabled());
            QTest::mouseClick(f.chkContinua, Qt::LeftButton);
            QVERIFY(f.cmdAceptar->isEnabled());
            QTest::mouseClick(f.chkContinua, Qt::LeftButton);  // cleared again: locked again
            QVERIFY(!f.cmdAceptar->isEnabled());
            QTest::mouseClick(f.chkContinua, Qt::LeftButton);
            // An empty column stands for closing without a button. Otherwise findChild looks the
            // button up by its object name.
            if (boton.isEmpty())
                f.reject();
            else
                f.findChild<QAbstractButton *>(boton)->click();
            tag = f.Tag;
        });
        QCOMPARE(bv::copias::ConfirmarRecuperacionCritica(Variante::Herramientas, QStringLiteral("G"),
                                                          QStringLiteral("C")),
                 confirmado);
        // Traced per row: cmdAceptar leaves Tag SI, CmdSal leaves ESC, and reject() leaves it
        // empty. Only SI makes the call return true.
        QCOMPARE(tag, boton == QLatin1String("cmdAceptar") ? QStringLiteral("SI")
                      : boton == QLatin1String("CmdSal") ? QStringLiteral("ESC") : QString());
    }

    // In "second clears first", ticking chkAnoCopia and then ChkTodos leaves only ChkTodos ticked,
    // so the answer is N. In "cleared again", two clicks on ChkTodos leave nothing ticked, so
    // Aceptar is disabled and no answer is read.
    void investmentsChoice_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<bool>("aceptarEnabled");
        QTest::addColumn<QString>("answer");
        QTest::newRow("year only") << QStringList{"chkAnoCopia"} << true << "S";
        QTest::newRow("second clears first") << QStringList{"chkAnoCopia", "ChkTodos"} << true << "N";
        QTest::newRow("cleared again") << QStringList{"ChkTodos", "ChkTodos"} << false << "";
    }
    void investmentsChoice()
    {
        QFETCH(QStringList, clicks);
        QFETCH(bool, aceptarEnabled);
        QFETCH(QString, answer);
        FrmReInv f;
        f.show();
        for (const QString &c : clicks)
            QTest::mouseClick(f.findChild<QWidget *>(c), Qt::LeftButton);
        // Whatever the clicks, both boxes are never at value 1 together.
        QVERIFY(!(f.chkAnoCopia->value() == 1 && f.ChkTodos->value() == 1));
        QCOMPARE(f.cmdAceptar->isEnabled(), aceptarEnabled);
        // Aceptar is clicked only when it is enabled. It stores S for the year box or N for
        // ChkTodos, then hides the form.
        if (aceptarEnabled) {
            f.cmdAceptar->click();
            QCOMPARE(f.Tag, answer);
            QVERIFY(!f.isVisible());
        }
    }

    // The first close() is vetoed and shows exactly one message. The second close(), with ChkTodos
    // ticked, is accepted without any further message, which is why the count is still 1.
    void closingWithoutAnOptionIsRefused()
    {
        bv::ScriptedDialogs d;
        FrmReInv f;
        f.show();
        QVERIFY(!f.close());
        QVERIFY(f.isVisible());
        QCOMPARE(d.texts(), QStringList{QStringLiteral("Seleccione una opción")});
        // With an option ticked, closing answers as Aceptar does.
        QTest::mouseClick(f.ChkTodos, Qt::LeftButton);
        QVERIFY(f.close());
        QCOMPARE(f.Tag, QStringLiteral("N"));
        QCOMPARE(d.texts().size(), 1);
    }

    // Each hook works on the form that ElegirRecuperacionInversiones opens, and the call returns
    // that form's answer. In the second hook, ChkTodos and then chkAnoCopia leaves only the year
    // box ticked, so reject() still yields S.
    void headlessCallersGetTheAnswer()
    {
        bv::copias::setRespuestaInversiones([](FrmReInv &f) {
            QTest::mouseClick(f.chkAnoCopia, Qt::LeftButton);
            f.cmdAceptar->click();
        });
        QCOMPARE(bv::copias::ElegirRecuperacionInversiones(), QStringLiteral("S"));
        bv::copias::setRespuestaInversiones([](FrmReInv &f) {
            QTest::mouseClick(f.ChkTodos, Qt::LeftButton);
            QTest::mouseClick(f.chkAnoCopia, Qt::LeftButton);
            f.reject();  // Esc with an option: as Aceptar
        });
        QCOMPARE(bv::copias::ElegirRecuperacionInversiones(), QStringLiteral("S"));
    }
};

QTEST_MAIN(TstFrmConfirmacion)
#include "tst_frmconfirmacion.moc"
