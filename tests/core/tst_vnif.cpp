/*
 * Checks that Vnif rebuilds an identifier from typed text, and that Validar's return value, Nif()
 * after Validar and Nif() after setNif all agree. The data rows give each input beside its literal
 * expected result. Inputs that fit a known shape come back cleaned and with their final letter
 * added or replaced. Inputs that do not fit come back exactly as typed. One object is also reused
 * to show that nothing carries over between identifiers.
 */
#include "vnif.h"

#include <QtTest>

class TstVnif : public QObject
{
    Q_OBJECT

private slots:
    // Cleanable inputs lose points, blanks and hyphens, and have a lower-case prefix or letter
    // upper-cased ("12.345.678-z" gives "12345678Z"). A leading blank, nine digits, a lone prefix,
    // empty text or a company prefix such as "B" leave the input untouched.
    void rebuild_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("eight digits") << "12345678" << "12345678Z";
        QTest::newRow("wrong letter") << "12345678A" << "12345678Z";
        QTest::newRow("x lower case") << "x1234567" << "X1234567L";
        QTest::newRow("Y") << "Y1234567" << "Y1234567X";
        QTest::newRow("Z") << "Z1234567" << "Z1234567R";
        QTest::newRow("M") << "M1234567" << "M1234567L";
        QTest::newRow("seven digits stay seven") << "1234567" << "1234567L";
        QTest::newRow("company") << "B12345678" << "B12345678";
        QTest::newRow("points, blank, hyphen") << "12.345.678-z" << "12345678Z";
        QTest::newRow("blank after prefix") << "X 1234567" << "X1234567L";
        QTest::newRow("prefix alone") << "X" << "X";
        QTest::newRow("leading blank") << " 12345678" << " 12345678";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("nine digits") << "123456789" << "123456789";
        QTest::newRow("nine digits with prefix") << "y12345678-9" << "y12345678-9";
        QTest::newRow("Z with eight digits") << "Z12345678" << "Z12345678H";
        QTest::newRow("zeros kept") << "00000001" << "00000001R";
        QTest::newRow("zero") << "0" << "0T";
    }
    // Each row goes through both entry points, so setNif has to clean the input just as Validar
    // does.
    void rebuild()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        Vnif v;
        QCOMPARE(v.Validar(input), expected);
        QCOMPARE(v.Nif(), expected);

        Vnif w;
        w.setNif(input);
        QCOMPARE(w.Nif(), expected);
    }

    // The second Validar must not keep the "X" prefix or the "L" of the first identifier.
    void oneObjectServesMany()
    {
        Vnif v;
        v.setNif("X1234567");
        QCOMPARE(v.Nif(), QStringLiteral("X1234567L"));
        // No trace of the previous identifier.
        QCOMPARE(v.Validar("12345678"), QStringLiteral("12345678Z"));
        v.setNif("B1");
        QCOMPARE(v.Nif(), QStringLiteral("B1"));
    }
};

QTEST_GUILESS_MAIN(TstVnif)
#include "tst_vnif.moc"
