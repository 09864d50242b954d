// The document browser's copies into a client's folder kept on a network share (compartido.h): an
// SMB share that refuses to rename or remove an open file and says it has no free space, and a
// share on which every file shows one other owner. A document is copied there, and again over
// its copy; a copy that cannot be made says why, as on a local disk; nothing is left under a
// temporary name.

#include "comunges.h"
#include "dialogs.h"
#include "docsprueba.h"
#include "docstate.h"

#include "compartido.h"

#include <QTemporaryDir>
#include <QTest>

using namespace docsprueba;
using bv::test::Compartido;

class TstDocumentosCompartidos : public QObject
{
    Q_OBJECT

    // A document of a few hundred kilobytes, as a scanned page is.
    static QByteArray documento(char relleno)
    {
        return QByteArray("%PDF-1.4\n") + QByteArray(300 * 1024, relleno);
    }

private slots:
    void init() { DocState = DocValues(); }

    // New, then over its own copy (the overwrite question answered yes): the client's folder
    // holds the document, with the date it was last changed, and nothing else.
    void aDocumentIntoAClientsFolder_data() { Compartido::filas(); }
    void aDocumentIntoAClientsFolder()
    {
        QFETCH(int, compartido);
        Compartido c{Compartido::Tipo(compartido)};
        if (!c.listo())
            QSKIP(c.porQue().constData());
        QTemporaryDir origen;
        const QString nombre = QStringLiteral("Escritura compraventa ñ 2011.pdf");
        const QString cliente = c.ruta() + QStringLiteral("/Clientes/0001 García Pérez, S.L.");
        QVERIFY(QDir().mkpath(cliente));
        for (int vez = 1; vez <= 2; ++vez) {
            const QByteArray contenidoDe = documento(char('a' + vez));
            QVERIFY(escribir(origen.filePath(nombre), contenidoDe));
            // in whole seconds, as every share keeps them
            const QDateTime cambiado = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 30 * 86400 * vez);
            QFile fechado(origen.filePath(nombre));
            QVERIFY(fechado.open(QIODevice::ReadOnly) && fechado.setFileTime(cambiado, QFileDevice::FileModificationTime));
            fechado.close();
            bv::ScriptedDialogs d;
            if (vez == 2)
                d.messageAnswers << 6;  // "¿ Desea sobreescribirlo ?": yes
            QVERIFY2(CopiarMoverFichero(nombre, origen.path(), cliente, false),
                     qPrintable(QStringLiteral("vez %1: %2").arg(vez).arg(d.texts().join(QLatin1Char('|')))));
            QCOMPARE(d.messages.size(), vez == 2 ? 1 : 0);
            QVERIFY(leer(cliente + QLatin1Char('/') + nombre) == contenidoDe);
            QCOMPARE(QFileInfo(cliente + QLatin1Char('/') + nombre).lastModified(), cambiado);
            QCOMPARE(contenido(cliente).join(QStringLiteral(" | ")), nombre);
        }
    }

    // A folder at the document's name, or the server gone: the copy fails saying what a local
    // disk says, or the system's reason, never a full disk because the share reports no free
    // space; nothing is left under a temporary name.
    void aCopyThatCannotBeMadeSaysWhy_data()
    {
        QTest::addColumn<int>("compartido");
        QTest::addColumn<QString>("que");
        QTest::newRow("SMB share, a folder at the document's name") << int(Compartido::Smb) << "carpeta";
        QTest::newRow("share showing nobody, a folder at the document's name") << int(Compartido::Nobody) << "carpeta";
        QTest::newRow("SMB share, the server stopped") << int(Compartido::Smb) << "servidor";
    }
    void aCopyThatCannotBeMadeSaysWhy()
    {
        QFETCH(int, compartido);
        QFETCH(QString, que);
        Compartido c{Compartido::Tipo(compartido)};
        if (!c.listo())
            QSKIP(c.porQue().constData());
        QTemporaryDir origen;
        const QString nombre = QStringLiteral("Modelo 303.pdf");
        QVERIFY(escribir(origen.filePath(nombre), documento('x')));
        const QString cliente = c.ruta() + QStringLiteral("/Clientes/0002 Gómez");
        QVERIFY(QDir().mkpath(cliente));
        // what a copy into a local folder says in the same case, the folder named the same way
        QTemporaryDir local;
        const QString enLocal = local.filePath(QStringLiteral("Clientes/0002 Gómez"));
        QVERIFY(QDir().mkpath(enLocal));
        QStringList esperado;
        if (que == QLatin1String("carpeta")) {
            QVERIFY(escribir(enLocal + QLatin1Char('/') + nombre + QStringLiteral("/suyo.txt"), "de otro"));
            QVERIFY(escribir(cliente + QLatin1Char('/') + nombre + QStringLiteral("/suyo.txt"), "de otro"));
            bv::ScriptedDialogs d;
            d.messageAnswers << 6;
            QVERIFY(!CopiarMoverFichero(nombre, origen.path(), enLocal, false));
            esperado = d.texts().replaceInStrings(QDir::toNativeSeparators(enLocal), QDir::toNativeSeparators(cliente));
        }
        if (que == QLatin1String("servidor"))
            c.pararServidor();
        bv::ScriptedDialogs d;
        d.messageAnswers << 6 << 6;
        const bool hecha = CopiarMoverFichero(nombre, origen.path(), cliente, false);
        const QString dicho = d.texts().join(QLatin1Char('|'));
        QVERIFY2(!hecha, qPrintable(dicho));
        QVERIFY2(!dicho.contains(QLatin1String("Disco lleno")) && !dicho.contains(QLatin1String("\n61\n")), qPrintable(dicho));
        if (que == QLatin1String("carpeta")) {
            QCOMPARE(d.texts(), esperado);
            QCOMPARE(contenido(cliente).join(QStringLiteral(" | ")), nombre);
            QCOMPARE(leer(cliente + QLatin1Char('/') + nombre + QStringLiteral("/suyo.txt")), QByteArray("de otro"));
        } else {
            // the copy failed in the client's folder, and says so with the system's reason
            QVERIFY2(dicho.contains(QStringLiteral("No se ha podido copiar el fichero %1 en la carpeta %2.")
                                        .arg(QDir::toNativeSeparators(origen.filePath(nombre)),
                                             QDir::toNativeSeparators(cliente))),
                     qPrintable(dicho));
            // behind the share: nothing under a temporary name
            QCOMPARE(contenido(c.local() + QStringLiteral("/Clientes/0002 Gómez")).join(QStringLiteral(" | ")), QString());
        }
    }
};

QTEST_MAIN(TstDocumentosCompartidos)
#include "tst_documentoscompartidos.moc"
