// The launcher hands the window state it asks for to the started program's environment (the
// agenda started for a running task must come up minimised without taking the focus).

#include "lanzador.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstModoVentana : public QObject
{
    Q_OBJECT

private slots:
    void modoEnElEntorno_data()
    {
        QTest::addColumn<int>("modo");
        QTest::newRow("minimizado sin foco") << 6;
        QTest::newRow("maximizado") << 3;
    }
    void modoEnElEntorno()
    {
        QFETCH(int, modo);
        QTemporaryDir dir;
        const QString salida = dir.filePath(QStringLiteral("modo.txt"));
        QVERIFY(bv::iniciarPrograma(QStringLiteral("/bin/sh -c \"echo $BV_MODO_VENTANA > ") + salida
                                        + QStringLiteral(".tmp && mv ") + salida + QStringLiteral(".tmp ") + salida
                                        + QStringLiteral("\""),
                                    modo));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(salida), 10000);
        QFile f(salida);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().trimmed(), QByteArray::number(modo));
    }
};

QTEST_MAIN(TstModoVentana)
#include "tst_modoventana.moc"
