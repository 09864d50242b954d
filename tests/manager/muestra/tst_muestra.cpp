// The sample installation as the manager and the restore tool meet it: made once and never
// over another installation, its shipped databases attached by the first start, every
// business program started from the launcher with the user on its command line, and every
// program of the restore tool finding its database in the folder its settings name.

#include "copiasrecuperables.h"
#include "dialogs.h"
#include "extraer.h"
#include "ficini.h"
#include "lanzador.h"
#include "primerarranque.h"
#include "scrambler.h"

#include "muestratestdb.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstMuestra : public QObject
{
    Q_OBJECT
    std::unique_ptr<MuestraTestDb> m_db;

    static QString leer(const QString &fichero)
    {
        QFile f(fichero);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        // The stand-ins only record their command line: no window without a display.
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        m_db = std::make_unique<MuestraTestDb>();
        QVERIFY2(m_db->ok, qPrintable(m_db->error));
    }
    void cleanupTestCase() { m_db.reset(); }

    void nuncaSobreOtraInstalacion()
    {
        const QString vurudo = m_db->install + "/VurUdo.ini";
        QVERIFY(GrabarIni("Confi", "Marca", "propia", vurudo));
        const QString antes = leer(vurudo);
        QString error;
        QVERIFY(!bv::muestra::crear(m_db->install, m_db->fixed, QString(), &error));
        QVERIFY2(error.contains(m_db->install), qPrintable(error));
        QCOMPARE(leer(vurudo), antes);
    }

    void pequena()
    {
        qint64 total = 0;
        QDirIterator it(m_db->tmp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            total += QFileInfo(it.next()).size();
        QVERIFY2(total < 10 * 1024 * 1024, qPrintable(QString::number(total)));
    }

    // The update wizard shows the sample's account at the update service.
    void cuentaDeActualizaciones()
    {
        const QString equipo = m_db->fixed + "/VurUdo.ini";
        QCOMPARE(LeerIni("Actualizacion", "Usuario", equipo), QString("MUESTRA"));
        const QString clave = LeerIni("Actualizacion", "Clave", equipo);
        QVERIFY(clave != "demo26");  // kept scrambled
        QCOMPARE(Decodificar(clave), QString("demo26"));
    }

    // The installer's package, made from the installation's programs, unpacks as the installer
    // unpacks it: the manager lands in the target folder, able to run.
    void paqueteDelInstalador()
    {
        QTemporaryDir inst, destino;
        QString error;
        QVERIFY(!bv::muestra::crearPaqueteInstalador(inst.path(), &error));  // no manager there
        QVERIFY2(error.contains("rovevuzu"), qPrintable(error));
        QVERIFY(!QFileInfo::exists(inst.filePath("portal/portal.rar")));
        auto escribir = [&](const QString &nombre, const QByteArray &datos, bool programa) {
            QFile f(inst.filePath(nombre));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(datos);
            f.close();
            if (programa)
                f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        };
        escribir("rovevuzu", "#!/bin/sh\nexit 0\n", true);
        escribir("vudav", "documentos", true);
        escribir("inicio.htm", "<html></html>", false);
        escribir("VurUdo.ini", "[Confi]\r\n", false);  // the installation's own settings stay out
        QVERIFY2(bv::muestra::crearPaqueteInstalador(inst.path(), &error), qPrintable(error));
        const QString dedazire = destino.filePath("dedazire");
        const bv::ExtractResult r = bv::extraerPaquete(inst.filePath("portal/portal.rar"), dedazire);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(QDir(dedazire).entryList(QDir::Files, QDir::Name), (QStringList{"inicio.htm", "rovevuzu", "vudav"}));
        QVERIFY(QFileInfo(dedazire + "/rovevuzu").isExecutable());
        QVERIFY(!QFileInfo(dedazire + "/inicio.htm").isExecutable());
        QCOMPARE(leer(dedazire + "/vudav"), QString("documentos"));
    }

    void primerArranqueAdjunta()
    {
        bv::ScriptedDialogs dlg;
        QVERIFY(AdjuntarBasesDatos(appState().NomServidor));
        QVERIFY2(dlg.texts().isEmpty(), qPrintable(dlg.texts().join('\n')));
        const QString master = appState().Conexiones.Master;
        for (const QString &b : QStringList{"Comun", "Brivane", "EmpreConta", "Empresas"}
                                    + bv::muestra::basesProgramas(bv::Clock::today().year()))
            QVERIFY2(ExisteBaseDatos(b, master), qPrintable(b));
        // The register, and the newer invoicing program in use.
        QVERIFY(HayRegistros("SELECT emp_cod FROM empresas WHERE emp_fac IS NOT NULL", appState().Conexiones.Principal));
        QVERIFY(FacturacionNueva());
    }

    void programasDelLanzador_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("carpeta");
        for (int c = 1; c <= 5; ++c)
            QTest::newRow(qPrintable(bv::muestra::carpetasProgramas().at(c - 1)))
                << c << bv::muestra::carpetasProgramas().at(c - 1);
    }
    void programasDelLanzador()
    {
        QFETCH(int, codigo);
        QFETCH(QString, carpeta);
        bv::ScriptedDialogs dlg;
        QVERIFY(AdjuntarBasesDatos(appState().NomServidor));
        QVERIFY(ProgramaInstalado(quint8(codigo)));
        LanzarPrograma(quint8(codigo));
        QVERIFY2(dlg.texts().isEmpty(), qPrintable(dlg.texts().join('\n')));
        const QString ordenes = m_db->install + '/' + carpeta + "/ordenes.txt";
        QTRY_VERIFY_WITH_TIMEOUT(leer(ordenes).contains(" 001;Usuario;0"), 10000);
        const QString exe = leer(ordenes).section(' ', 0, 0);
        const QString esperado = bv::executableFor(m_db->install, bv::programStem(codigo),
                                                   bv::programYear(codigo, bv::Clock::today()));
        QCOMPARE(QFileInfo(exe).canonicalFilePath(), QFileInfo(bv::paths::local(esperado)).canonicalFilePath());
    }

    void tareasDeLaAgenda()
    {
        // The agenda knows a task as pending, in progress or finished ("P", "E", "T"); a
        // task in any other state opens as pending and is saved so.
        bv::ScriptedDialogs dlg;
        QVERIFY(AdjuntarBasesDatos(appState().NomServidor));
        const QStringList otros = MuestraTestDb::columna(
            "SELECT Asunto FROM tareas WHERE Estado IS NULL OR Estado NOT IN ('P', 'E', 'T')",
            appState().Conexiones.Principal);
        QVERIFY2(otros.isEmpty(), qPrintable(otros.join(", ")));
        QVERIFY(HayRegistros("SELECT id FROM tareas WHERE Estado = 'T' AND Fecha_Fin < GETDATE()",
                             appState().Conexiones.Principal));
    }

    void herramientaRecuperacion_data()
    {
        QTest::addColumn<QChar>("letra");
        for (const auto &p : bv::sqltools::ProgramasRecuperables())
            QTest::newRow(qPrintable(p.nombreMensaje)) << p.letra;
    }
    void herramientaRecuperacion()
    {
        // Each program's settings name the folder that holds its database files.
        QFETCH(QChar, letra);
        bv::ScriptedDialogs dlg;
        QVERIFY(AdjuntarBasesDatos(appState().NomServidor));
        const auto p = bv::sqltools::ProgramaDeLetra(letra);
        const QString carpeta = LeerIni("Confi", p.clave, p.ficheroIni);
        QCOMPARE(QDir(bv::paths::local(carpeta)).absolutePath(), QDir(m_db->datos).absolutePath());
        const QString base = bv::sqltools::BaseDatosPrograma(letra, bv::Clock::today().year());
        QVERIFY2(QFileInfo(bv::paths::findNoCase(bv::paths::local(carpeta), base)).isFile(), qPrintable(base));
    }
};

QTEST_MAIN(TstMuestra)
#include "tst_muestra.moc"
