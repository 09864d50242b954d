// The copy wizard's archive made in a folder of a network share (compartido.h): an SMB share that
// refuses to rename or remove an open file and says it has no free space, and a share on which
// every file shows one other owner. The archive is made, also over the one made before, and a
// copy that cannot be made says why; nothing is left under a temporary name. The wizards' work
// folder under an installation folder on the share is emptied each time it is taken.

#include "appstate.h"
#include "archiver.h"
#include "carpetacopias.h"
#include "clock.h"
#include "copiasasistente.h"
#include "copiasprogramas.h"
#include "dialogs.h"
#include "ficini.h"
#include "controles.h"
#include "frmasisrec.h"
#include "paths.h"

#include "compartido.h"
#include "copiastestdb.h"
#include "ficheros.h"

#include <QProcess>
#include <QTreeWidget>
#include <QtTest>

using bv::test::Compartido;

class TstCopiaCompartida : public QObject
{
    Q_OBJECT

    std::unique_ptr<CopiasTestDb> m_db;
    std::unique_ptr<bv::ScriptedDialogs> m_dialogs;

    static bv::copias::PeticionCopia peticion(const QString &destino)
    {
        bv::copias::PeticionCopia p;
        p.letra = QStringLiteral("C");
        p.ambito = QStringLiteral("T");
        p.empresas = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        p.destino = destino;
        return p;
    }
    static QString fechas()
    {
        const QString f = bv::copias::ficheroFechasCopias();
        return LeerIni("Copias", "FechaCopias", f) + "|" + LeerIni("Copias", "FechaContabilidad", f);
    }
    static QStringList todo(const QString &carpeta)
    {
        return QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // The archive's entries, read through to their ends (sizes and CRCs checked).
    static QStringList leido(const QString &zip)
    {
        QList<bv::archiver::Entry> e;
        if (!bv::archiver::verify(zip) || !bv::archiver::list(zip, e))
            return {QStringLiteral("(no se puede leer)")};
        QStringList out;
        for (const auto &x : e)
            out << x.name;
        return out;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<CopiasTestDb>(QStringLiteral("destino"), QStringList{"BvCon", "BvOsi"});
        m_dialogs = std::make_unique<bv::ScriptedDialogs>();
        bv::Clock::setFixed(QDateTime(QDate(2012, 3, 14), QTime(10, 0)));
        bv::copias::PrepararCarpetaTrabajo();
    }
    void cleanup()
    {
        bv::Clock::reset();
        m_dialogs.reset();
        m_db.reset();
    }

    // Made twice in a folder of the share, the second over the first: both good, the dates
    // stamped, the archive alone in the folder.
    void theArchiveTwice_data() { Compartido::filas(); }
    void theArchiveTwice()
    {
        QFETCH(int, compartido);
        Compartido c{Compartido::Tipo(compartido)};
        if (!c.listo())
            QSKIP(c.porQue().constData());
        const QString destino = c.ruta() + QStringLiteral("/Copias/");
        QVERIFY(QDir().mkpath(destino));
        QStringList primera;
        for (int vez = 1; vez <= 2; ++vez) {
            const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(peticion(destino), {});
            QVERIFY2(r.correcta, qPrintable(QStringLiteral("vez %1: %2").arg(vez).arg(r.mensaje)));
            const QStringList entradas = leido(destino + QStringLiteral("CopCT.zip"));
            QVERIFY2(entradas.contains(QStringLiteral("EmpC-1.bak")), qPrintable(entradas.join(QLatin1Char(' '))));
            if (vez == 1)
                primera = entradas;
            QCOMPARE(entradas, primera);
            QCOMPARE(todo(destino).join(QStringLiteral(" | ")), QStringLiteral("CopCT.zip"));
            QCOMPARE(fechas(), QStringLiteral("14/03/2012|14/03/2012"));
        }
    }

    // The installation on the share, and this workstation not the server's computer: the work
    // folder of the copies and restores is <installation>/PUESTO1/zoRazU, on the share. A copy
    // made over what a run cut short left there, and a copy chosen twice in the restore wizard
    // (unpacked again over the first time's files): each time the folder is emptied first.
    void theWorkFolderOnTheShare_data() { Compartido::filas(); }
    void theWorkFolderOnTheShare()
    {
        QFETCH(int, compartido);
        Compartido c{Compartido::Tipo(compartido)};
        if (!c.listo())
            QSKIP(c.porQue().constData());
        const QString instalacion = c.ruta() + QStringLiteral("/gestor");
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), m_db->install, instalacion}), 0);
        bv::paths::setInstallFolder(instalacion);
        appState().RutaInstalacion = instalacion;
        appState().NomEquipo = QStringLiteral("PUESTO1");
        const QString trabajo = instalacion + QStringLiteral("/PUESTO1/zoRazU");
        QCOMPARE(bv::copias::PrepararCarpetaTrabajo(), trabajo);

        // what a copy cut short left there
        QVERIFY(bv::test::writeFile(trabajo + QStringLiteral("/EmpC-1.bak"), "a medias"));
        QVERIFY(bv::test::writeFile(trabajo + QStringLiteral("/CopCT.lst"), "a medias"));
        const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(peticion(m_db->destino), {});
        QVERIFY2(r.correcta, qPrintable(r.mensaje));
        QCOMPARE(appState().CarpetaTrabajo, trabajo);
        QCOMPARE(todo(trabajo), QStringList());
        QVERIFY(leido(m_db->destino + QStringLiteral("CopCT.zip")).contains(QStringLiteral("EmpC-1.bak")));

        FrmAsisRec f;
        f.show();
        f.Txtdes->setText(m_db->destino);
        f.CmdSig->click();
        QCOMPARE(f.pagina(), 2);
        for (int vez = 1; vez <= 2; ++vez) {
            if (vez == 2)
                f.CmdAnt->click();
            QCOMPARE(f.LstVdes->topLevelItemCount(), 1);
            f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(0));
            m_dialogs->clear();
            f.CmdSig->click();
            QVERIFY2(f.pagina() == 3, qPrintable(QStringLiteral("vez %1: ").arg(vez) + m_dialogs->texts().join(QLatin1Char('\n'))));
            QStringList ficheros;
            for (int i = 0; i < f.LstVrec->topLevelItemCount(); ++i)
                ficheros << f.LstVrec->topLevelItem(i)->text(5);
            QVERIFY2(ficheros.contains(QStringLiteral("EmpC-1")), qPrintable(ficheros.join(QLatin1Char(' '))));
            QVERIFY(todo(trabajo).contains(QStringLiteral("EmpC-1.bak")));
        }
        // closed: its files go with it
        f.Cmdsal->click();
        QCOMPARE(todo(trabajo), QStringList());
    }

    // A folder at the archive's name, or the server gone as the archive is about to be written:
    // the copy is not made and says why (what stands in the way, as on a local disk, or the
    // system's reason), never that the disk is full because the share reports no free space.
    void aCopyThatCannotBeMadeSaysWhy_data()
    {
        QTest::addColumn<int>("compartido");
        QTest::addColumn<QString>("que");
        QTest::newRow("SMB share, a folder at the archive's name") << int(Compartido::Smb) << "carpeta";
        QTest::newRow("share showing nobody, a folder at the archive's name") << int(Compartido::Nobody) << "carpeta";
        QTest::newRow("SMB share, the server stopped before the archive") << int(Compartido::Smb) << "servidor";
    }
    void aCopyThatCannotBeMadeSaysWhy()
    {
        QFETCH(int, compartido);
        QFETCH(QString, que);
        Compartido c{Compartido::Tipo(compartido)};
        if (!c.listo())
            QSKIP(c.porQue().constData());
        const QString destino = c.ruta() + QStringLiteral("/Copias/");
        QVERIFY(QDir().mkpath(destino));
        const QString copia = QDir::toNativeSeparators(destino + QStringLiteral("CopCT.zip"));
        bv::copias::ProgresoCopia progreso;
        QString comoEnLocal;
        if (que == QLatin1String("carpeta")) {
            // what a local disk says with a folder at that name, the folder named the same way
            QVERIFY(bv::test::writeFile(m_db->destino + QStringLiteral("CopCT.zip/suyo.txt"), "de otro"));
            comoEnLocal = bv::copias::EjecutarCopia(peticion(m_db->destino), {}).mensaje;
            comoEnLocal.replace(QDir::toNativeSeparators(m_db->destino), QDir::toNativeSeparators(destino));
            QVERIFY(bv::test::writeFile(destino + QStringLiteral("CopCT.zip/suyo.txt"), "de otro"));
        } else {
            progreso.comprimiendo = [&c](bool empieza) {
                if (empieza)
                    c.pararServidor();
            };
        }
        const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(peticion(destino), progreso);
        QCOMPARE(r.estado, bv::copias::ResultadoCopia::Fallida);
        // the archive named, then why
        const QString nombrada = QStringLiteral("'%1'").arg(copia);
        QVERIFY2(r.mensaje.startsWith(QStringLiteral("El fichero de Copia NO se generó\r\n")) && r.mensaje.contains(nombrada)
                     && r.mensaje.mid(r.mensaje.indexOf(nombrada) + nombrada.size()).size() > 3,
                 qPrintable(r.mensaje));
        QVERIFY2(!r.mensaje.contains(QLatin1String("No hay espacio")) && !r.mensaje.contains(QLatin1String("lleno")),
                 qPrintable(r.mensaje));
        QCOMPARE(fechas(), QStringLiteral("|"));
        if (que == QLatin1String("carpeta")) {
            QCOMPARE(r.mensaje, comoEnLocal);
            QCOMPARE(todo(destino).join(QStringLiteral(" | ")), QStringLiteral("CopCT.zip"));
            QCOMPARE(bv::test::readFile(destino + QStringLiteral("CopCT.zip/suyo.txt")), QByteArray("de otro"));
        } else {
            // behind the share: nothing under a temporary name
            QCOMPARE(todo(c.local() + QStringLiteral("/Copias")).join(QStringLiteral(" | ")), QString());
        }
    }
};

QTEST_MAIN(TstCopiaCompartida)
#include "tst_copiacompartida.moc"
