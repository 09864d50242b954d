// Shell utilities: extensions, drive kinds, opening a document with its program (stand-in
// opener, associations from a private desktop configuration) and the folder chooser.
#include "dialogs.h"
#include "rutasprueba.h"
#include "ejecucion.h"
#include "process.h"
#include "standinrecord.h"
#include "utilidades.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

class TstUtilidades : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_registro;

    void fichero(const QString &ruta)
    {
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("hola\n");
    }

private slots:
    void initTestCase()
    {
        // Only text/plain has a program on this private desktop.
        const QString cfg = m_tmp.path() + "/cfg", datos = m_tmp.path() + "/datos";
        QDir().mkpath(cfg);
        QDir().mkpath(datos + "/applications");
        QFile m(cfg + "/mimeapps.list");
        QVERIFY(m.open(QIODevice::WriteOnly));
        m.write("[Default Applications]\ntext/plain=visor.desktop\n");
        m.close();
        QFile d(datos + "/applications/visor.desktop");
        QVERIFY(d.open(QIODevice::WriteOnly));
        d.write("[Desktop Entry]\nType=Application\nName=Visor\nExec=true %f\nMimeType=text/plain;\n");
        d.close();
        qputenv("XDG_CONFIG_HOME", cfg.toUtf8());
        qputenv("XDG_DATA_HOME", datos.toUtf8());
        // The system's type database, but none of its programs.
        const QString sistema = m_tmp.path() + "/sistema";
        QDir().mkpath(sistema);
        QFile::link("/usr/share/mime", sistema + "/mime");
        qputenv("XDG_DATA_DIRS", sistema.toUtf8());
        m_registro = m_tmp.path() + "/abierto.txt";
        qputenv("BV_STANDIN_OUT", m_registro.toUtf8());
        bv::process::setOpener(bv::test::standinProgram());
    }
    void cleanupTestCase() { bv::process::setOpener(QString()); }
    void init() { QFile::remove(m_registro); }

    void extension_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("sin punto") << "informe" << "";
        QTest::newRow("punto final") << "informe." << "";
        QTest::newRow("varios") << "a.b.c" << "b.c";
        QTest::newRow("acta") << "acta.2024.pdf" << "2024.pdf";
        QTest::newRow("oculto") << ".bashrc" << "bashrc";
        QTest::newRow("vacío") << "" << "";
    }
    void extension()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, esperado);
        QCOMPARE(ExtensionFichero(nombre), esperado);
    }

    void tiposDeUnidad()
    {
        QCOMPARE(TipoUnidad(""), long(UnidadInexistente));
        QCOMPARE(TipoUnidad(m_tmp.path() + "/no/existe"), long(UnidadInexistente));
        // A folder that is not a mount point is no drive.
        QVERIFY(QStorageInfo(m_tmp.path()).rootPath() != m_tmp.path());
        QCOMPARE(TipoUnidad(m_tmp.path()), long(UnidadInexistente));
        const QStringList unidades = Unidades();
        QCOMPARE(unidades.first(), QString("/"));
        QVERIFY(!unidades.contains("/proc"));
        QVERIFY(!unidades.contains("/sys"));
        // The root is listed first whatever it is; it is a drive where it is a mount point (not
        // so in some containers and chroots).
        const bool raizMontada = QStorageInfo(QStringLiteral("/")).rootPath() == QLatin1String("/");
        for (const QString &u : unidades)
            if (u != QLatin1String("/") || raizMontada)
                QVERIFY2(TipoUnidad(u) != UnidadInexistente, qPrintable(u));
        // The kind of a mount point: a RAM file system where the machine has one.
        bool alguna = false;
        for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
            if (!v.isValid() || v.rootPath().isEmpty())
                continue;
            alguna = true;
            if (v.fileSystemType() == "tmpfs") {
                QCOMPARE(TipoUnidad(v.rootPath()), long(UnidadRam));
                break;
            }
        }
        if (!alguna)
            QSKIP("This machine shows no mounted file system (no /proc/self/mountinfo): no mount point to test.");
    }

    void abrirConPrograma()
    {
        bv::ScriptedDialogs dlg;
        const QString texto = m_tmp.path() + "/nota con blancos.txt";
        fichero(texto);
        QFile::setPermissions(texto, QFile::permissions(texto) | QFile::ExeOwner);
        QVERIFY(AbrirConPrograma(texto, 1));
        // Handed to the opener, never run itself (a shared disk may mark documents executable).
        QTRY_COMPARE(bv::test::recordedLine(m_registro), texto);
        QVERIFY(dlg.texts().isEmpty());
    }

    void sinProgramaAsociado()
    {
        bv::ScriptedDialogs dlg;
        const QString raro = m_tmp.path() + "/datos.zzqx";
        QFile f(raro);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(64, '\x01'));
        f.close();
        QVERIFY(!TieneProgramaAsociado(raro));
        QVERIFY(!AbrirConPrograma(raro, 1));
        QCOMPARE(dlg.messages.size(), 1);
        QVERIFY(dlg.messages[0].prompt.contains("datos.zzqx"));
        QTest::qWait(200);
        QCOMPARE(bv::test::recordedLine(m_registro), QString("<nothing>"));
    }

    void ficheroQueFalta()
    {
        bv::ScriptedDialogs dlg;
        QVERIFY(!AbrirConPrograma(m_tmp.path() + "/no.txt", 1));
        QVERIFY(!AbrirConPrograma(m_tmp.path(), 1));  // a folder is no document
        QVERIFY(dlg.texts().isEmpty());
        QTest::qWait(200);
        QCOMPARE(bv::test::recordedLine(m_registro), QString("<nothing>"));
    }

    void elegirCarpeta()
    {
        bv::ScriptedDialogs dlg;
        dlg.folderAnswers = {QString(), m_tmp.path()};
        QCOMPARE(ElegirCarpeta(nullptr, "Selección de fichero", 0, true), QString());
        QCOMPARE(ElegirCarpeta(nullptr, "Carpeta de Exportación:", 64, false), m_tmp.path());
        QCOMPARE(dlg.folderTitles, QStringList({"Selección de fichero", "Carpeta de Exportación:"}));
    }
};

QTEST_GUILESS_MAIN(TstUtilidades)
#include "tst_utilidades.moc"
