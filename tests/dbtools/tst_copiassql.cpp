// The backup run on an embedded instance: every user database into the (weekday) folder, the
// summary log byte for byte, the reminder dates, and the faults: a folder that cannot be
// written, a backup that fails, two runs at once, a copy interrupted before it replaces the
// previous one, a run across midnight.
#include <QtTest>

#include "herramientatest.h"

#include "controles.h"
#include "cp1252.h"
#include "frmcopiassql.h"
#include "frmresumen.h"
#include "marcoherramienta.h"
#include "resumencopias.h"
#include "workfolderlock.h"
#include "capacidades.h"
#include "montajes.h"
#include "ficheros.h"
#include "discolleno.h"
#include "safefiles.h"
#include "sumacontrol.h"

#include "motorsqlite.h"
#include "process.h"

#include <QLabel>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QThread>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace bv::sqltools;

class TstCopiasSql : public QObject
{
    Q_OBJECT

    static QString fechasIni()
    {
        return bv::paths::installFolder() + QStringLiteral("/datos/Copias.ini");
    }
    static QString fecha(const QString &clave)
    {
        return LeerIni(QStringLiteral("Copias"), clave, fechasIni());
    }
    // State as the start-up leaves it.
    static void cargar(HerramientaTest &t)
    {
        QVERIFY(CargarConfiguracionCopias());
        QVERIFY(!SqlToolState().CarpetaTrabajo.isEmpty());
    }
    // Database `base` added, the settings without weekday folders, and the start-up done.
    static void conBase(HerramientaTest &t, const QString &base = QStringLiteral("Brivane"))
    {
        t.base(base);
        t.ajustes(QStringLiteral("N"), QStringLiteral("N"));
        cargar(t);
    }
    // A run that is refused: the one message it showed (or what went otherwise).
    static QString rechazada(HerramientaTest &t)
    {
        t.dialogos.clear();
        FrmCopiasSQL f;
        if (f.RealizarCopias())
            return QStringLiteral("(la copia se ha hecho)");
        const QStringList textos = t.dialogos.texts();
        return textos.size() == 1 ? textos.constFirst()
                                  : QStringLiteral("(%1 mensajes) ").arg(textos.size()) + textos.join(QLatin1Char('|'));
    }

private slots:
    void cleanup()
    {
        FrmCopiasSQL::setCopiador({});
        FrmCopiasSQL::setAntesDeReemplazar({});
    }

    void names_data()
    {
        QTest::addColumn<QDate>("fecha");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("dia");
        QTest::newRow("21 June 2011") << QDate(2011, 6, 21) << "Copias21611.txt" << "MARTES";
        QTest::newRow("5 June 2011") << QDate(2011, 6, 5) << "Copias5611.txt" << "DOMINGO";
        QTest::newRow("Saturday") << QDate(2011, 6, 25) << "Copias25611.txt" << "SABADO";
        QTest::newRow("Wednesday, 2009") << QDate(2009, 12, 30) << "Copias301209.txt" << "MIERCOLES";
        QTest::newRow("Monday") << QDate(2011, 6, 20) << "Copias20611.txt" << "LUNES";
        QTest::newRow("Thursday, Friday") << QDate(2011, 6, 23) << "Copias23611.txt" << "JUEVES";
        QTest::newRow("Friday") << QDate(2011, 6, 24) << "Copias24611.txt" << "VIERNES";
    }
    void names()
    {
        QFETCH(QDate, fecha);
        QFETCH(QString, log);
        QFETCH(QString, dia);
        QLocale::setDefault(QLocale(QLocale::English));  // the folder names do not follow the language
        QCOMPARE(NombreResumen(fecha), log);
        QCOMPARE(NombreDiaSemana(fecha), dia);
        QLocale::setDefault(QLocale::system());
    }

    // The whole run, unattended, from the start of the program: countdown, backups into the
    // weekday folder, the log, the reminder dates, the end of the program.
    void unattendedRunBacksUpEveryDatabase()
    {
        HerramientaTest t;
        t.base(QStringLiteral("Brivane"));
        t.base(QStringLiteral("Comun"), 5);
        t.base(QStringLiteral("BvCon0001"), 2);
        t.ajustes();
        bv::process::setOpener(QStringLiteral("/bin/true"));  // the summary is handed over, not shown
        QVERIFY(IniciarHerramienta(Herramienta::Copias, true));
        Frmini1 *marco = Frmini1::actual();
        QVERIFY(marco);
        QPointer<Frmini1> vivo(marco);
        auto *f = qobject_cast<FrmCopiasSQL *>(marco->trabajo());
        QVERIFY(f);
        QVERIFY(f->Timer->isActive());
        QVERIFY(f->PicAviso->isVisibleTo(f));
        QCOMPARE(f->lblTCopias->text(), QStringLiteral("La copia se iniciará automáticamente en: 10 Seg."));
        for (int i = 9; i >= 1; --i) {
            f->Timer_Tick();
            QCOMPARE(f->lblTCopias->text(), QStringLiteral("La copia se iniciará automáticamente en: %1 Seg.").arg(i));
        }
        f->Timer_Tick();  // 0: the run, then the end

        const QString dia = t.copias.filePath(QStringLiteral("MARTES"));
        for (const QString &b : {QStringLiteral("Brivane"), QStringLiteral("Comun"), QStringLiteral("BvCon0001")}) {
            QVERIFY2(QFileInfo(dia + "/" + b + ".bak").isFile(), qPrintable(b));
        }
        const QString log = QString::fromLatin1(t.bytes(dia + QStringLiteral("/Copias21611.txt")));
        QVERIFY(log.contains(QLatin1String("3 Ficheros creados correctamente.")));
        QVERIFY(!log.contains(QLatin1String("no copiados")));
        for (const char *k : {"FechaNomina", "FechaOsi", "FechaContabilidad", "FechaFactura", "FechaRenta"})
            QCOMPARE(fecha(QString::fromLatin1(k)), QStringLiteral("21/06/2011"));
        QVERIFY(fecha(QStringLiteral("FechaCopias")).isEmpty());
        QVERIFY(t.dialogos.texts().isEmpty());
        QTRY_VERIFY(vivo.isNull());  // the program ends
        liberarInstancia();
        bv::process::setOpener(QStringLiteral("xdg-open"));

        // The copy holds the database's rows.
        bv::db::engine().closeAll();
        EjecutarSql(QStringLiteral("DELETE FROM datos"), DbFixture::db(QStringLiteral("Comun")));
        bv::ConnectionString cs;
        cs.server = appState().NomServidor;
        cs.integrated = true;
        bv::db::engine().restore(cs, QStringLiteral("Comun"), dia + QStringLiteral("/Comun.bak"));
        QCOMPARE(DbFixture::rows(QStringLiteral("SELECT COUNT(*) FROM datos"), DbFixture::db(QStringLiteral("Comun"))),
                 QStringList{QStringLiteral("5")});
    }

    // Nobody is there to answer: the run's error goes into the log and the program ends.
    void unattendedRunErrorIsWrittenNotAsked()
    {
        HerramientaTest t;
        t.base(QStringLiteral("Brivane"));
        t.ajustes(QStringLiteral("S"), QStringLiteral("S"));
        QFile(t.copias.filePath(QStringLiteral("MARTES"))).open(QIODevice::WriteOnly);  // the day's folder cannot be made
        bv::process::setOpener(QStringLiteral("/bin/true"));
        QVERIFY(IniciarHerramienta(Herramienta::Copias, true));
        QPointer<Frmini1> marco = Frmini1::actual();
        auto *f = qobject_cast<FrmCopiasSQL *>(marco->trabajo());
        for (int i = 0; i < 10; ++i)
            f->Timer_Tick();
        QTRY_VERIFY(marco.isNull());
        liberarInstancia();
        bv::process::setOpener(QStringLiteral("xdg-open"));
        QVERIFY(t.dialogos.texts().isEmpty());
        const QString log = QString::fromLatin1(t.bytes(t.copias.filePath(QStringLiteral("Copias21611.txt"))));
        QVERIFY2(log.contains(QString::fromLatin1(" ****** COPIA NO TERMINADA: No se puede escribir en el disco 1.- Compruebe "
                                                  "que la unidad no est\xe1 protegida contra escritura. 2.- Verifique que la "
                                                  "unidad de red est\xe9 conectada. No se puede crear la carpeta del d\xed" "a "
                                                  "%1/MARTES. *****\r\n")
                                  .arg(t.copias.path())),
                 qPrintable(log));
        QCOMPARE(log.count(QStringLiteral("COPIA NO TERMINADA")), 1);  // said once
        QVERIFY(!QFileInfo::exists(t.copias.filePath(QStringLiteral("Brivane.bak"))));
    }

    void summaryLogByteForByte_data()
    {
        QTest::addColumn<QStringList>("bases");
        QTest::addColumn<QString>("golden");
        QTest::newRow("two copies, one without file")
            << QStringList{"Brivane", "BvCon0001ConMuchoNombre", "Comun"} << "resumen_dos_creadas_una_sin_fichero.txt";
        QTest::newRow("a backup ended by an error") << QStringList{"Brivane", "BvCon0001ConMuchoNombre"}
                                                  << "resumen_con_error.txt";
        QTest::newRow("no databases") << QStringList{} << "resumen_sin_ficheros.txt";
    }
    void summaryLogByteForByte()
    {
        QFETCH(QStringList, bases);
        QFETCH(QString, golden);
        HerramientaTest t;
        for (const QString &b : bases)
            t.base(b);
        t.ajustes(QStringLiteral("N"), QStringLiteral("N"));
        cargar(t);
        const bool conError = golden.contains(QLatin1String("error"));
        FrmCopiasSQL::setCopiador([&](const QString &, const QString &base, const QString &fichero,
                                      const std::function<void(int)> &) -> QString {
            if (base == QLatin1String("Comun"))
                return QStringLiteral("No se encuentra la Base de Datos: Comun");  // no file
            if (base.startsWith(QLatin1String("BvCon"))) {
                if (conError)
                    throw BvError(9999, QStringLiteral("Copias"), QStringLiteral("Sin conexión"));
                bv::Clock::setFixed(QDateTime(QDate(2011, 6, 21), QTime(9, 7, 4)));
            }
            QFile f(fichero);
            f.open(QIODevice::WriteOnly);
            f.write("copia");
            return {};
        });
        FrmCopiasSQL f;
        QCOMPARE(f.RealizarCopias(), true);
        const QByteArray esperado = t.bytes(t.fixture(golden));
        QVERIFY(!esperado.isEmpty());
        QCOMPARE(t.bytes(t.copias.filePath(QStringLiteral("Copias21611.txt"))), esperado);
        // Dates only when every database has its copy: never in these three runs.
        QVERIFY(fecha(QStringLiteral("FechaNomina")).isEmpty());
    }

    void destinationThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("copDir");
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<QString>("message");  // the message's words, then (%1: the backup folder) what failed
        const QString disco = QStringLiteral("No se puede escribir en el disco \r\n"
                                             " 1.- Compruebe que la unidad no está protegida contra escritura.\r\n"
                                             " 2.- Verifique que la unidad de red esté conectada.\r\n");
        QTest::newRow("missing folder") << "N" << false
                                        << "La carpeta donde haremos la copia, no existe. Imposible continuar.\r\n%1/no/existe";
        QTest::newRow("write refused") << "N" << true << disco + "No se puede escribir en la carpeta de copias %1 [";
        QTest::newRow("weekday folder cannot be made") << "S" << true
                                                       << disco + "No se puede crear la carpeta del día %1/MARTES.";
    }
    void destinationThatCannotBeWritten()
    {
        QFETCH(QString, copDir);
        QFETCH(bool, folderExists);
        QFETCH(QString, message);
        HerramientaTest t;
        t.base(QStringLiteral("Brivane"));
        t.ajustes(QStringLiteral("N"), copDir);
        cargar(t);
        if (!folderExists) {
            SqlToolState().RutaCopias = t.copias.filePath(QStringLiteral("no/existe"));
        } else if (copDir == QLatin1String("S")) {
            QFile(t.copias.filePath(QStringLiteral("MARTES"))).open(QIODevice::WriteOnly);  // a file in the way
        }
        bv::test::Montaje soloLectura;
        if (folderExists && copDir == QLatin1String("N") && !soloLectura.readOnly(t.copias.path()))
            QSKIP(soloLectura.reason().constData());
        const QString texto = rechazada(t);
        QVERIFY2(texto.startsWith(message.arg(t.copias.path())), qPrintable(texto));
        QVERIFY(!QFileInfo::exists(t.copias.filePath(QStringLiteral("Brivane.bak"))));
        QVERIFY(fecha(QStringLiteral("FechaNomina")).isEmpty());
    }

    void aDatabaseWhoseBackupFailsLeavesNoStamps()
    {
        HerramientaTest t;
        t.base(QStringLiteral("Brivane"));
        conBase(t, QStringLiteral("Roto"));
        // The database's file is damaged: the engine refuses to back it up.
        bv::db::engine().closeAll();
        QFile roto(bv::db::SqliteEngine::databaseFile(appState().NomServidor, QStringLiteral("Roto")));
        QVERIFY(roto.open(QIODevice::WriteOnly | QIODevice::Truncate));
        roto.write(QByteArray(4096, 'x'));
        roto.close();
        t.dialogos.clear();
        FrmCopiasSQL f;
        QVERIFY(f.RealizarCopias());
        const QString log = QString::fromLatin1(t.bytes(t.copias.filePath(QStringLiteral("Copias21611.txt"))));
        // Listed with the engine's reason, and counted.
        QVERIFY2(log.contains(QLatin1String(" + + + NO SE HA CREADO LA COPIA DEL FICHERO:  Roto            Motivo: no se "
                                            "ha podido copiar la base de datos Roto [")),
                 qPrintable(log));
        QVERIFY(log.contains(QLatin1String("         1 Ficheros creados correctamente.\r\n")));
        QVERIFY(log.contains(QLatin1String("         1 Ficheros no copiados.\r\n")));
        QVERIFY(QFileInfo(t.copias.filePath(QStringLiteral("Brivane.bak"))).isFile());
        QVERIFY(!QFileInfo::exists(t.copias.filePath(QStringLiteral("Roto.bak"))));
        QVERIFY(fecha(QStringLiteral("FechaNomina")).isEmpty());
    }

    // The server reports a failed backup after writing part of its file: the half file is no
    // copy, and the copy already in the backup folder stays.
    void aBackupThatFailsPartWayKeepsThePreviousCopy()
    {
        HerramientaTest t;
        conBase(t);
        const QString anterior = t.copias.filePath(QStringLiteral("Brivane.bak"));
        QFile buena(anterior);
        QVERIFY(buena.open(QIODevice::WriteOnly));
        buena.write("la copia buena de la semana pasada");
        buena.close();
        FrmCopiasSQL::setCopiador([](const QString &, const QString &, const QString &fichero,
                                     const std::function<void(int)> &) {
            QFile media(fichero);
            media.open(QIODevice::WriteOnly);
            media.write("media copia");
            return QStringLiteral("Espacio insuficiente en el disco.");
        });
        FrmCopiasSQL f;
        QVERIFY(f.RealizarCopias());
        QVERIFY(!f.copiaCompleta());
        QCOMPARE(t.bytes(anterior), QByteArray("la copia buena de la semana pasada"));
        const QString log = QString::fromLatin1(t.bytes(t.copias.filePath(QStringLiteral("Copias21611.txt"))));
        QVERIFY2(log.contains(QLatin1String(" + + + NO SE HA CREADO LA COPIA DEL FICHERO:  Brivane         Motivo: no se "
                                            "ha podido copiar la base de datos Brivane [Espacio insuficiente en el disco.]")),
                 qPrintable(log));
        QVERIFY2(!log.contains(QLatin1String("COPIA CREADA")), qPrintable(log));
    }

    // The backup in the work folder no longer matches its checksum when it is copied into the
    // backup folder (damaged on its way): that database has no copy tonight, the previous one
    // and its checksum stay, and the other databases are copied.
    void aBackupChangedOnItsWayIsNotPlaced()
    {
        HerramientaTest t;
        t.base(QStringLiteral("Comun"));
        conBase(t);
        {
            FrmCopiasSQL f;
            QVERIFY(f.RealizarCopias());
        }
        const QString anterior = t.copias.filePath(QStringLiteral("Brivane.bak"));
        const QByteArray buena = t.bytes(anterior), suma = t.bytes(anterior + QStringLiteral(".crc"));
        FrmCopiasSQL::setCopiador([](const QString &servidor, const QString &base, const QString &fichero,
                                     const std::function<void(int)> &) {
            bv::ConnectionString cs;
            cs.server = servidor;
            cs.integrated = true;
            bv::db::engine().backup(cs, base, fichero);
            if (base == QLatin1String("Brivane")) {
                QFile f(fichero);
                if (f.open(QIODevice::ReadWrite) && f.seek(f.size() / 2))
                    f.write("XXXX");
            }
            return QString();
        });
        EjecutarSql(QStringLiteral("INSERT INTO datos (id, texto) VALUES (99, 'nueva')"), DbFixture::db(QStringLiteral("Brivane")));
        FrmCopiasSQL f;
        QVERIFY(f.RealizarCopias());
        QVERIFY(!f.copiaCompleta());
        QCOMPARE(t.bytes(anterior), buena);
        QCOMPARE(t.bytes(anterior + QStringLiteral(".crc")), suma);
        const QString log = QString::fromLatin1(t.bytes(t.copias.filePath(QStringLiteral("Copias21611.txt"))));
        QVERIFY2(log.contains(QLatin1String(" + + + NO SE HA CREADO LA COPIA DEL FICHERO:  Brivane         Motivo: no se "
                                            "ha podido copiar la base de datos Brivane [La copia ")),
                 qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("Brivane.bak' no es la que se grab")), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("= = = COPIA CREADA DEL FICHERO:  Comun ")), qPrintable(log));
        QVERIFY(log.contains(QLatin1String("         1 Ficheros no copiados.\r\n")));
    }

    void secondRunOnTheSameWorkFolderRefuses()
    {
        HerramientaTest t;
        conBase(t);
        const QString trabajo = SqlToolState().CarpetaTrabajo;
        QFile otro(trabajo + QStringLiteral("/Otra.bak"));  // the other run's file
        QVERIFY(otro.open(QIODevice::WriteOnly));
        otro.close();
        const QString ocupada = QStringLiteral("La carpeta de trabajo %1 está en uso por otra copia o "
                                               "recuperación en curso en este equipo. No se puede vaciar "
                                               "ahora; inténtelo cuando termine.")
                                    .arg(QDir::toNativeSeparators(trabajo));
        {
            bv::WorkFolderLock otraCopia(trabajo);  // the other run holds the folder
            QVERIFY(otraCopia.taken());
            QCOMPARE(rechazada(t), ocupada);
            QVERIFY(QFileInfo(otro.fileName()).isFile());
            // Neither tool's start empties it meanwhile.
            t.dialogos.clear();
            QVERIFY(CarpetaTrabajoSql(appState().NomServidor).isEmpty());
            QCOMPARE(t.dialogos.texts(), QStringList{ocupada});
            QVERIFY(QFileInfo(otro.fileName()).isFile());
        }
        FrmCopiasSQL f;
        QVERIFY(f.RealizarCopias());
        QVERIFY(!QFileInfo::exists(otro.fileName()));
    }

    // A run that fails after a good one of the same day leaves its own log, not the good one's
    // with an error added at the end.
    void failedRunWritesItsOwnLog()
    {
        HerramientaTest t;
        conBase(t);
        const QString log = t.copias.filePath(QStringLiteral("Copias21611.txt"));
        {
            FrmCopiasSQL f;
            QVERIFY(f.RealizarCopias());
            QVERIFY(f.copiaCompleta());
        }
        QVERIFY(QString::fromLatin1(t.bytes(log)).contains(QLatin1String("1 Ficheros creados correctamente.")));
        const bv::WorkFolderLock otraCopia(SqlToolState().CarpetaTrabajo);
        t.dialogos.clear();
        FrmCopiasSQL f;
        QVERIFY(!f.RealizarCopias());
        QVERIFY(!f.copiaCompleta());
        QCOMPARE(f.carpetaResumen(), t.copias.path());
        const QString texto = QString::fromLatin1(t.bytes(log));
        QVERIFY2(!texto.contains(QLatin1String("Ficheros creados correctamente")), qPrintable(texto));
        QVERIFY2(texto.contains(QLatin1String(" ****** COPIA NO TERMINADA: La carpeta de trabajo ")), qPrintable(texto));
        QCOMPARE(texto.count(QLatin1String("Resumen Copias Seguridad")), 1);
    }

    // The backup folder's disk is full: said so, naming the folder and the copy.
    void fullBackupDiskIsSaid()
    {
        HerramientaTest t;
        t.base(QStringLiteral("Brivane"), 3000);
        const QString lleno = t.copias.filePath(QStringLiteral("lleno"));
        QVERIFY(QDir().mkpath(lleno));
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                         QStringLiteral("size=16k"), QStringLiteral("tmpfs"), lleno})
            != 0)
            QSKIP("a small disk cannot be mounted here");
        auto desmontar = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {lleno}); });
        t.ajustes(QStringLiteral("N"), QStringLiteral("N"), lleno);
        cargar(t);
        t.dialogos.clear();
        FrmCopiasSQL f;
        QVERIFY(!f.RealizarCopias());
        QCOMPARE(t.dialogos.texts(),
                 QStringList{QStringLiteral("El disco de la carpeta %1 está lleno: no cabe la copia Brivane.bak.").arg(lleno)});
        QVERIFY(!QFileInfo::exists(lleno + QStringLiteral("/Brivane.bak")));
    }

    // A work folder whose lock cannot be made (its computer's folder is gone) is not "in use".
    void workFolderThatCannotBeLockedSaysWhy()
    {
        HerramientaTest t;
        conBase(t);
        const QString trabajo = SqlToolState().CarpetaTrabajo;
        const QString equipo = QFileInfo(trabajo).absolutePath();
        QVERIFY(QDir(equipo).removeRecursively());
        const QString texto = rechazada(t);
        QVERIFY2(!texto.contains(QStringLiteral("en uso")), qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("la carpeta %1 no existe").arg(QDir::toNativeSeparators(equipo))),
                 qPrintable(texto));
    }

    // Something else in the place of the work folder's computer folder: the run says what stands
    // there, not that the folder is missing, and nothing is written where a link points.
    void computerFolderInTheWayIsSaid_data() { HerramientaTest::loQuePuedeOcuparLaCarpetaDelEquipo(); }
    void computerFolderInTheWayIsSaid()
    {
        QFETCH(QString, what);
        QFETCH(QString, why);
        if (what.startsWith(QLatin1String("foreign")) && ::geteuid() != 0)
            QSKIP("hace falta ser root para dar un archivo a otro usuario");
        HerramientaTest t;
        conBase(t);
        const QString equipo = QFileInfo(SqlToolState().CarpetaTrabajo).absolutePath();
        QTemporaryDir otra;
        HerramientaTest::ocuparCarpetaDelEquipo(equipo, what, otra.path());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(rechazada(t), QStringLiteral("No se puede usar la carpeta de este ordenador '%1' porque %2.")
                                   .arg(QDir::toNativeSeparators(equipo), why));
        QCOMPARE(QDir(otra.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(!QFileInfo::exists(t.copias.filePath(QStringLiteral("Brivane.bak"))));
        QVERIFY(QFile::remove(equipo));
    }

    void interruptedCopyKeepsThePreviousGoodOne()
    {
        HerramientaTest t;
        conBase(t);
        const QString anterior = t.copias.filePath(QStringLiteral("Brivane.bak"));
        {
            FrmCopiasSQL f;
            QVERIFY(f.RealizarCopias());
        }
        const QByteArray buena = t.bytes(anterior);
        const QByteArray suma = t.bytes(anterior + QStringLiteral(".crc"));
        QVERIFY(buena.size() > 0);
        QVERIFY(suma.size() > 0);
        EjecutarSql(QStringLiteral("INSERT INTO datos (id, texto) VALUES (99, 'nueva')"), DbFixture::db(QStringLiteral("Brivane")));
        FrmCopiasSQL::setAntesDeReemplazar([](const QString &) { return false; });  // dies here
        t.dialogos.clear();
        FrmCopiasSQL f;
        QCOMPARE(f.RealizarCopias(), false);
        QCOMPARE(t.dialogos.texts(),
                 QStringList{QStringLiteral("No se han terminado las copias: la copia %1 se ha interrumpido antes de "
                                            "terminar. La copia anterior se conserva.")
                                 .arg(anterior)});
        QCOMPARE(t.bytes(anterior), buena);
        QCOMPARE(t.bytes(anterior + QStringLiteral(".crc")), suma);
        QCOMPARE(QDir(t.copias.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("Brivane.bak"), QStringLiteral("Brivane.bak.crc"),
                              QStringLiteral("Copias21611.txt")}));
    }

    void killedRunKeepsThePreviousGoodCopy()
    {
        HerramientaTest t;
        t.base(QStringLiteral("Brivane"), 50);
        t.ajustes(QStringLiteral("N"), QStringLiteral("N"));
        const QString anterior = t.copias.filePath(QStringLiteral("Brivane.bak"));
        QFile buena(anterior);
        QVERIFY(buena.open(QIODevice::WriteOnly));
        buena.write("la copia buena de ayer");
        buena.close();
        bv::db::engine().closeAll();

        QProcess hijo;
        hijo.setProgram(QCoreApplication::applicationFilePath());
        hijo.setArguments({QStringLiteral("--hijo")});
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        hijo.setProcessEnvironment(entorno);
        hijo.start();
        QVERIFY(hijo.waitForStarted());
        QElapsedTimer reloj;
        reloj.start();
        while (!hijo.readAllStandardOutput().contains("LISTO") && reloj.elapsed() < 30000)
            hijo.waitForReadyRead(200);
        QVERIFY2(hijo.state() == QProcess::Running, hijo.readAllStandardError().constData());
        hijo.kill();  // SIGKILL: no chance to tidy up
        QVERIFY(hijo.waitForFinished());
        QCOMPARE(t.bytes(anterior), QByteArray("la copia buena de ayer"));
        // the killed run's copy and its record under names of their own, beside the good one
        // until the next run
        const QDir copias(t.copias.path());
        const QStringList ocultos = {QStringLiteral(".*.parcial*")};
        QCOMPARE(copias.entryList({QStringLiteral(".Brivane.bak-*.parcial")}, QDir::Files | QDir::Hidden).size(), 1);
        QCOMPARE(copias.entryList({QStringLiteral(".Brivane.bak.crc-*.parcial")}, QDir::Files | QDir::Hidden).size(), 1);
        QCOMPARE(copias.entryList(ocultos, QDir::Files | QDir::Hidden).size(), 2);
        // Nothing else took the final name; the killed copy's own work is not in the way of the next run.
        FrmCopiasSQL::setAntesDeReemplazar({});
        QVERIFY(CargarConfiguracionCopias());
        FrmCopiasSQL f;
        QVERIFY(f.RealizarCopias());
        QVERIFY(t.bytes(anterior).size() > 1000);
        QCOMPARE(copias.entryList(ocultos, QDir::Files | QDir::Hidden), QStringList());
    }

    // The backup folder's disk has room for a copy but not for its record: said as full, as a
    // disk that cannot take the copy is, and nothing is placed.
    void aDiskWithRoomForTheCopyOnlyIsSaidFull()
    {
        HerramientaTest t;
        t.base(QStringLiteral("Brivane"), 300);
        t.ajustes(QStringLiteral("N"), QStringLiteral("N"));
        cargar(t);
        {
            FrmCopiasSQL f;
            QVERIFY(f.RealizarCopias());
        }
        // a disk of exactly the copy's size
        const qint64 tamano = QFileInfo(t.copias.filePath(QStringLiteral("Brivane.bak"))).size();
        QCOMPARE(tamano % 4096, 0);
        const QString lleno = t.copias.filePath(QStringLiteral("lleno"));
        const std::optional<QString> dicho = bv::test::onSmallDisk(lleno, tamano, [&] {
            t.ajustes(QStringLiteral("N"), QStringLiteral("N"), lleno);
            if (!CargarConfiguracionCopias())
                return QStringLiteral("(sin configuración)");
            t.dialogos.clear();
            FrmCopiasSQL f;
            const bool hecha = f.RealizarCopias();
            return (hecha ? QStringLiteral("(hecha) ") : QString()) + t.dialogos.texts().join(QLatin1Char('|'))
                   + (QFileInfo::exists(lleno + QStringLiteral("/Brivane.bak")) ? QStringLiteral(" (colocada)") : QString());
        });
        if (!dicho)
            QSKIP(bv::test::sinDisco());
        QCOMPARE(*dicho, QStringLiteral("El disco de la carpeta %1 está lleno: no cabe la copia Brivane.bak.").arg(lleno));
    }

    // Copies straight into a shared folder (mode 1777) over their previous pairs, while another
    // user tries over and over to make a file at each record's name: the name is never free for
    // them to take, so every record stays this user's own and matches its copy, night after night.
    void anotherUserNeverTakesARecordsName()
    {
        if (::geteuid() != 0)
            QSKIP("hace falta ser root para actuar como otro usuario");
        HerramientaTest t;
        const QStringList bases = {QStringLiteral("Brivane"), QStringLiteral("BvCon1"), QStringLiteral("BvCon2"),
                                   QStringLiteral("Comun")};
        for (const QString &b : bases.mid(1))
            t.base(b);
        conBase(t);
        {
            FrmCopiasSQL f;
            QVERIFY(f.RealizarCopias());
            QVERIFY(f.copiaCompleta());
        }
        const QByteArray carpeta = QFile::encodeName(t.copias.path());
        QCOMPARE(::chmod(carpeta.constData(), 01777), 0);
        QCOMPARE(::chown(carpeta.constData(), 65534, 65534), 0);
        const auto devolver = qScopeGuard([&] { ::chown(carpeta.constData(), 0, 0); });
        std::vector<QByteArray> nombres;
        for (const QString &b : bases)
            nombres.push_back(QFile::encodeName(b + QStringLiteral(".bak.crc")));
        // reached through the folder itself: the folders above it are the test's own
        const int dentro = ::open(carpeta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(dentro >= 0);
        const auto cerrar = qScopeGuard([&] { ::close(dentro); });
        const pid_t otro = ::fork();
        if (otro == 0) {
            // another user, making a file at each name whenever it is free; gone in a minute at most
            ::alarm(60);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(1);
            for (;;) {
                for (const QByteArray &n : nombres) {
                    const int fd = ::openat(dentro, n.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                    if (fd >= 0) {
                        (void)!::write(fd, "de otro", 7);
                        ::close(fd);
                    }
                }
            }
        }
        QVERIFY(otro > 0);
        const auto terminar = qScopeGuard([&] {
            ::kill(otro, SIGKILL);
            ::waitpid(otro, nullptr, 0);
        });
        bv::test::SinCapacidad comoOtro(CAP_FOWNER);  // no power over others' files there
        QVERIFY(comoOtro.hecho());
        for (int noche = 1; noche <= 5; ++noche) {
            FrmCopiasSQL f;
            QVERIFY(f.RealizarCopias());
            QVERIFY2(f.copiaCompleta(), qPrintable(QStringLiteral("noche %1: %2").arg(noche).arg(f.creados())));
        }
        QCOMPARE(::waitpid(otro, nullptr, WNOHANG), 0);  // still trying all along
        for (const QString &b : bases) {
            const QString copia = t.copias.filePath(b + QStringLiteral(".bak"));
            QCOMPARE(bv::safefiles::otherOwner(bv::db::checksumFile(copia)), QString());
            QVERIFY(bv::db::verifyChecksum(copia));
        }
    }

    // A run killed while it replaced a copy left the previous record aside, and the name free
    // (an older run) or the mark of a copy being replaced: the next run puts the record back
    // beside the copy it still matches, even when that run too ends before placing its copy, so
    // that two interrupted nights in a row leave the previous pair whole.
    void aRecordLeftAsideByAKilledRunIsPutBack_data()
    {
        QTest::addColumn<bool>("marca");
        QTest::newRow("the name free") << false;
        QTest::newRow("the mark in its place") << true;
    }
    void aRecordLeftAsideByAKilledRunIsPutBack()
    {
        QFETCH(bool, marca);
        HerramientaTest t;
        conBase(t);
        {
            FrmCopiasSQL f;
            QVERIFY(f.RealizarCopias());
        }
        const QString copia = t.copias.filePath(QStringLiteral("Brivane.bak"));
        const QString registro = bv::db::checksumFile(copia);
        const QByteArray suma = t.bytes(registro);
        {
            // under a temporary name of the run's, nobody holding it any more
            bv::safefiles::TempFile aparte(t.copias.path(), QStringLiteral("Brivane.bak.crc"), bv::db::backupTempKind());
            QVERIFY(aparte.write(suma) && aparte.sync() && aparte.place(aparte.path()));
        }
        if (marca)
            QVERIFY(bv::test::writeFile(registro, "reemplazando Brivane.bak\n"));
        else
            QVERIFY(QFile::remove(registro));
        FrmCopiasSQL::setAntesDeReemplazar([](const QString &) { return false; });  // ends there too
        {
            FrmCopiasSQL f;
            QVERIFY(!f.RealizarCopias());
        }
        QCOMPARE(t.bytes(registro), suma);
        QVERIFY(bv::db::verifyChecksum(copia));
        QCOMPARE(QDir(t.copias.path()).entryList({QStringLiteral("*parcial*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // The backup folder may be written by others: a link or a FIFO at any name a run writes
    // there (its write test, its temporaries, the copy, its record, the log) is never written
    // through nor waited on, and what it points to keeps its bytes and its mode.
    void nothingIsWrittenThroughWhatOthersPutInTheBackupFolder()
    {
        HerramientaTest t;
        conBase(t);
        QTemporaryDir otra;
        const QString ajeno = otra.filePath(QStringLiteral("ajeno.txt"));
        QVERIFY(bv::test::writeFile(ajeno, "de otro"));
        QVERIFY(QFile::setPermissions(ajeno, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                 | QFileDevice::ReadOther));
        const QDir copias(t.copias.path());
        for (const char *n : {"prueba.pru", "Brivane.bak", "Brivane.bak.crc", "Copias21611.txt"})
            QVERIFY(QFile::link(ajeno, copias.filePath(QString::fromLatin1(n))));
        const QString fifo = copias.filePath(QStringLiteral("Brivane.bak.crc.tmp"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

        FrmCopiasSQL f;
        QVERIFY(f.RealizarCopias());
        QCOMPARE(f.creados(), 1);
        QCOMPARE(t.bytes(ajeno), QByteArray("de otro"));
        QCOMPARE(bv::test::modeOf(ajeno), QStringLiteral("644"));
        for (const char *n : {"Brivane.bak", "Brivane.bak.crc", "Copias21611.txt"}) {
            const QFileInfo fi(copias.filePath(QString::fromLatin1(n)));
            QVERIFY2(fi.isFile() && !fi.isSymLink(), n);
        }
        QVERIFY(QFileInfo(copias.filePath(QStringLiteral("prueba.pru"))).isSymLink());  // not ours: left alone
        QVERIFY(QFileInfo(fifo).exists());
    }

    // A run ended by what it meets in the work folder says what happened in its own words:
    // the message of a file held by another program is kept for that.
    void workFolderFailuresSayWhatHappened()
    {
        HerramientaTest t;
        conBase(t);
        // a read-only file in the work folder: it cannot be emptied
        const QString trabajo = SqlToolState().CarpetaTrabajo;
        QVERIFY(bv::test::writeFile(trabajo + QStringLiteral("/viejo.bak"), "x"));
        QVERIFY(QFile::setPermissions(trabajo + QStringLiteral("/viejo.bak"), QFileDevice::ReadOwner));
        QCOMPARE(rechazada(t), QStringLiteral("No se puede vaciar la carpeta de trabajo %1: el fichero %1/viejo.bak es de "
                                               "solo lectura.")
                                   .arg(trabajo));
        QVERIFY(QFile::setPermissions(trabajo + QStringLiteral("/viejo.bak"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));

        // a record in the work folder that is no record: that database has no copy tonight, the
        // run goes on and says why in its log
        FrmCopiasSQL::setCopiador([](const QString &s, const QString &base, const QString &fichero,
                                     const std::function<void(int)> &) -> QString {
            bv::ConnectionString cs;
            cs.server = s;
            cs.integrated = true;
            bv::db::engine().backup(cs, base, fichero);
            bv::test::writeFile(fichero + QStringLiteral(".crc"), "basura");
            return {};
        });
        t.dialogos.clear();
        FrmCopiasSQL f;
        QVERIFY(f.RealizarCopias());
        QCOMPARE(f.creados(), 0);
        QVERIFY(t.dialogos.texts().isEmpty());
        const QString log = QString::fromLatin1(t.bytes(t.copias.filePath(QStringLiteral("Copias21611.txt"))));
        QVERIFY2(log.contains(QStringLiteral("NO SE HA CREADO LA COPIA DEL FICHERO:  Brivane         Motivo: no se ha podido "
                                             "copiar la base de datos Brivane [La suma de control de la copia '%1/Brivane.bak' "
                                             "(el archivo '%1/Brivane.bak.crc') est")
                                  .arg(trabajo)),
                 qPrintable(log));
        QVERIFY(!QFileInfo::exists(t.copias.filePath(QStringLiteral("Brivane.bak"))));
    }

    // What others put in the work folder's place, or mount in it, is never emptied: the run is
    // refused, naming it, and what it points to keeps its files.
    void workFolderInTheWayIsNeverEmptied_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");  // %1 the work folder
        const QString vaciar = QStringLiteral("No se puede vaciar la carpeta de trabajo %1: ");
        QTest::newRow("a link in its place") << "link" << vaciar + "en su lugar hay un enlace, '%1'.";
        QTest::newRow("another user's folder") << "foreign" << vaciar + "la carpeta '%1' es de otro usuario (nobody).";
        QTest::newRow("a folder mounted in it")
            << "mount"
            << "No se pueden realizar las copias, Algún usuario está utilizando el programa.\r\n" + vaciar
                   + "la carpeta %1/sub está en uso.";
        QTest::newRow("a folder mounted at it")
            << "mounted"
            << "No se pueden realizar las copias, Algún usuario está utilizando el programa.\r\n" + vaciar
                   + "la carpeta %1 está en uso.";
    }
    void workFolderInTheWayIsNeverEmptied()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        if (what != QLatin1String("link") && ::geteuid() != 0)
            QSKIP("hace falta ser root para montar o dar una carpeta a otro usuario");
        HerramientaTest t;
        conBase(t);
        const QString trabajo = SqlToolState().CarpetaTrabajo;
        QTemporaryDir otra;
        const QStringList suyos = {QStringLiteral("Brivane.bak"), QStringLiteral("Comun.bak")};
        for (const QString &n : suyos)
            QVERIFY(bv::test::writeFile(otra.filePath(n), "de otro"));
        bv::test::Montaje montaje;
        if (what == QLatin1String("link")) {
            QVERIFY(QDir(trabajo).removeRecursively());
            QVERIFY(QFile::link(otra.path(), trabajo));
        } else if (what == QLatin1String("foreign")) {
            for (const QString &n : suyos)
                QVERIFY(QFile::copy(otra.filePath(n), trabajo + QLatin1Char('/') + n));
            QCOMPARE(::chown(QFile::encodeName(trabajo).constData(), 65534, 65534), 0);
        } else {
            const QString en = what == QLatin1String("mounted") ? trabajo : trabajo + QStringLiteral("/sub");
            QVERIFY2(montaje.bind(otra.path(), en), montaje.reason().constData());
        }
        QCOMPARE(rechazada(t), message.arg(trabajo));
        const QString dentro = what == QLatin1String("foreign") ? trabajo : otra.path();
        for (const QString &n : suyos)
            QCOMPARE(t.bytes(dentro + QLatin1Char('/') + n), QByteArray("de otro"));
        QVERIFY(!QFileInfo::exists(t.copias.filePath(QStringLiteral("Brivane.bak"))));
        if (what == QLatin1String("link"))
            QVERIFY(QFile::remove(trabajo));
        if (what == QLatin1String("foreign"))
            QCOMPARE(::chown(QFile::encodeName(trabajo).constData(), 0, 0), 0);
    }

    // In a shared backup folder the weekday folder may be another's: a link in its place, or
    // another user's folder, is not written into; the run fails naming it.
    void weekdayFolderNotOursIsNotUsed_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("why");
        QTest::newRow("a link in its place") << "link" << "en su lugar hay un enlace";
        QTest::newRow("another user's folder") << "foreign" << "es de otro usuario (nobody)";
    }
    void weekdayFolderNotOursIsNotUsed()
    {
        QFETCH(QString, what);
        QFETCH(QString, why);
        if (what == QLatin1String("foreign") && ::geteuid() != 0)
            QSKIP("hace falta ser root para dar una carpeta a otro usuario");
        HerramientaTest t;
        t.base(QStringLiteral("Brivane"));
        t.ajustes(QStringLiteral("N"), QStringLiteral("S"));
        cargar(t);
        const QString dia = t.copias.filePath(QStringLiteral("MARTES"));
        QTemporaryDir otra;
        if (what == QLatin1String("link")) {
            QVERIFY(QFile::link(otra.path(), dia));
        } else {
            QVERIFY(QDir().mkdir(dia));
            QCOMPARE(::chown(QFile::encodeName(dia).constData(), 65534, 65534), 0);
        }
        QCOMPARE(rechazada(t), QStringLiteral("No se puede usar la carpeta del día %1: %2. No se ha hecho ninguna copia.")
                                   .arg(dia, why));
        QCOMPARE(t.dialogos.messages.last().flags, 64);
        const QDir::Filters todo = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QCOMPARE(QDir(what == QLatin1String("link") ? otra.path() : dia).entryList(todo), QStringList());
        QVERIFY(!QFileInfo::exists(t.copias.filePath(QStringLiteral("Brivane.bak"))));
        QVERIFY(fecha(QStringLiteral("FechaNomina")).isEmpty());
        if (what == QLatin1String("link"))
            QVERIFY(QFile::remove(dia));
        else
            QCOMPARE(::chown(QFile::encodeName(dia).constData(), 0, 0), 0);
    }

    // Another's folder at a copy's record, which this user cannot remove: the new copy is not
    // placed beside it (every restore of it would be refused), the previous pair stays, and the
    // run says so for that database instead of "COPIA CREADA".
    void aRecordThatCannotBeReplacedKeepsThePreviousPair_data()
    {
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<QString>("what");
        QTest::newRow("a folder") << false << "es una carpeta";
        QTest::newRow("another user's folder") << true << "es una carpeta de otro usuario (nobody)";
    }
    void aRecordThatCannotBeReplacedKeepsThePreviousPair()
    {
        QFETCH(bool, foreign);
        QFETCH(QString, what);
        if (foreign && ::geteuid() != 0)
            QSKIP("hace falta ser root para dar una carpeta a otro usuario");
        HerramientaTest t;
        t.base(QStringLiteral("Comun"));
        conBase(t);
        {
            FrmCopiasSQL f;
            QVERIFY(f.RealizarCopias());
            QVERIFY(f.copiaCompleta());
        }
        const QString copia = t.copias.filePath(QStringLiteral("Brivane.bak"));
        const QString registro = copia + QStringLiteral(".crc");
        const QByteArray anterior = t.bytes(copia);
        QVERIFY(QFile::remove(registro));
        QVERIFY(bv::test::writeFile(registro + QStringLiteral("/suyo.txt"), "de otro"));
        if (foreign)
            QCOMPARE(::chown(QFile::encodeName(registro).constData(), 65534, 65534), 0);
        bv::Clock::setFixed(QDateTime(QDate(2011, 6, 22), QTime(9, 0)));
        FrmCopiasSQL f;
        QVERIFY(f.RealizarCopias());
        QCOMPARE(f.creados(), 1);  // Comun
        QVERIFY(!f.copiaCompleta());
        QCOMPARE(t.bytes(copia), anterior);
        QCOMPARE(t.bytes(registro + QStringLiteral("/suyo.txt")), QByteArray("de otro"));
        const QString log = QString::fromLatin1(t.bytes(t.copias.filePath(QStringLiteral("Copias22611.txt"))));
        QVERIFY2(log.contains(QStringLiteral("NO SE HA CREADO LA COPIA DEL FICHERO:  Brivane         Motivo: no se ha podido "
                                             "copiar la base de datos Brivane [La copia '%1' no se ha grabado: la suma de "
                                             "control de la copia anterior no se puede quitar: '%2' %3. Se conserva la copia "
                                             "anterior.]")
                                  .arg(copia, registro, what)),
                 qPrintable(log));
        QVERIFY2(!log.contains(QLatin1String("COPIA CREADA DEL FICHERO:  Brivane")), qPrintable(log));
        QCOMPARE(QDir(t.copias.path()).entryList({QStringLiteral("*parcial*")}, QDir::Files | QDir::Hidden), QStringList());
        if (foreign)
            QCOMPARE(::chown(QFile::encodeName(registro).constData(), 0, 0), 0);
    }

    // Another's file or a folder at one database's copy name, in a backup folder shared with
    // others (mode 1777): that database fails naming it, the run goes on with the others, and
    // a record of this user's beside it stays as it was.
    void aCopyThatCannotBePlacedFailsThatDatabaseOnly_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("why");  // %1 the copy
        QTest::newRow("a folder") << "folder" << "'%1' es una carpeta";
        QTest::newRow("another user's file") << "foreign" << "'%1' es un archivo de otro usuario (nobody)";
    }
    void aCopyThatCannotBePlacedFailsThatDatabaseOnly()
    {
        QFETCH(QString, what);
        QFETCH(QString, why);
        HerramientaTest t;
        t.base(QStringLiteral("Comun"));
        conBase(t);
        const QString copia = t.copias.filePath(QStringLiteral("Brivane.bak"));
        const QString registro = copia + QStringLiteral(".crc");
        QVERIFY(bv::test::writeFile(registro, "crc32 00000000 0 Brivane.bak\n"));
        QCOMPARE(::chmod(QFile::encodeName(t.copias.path()).constData(), 01777), 0);
        std::optional<bv::test::SinCapacidad> comoOtro;
        if (what == QLatin1String("folder")) {
            QVERIFY(bv::test::writeFile(copia + QStringLiteral("/suyo.txt"), "de otro"));
        } else {
            if (::geteuid() != 0)
                QSKIP("hace falta ser root para dar un archivo a otro usuario");
            QVERIFY(bv::test::writeFile(copia, "de otro"));
            QCOMPARE(::chown(QFile::encodeName(copia).constData(), 65534, 65534), 0);
            // a shared folder that is not ours either, and no power over others' files in it
            QCOMPARE(::chown(QFile::encodeName(t.copias.path()).constData(), 65534, 65534), 0);
            comoOtro.emplace(CAP_FOWNER);
            QVERIFY(comoOtro->hecho());
        }
        bv::Clock::setFixed(QDateTime(QDate(2011, 6, 22), QTime(9, 0)));
        t.dialogos.clear();
        FrmCopiasSQL f;
        QVERIFY(f.RealizarCopias());
        comoOtro.reset();
        QCOMPARE(f.creados(), 1);  // Comun, after Brivane
        QVERIFY(!f.copiaCompleta());
        QCOMPARE(t.dialogos.texts(), QStringList());
        QVERIFY(QFileInfo(t.copias.filePath(QStringLiteral("Comun.bak"))).isFile());
        QCOMPARE(t.bytes(what == QLatin1String("folder") ? copia + QStringLiteral("/suyo.txt") : copia),
                 QByteArray("de otro"));
        QCOMPARE(t.bytes(registro), QByteArray("crc32 00000000 0 Brivane.bak\n"));
        const QString log = QString::fromLatin1(t.bytes(t.copias.filePath(QStringLiteral("Copias22611.txt"))));
        QVERIFY2(log.contains(QStringLiteral("NO SE HA CREADO LA COPIA DEL FICHERO:  Brivane         Motivo: no se ha podido "
                                             "copiar la base de datos Brivane [La copia '%1' no se ha grabado: %2.]")
                                  .arg(copia, why.arg(copia))),
                 qPrintable(log));
        QCOMPARE(QDir(t.copias.path()).entryList({QStringLiteral("*parcial*")}, QDir::Files | QDir::Hidden), QStringList());
        if (what == QLatin1String("foreign"))
            QCOMPARE(::chown(QFile::encodeName(t.copias.path()).constData(), 0, 0), 0);
    }

    // A copy whose record cannot be put beside it is not called made: the log says so for that
    // database, and the run goes on.
    void aCopyPlacedWithoutItsRecordIsLogged()
    {
        HerramientaTest t;
        t.base(QStringLiteral("Comun"));
        conBase(t);
        const QString copia = t.copias.filePath(QStringLiteral("Brivane.bak"));
        const QString registro = copia + QStringLiteral(".crc");
        // the record, written beside the copy under its temporary name, taken away before it is placed
        FrmCopiasSQL::setAntesDeReemplazar([&](const QString &destino) {
            if (destino == copia)
                for (const QString &n : QDir(t.copias.path()).entryList({QStringLiteral(".Brivane.bak.crc-*")}, QDir::Files | QDir::Hidden))
                    QFile::remove(t.copias.filePath(n));
            return true;
        });
        bv::Clock::setFixed(QDateTime(QDate(2011, 6, 22), QTime(9, 0)));
        t.dialogos.clear();
        FrmCopiasSQL f;
        QVERIFY(f.RealizarCopias());
        QCOMPARE(f.creados(), 1);  // Comun
        QVERIFY(!f.copiaCompleta());
        QVERIFY(QFileInfo(copia).isFile());
        // beside it, the mark of a copy being replaced: restored as one without a record
        QCOMPARE(t.bytes(registro), QByteArray("reemplazando Brivane.bak\n"));
        const QString log = QString::fromLatin1(t.bytes(t.copias.filePath(QStringLiteral("Copias22611.txt"))));
        QVERIFY2(log.contains(QStringLiteral("    ++ La copia '%1' se ha grabado sin su suma de control: no se puede escribir "
                                             "'%2' [%3]. (Brivane)")
                                  .arg(copia, registro, qt_error_string(ENOENT))),
                 qPrintable(log));
        QVERIFY2(!log.contains(QLatin1String("COPIA CREADA DEL FICHERO:  Brivane")), qPrintable(log));
    }

    void aRunAcrossMidnightWritesOneLog()
    {
        HerramientaTest t;
        t.base(QStringLiteral("Brivane"));
        conBase(t, QStringLiteral("Comun"));
        bv::Clock::setFixed(QDateTime(QDate(2011, 6, 21), QTime(23, 59, 59)));
        FrmCopiasSQL::setCopiador([](const QString &s, const QString &base, const QString &fichero,
                                     const std::function<void(int)> &) -> QString {
            bv::Clock::advance(60 * 1000);  // each backup takes a minute
            bv::ConnectionString cs;
            cs.server = s;
            cs.integrated = true;
            bv::db::engine().backup(cs, base, fichero);
            return {};
        });
        FrmCopiasSQL f;
        QVERIFY(f.RealizarCopias());
        QCOMPARE(QDir(t.copias.path()).entryList({QStringLiteral("Copias*.txt")}),
                 QStringList{QStringLiteral("Copias21611.txt")});
        const QString log = QString::fromLatin1(t.bytes(t.copias.filePath(QStringLiteral("Copias21611.txt"))));
        QVERIFY(log.contains(QLatin1String("2 Ficheros creados correctamente.")));
    }

    // Cancelar, or opening the settings, during the countdown stops it for good: the window
    // waits, and no run starts (under the settings form neither, ending the program with it).
    void stoppingTheCountdownWaits_data()
    {
        QTest::addColumn<bool>("ajustes");
        QTest::newRow("Cancelar") << false;
        QTest::newRow("the settings menu") << true;
    }
    void stoppingTheCountdownWaits()
    {
        QFETCH(bool, ajustes);
        HerramientaTest t;
        t.base(QStringLiteral("Brivane"));
        t.ajustes(QStringLiteral("S"), QStringLiteral("N"));
        cargar(t);
        FrmCopiasSQL f;
        QVERIFY(f.Timer->isActive());
        f.Timer_Tick();
        if (ajustes)
            f.mnuConfi->trigger();
        else
            f.cmdCancelar->click();
        QCOMPARE(t.formularios, ajustes ? 1 : 0);
        QVERIFY(!f.Timer->isActive());
        QVERIFY(f.PicConf->isVisibleTo(&f));
        QVERIFY(!f.PicAviso->isVisibleTo(&f));
        QVERIFY(f.mnuConfi->isEnabled());
        QTest::qWait(1200);  // the countdown does not start again
        QCOMPARE(f.segundos(), 9);
        QVERIFY(!QFileInfo::exists(t.copias.filePath(QStringLiteral("Brivane.bak"))));
    }

    // After a manual run the summary is shown: by the desktop's program for text files, else
    // (nothing registered, or the opener missing) in the tool's own read-only window.
    void summaryIsShownWithOrWithoutATextViewer_data()
    {
        QTest::addColumn<QString>("opener");  // the stand-in's script; empty: no opener at all
        QTest::addColumn<bool>("ventana");
        QTest::newRow("a viewer opens it") << "exit 0" << false;
        QTest::newRow("no program for text files")
            << "echo \"xdg-open: x-terminal-emulator: not found\" >&2; exit 4" << true;
        QTest::newRow("no opener") << "" << true;
        QTest::newRow("the viewer is still showing it") << "sleep 6" << false;
    }
    void summaryIsShownWithOrWithoutATextViewer()
    {
        QFETCH(QString, opener);
        QFETCH(bool, ventana);
        HerramientaTest t;
        conBase(t);
        QTemporaryDir abridor;
        const QString programa = abridor.filePath(QStringLiteral("abrir"));
        if (!opener.isEmpty()) {
            QFile f(programa);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(("#!/bin/sh\n" + opener + "\n").toUtf8());
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        bv::process::setOpener(programa);
        const auto volver = qScopeGuard([] { bv::process::setOpener(QStringLiteral("xdg-open")); });
        FrmCopiasSQL f;
        f.cmdInicioCopia_Click();
        FrmResumen *visto = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *r = qobject_cast<FrmResumen *>(w); r && r->isVisible())
                visto = r;
        QCOMPARE(visto != nullptr, ventana);
        if (!visto)
            return;
        const QString ruta = t.copias.filePath(QStringLiteral("Copias21611.txt"));
        QCOMPARE(visto->txtResumen->toPlainText(), bv::cp1252::decode(t.bytes(ruta)).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        QVERIFY(visto->txtResumen->toPlainText().contains(QLatin1String("1 Ficheros creados correctamente.")));
        QVERIFY(visto->txtResumen->isReadOnly());
        QCOMPARE(visto->windowTitle(), QStringLiteral("Resumen Copias Seguridad - Copias21611.txt"));
        QCOMPARE(visto->lblRuta->toolTip(), ruta);
        visto->Cmdsalir->click();
        QTRY_VERIFY(!visto->isVisible());
    }

    void manualRunShowsTheSummaryOnlyWhenAsked()
    {
        HerramientaTest t;
        conBase(t);
        FrmCopiasSQL f;
        QVERIFY(f.PicConf->isVisibleTo(&f));
        QVERIFY(!f.Timer->isActive());
        QTemporaryDir abiertos;
        const QString registro = abiertos.filePath(QStringLiteral("abierto.txt"));
        QFile opener(abiertos.filePath(QStringLiteral("abrir")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(registro).toUtf8());
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        bv::process::setOpener(opener.fileName());
        f.cmdInicioCopia_Click();
        QTRY_COMPARE(QString::fromUtf8(t.bytes(registro)).trimmed(), t.copias.filePath(QStringLiteral("Copias21611.txt")));
        QVERIFY(f.PicConf->isVisibleTo(&f));
        QVERIFY(f.mnuConfi->isEnabled());
        SqlToolState().Resumen = QStringLiteral("N");
        QFile::remove(registro);
        f.cmdInicioCopia_Click();
        QTest::qWait(200);
        QVERIFY(!QFileInfo::exists(registro));
        bv::process::setOpener(QStringLiteral("xdg-open"));
    }
};

// The child of killedRunKeepsThePreviousGoodCopy: a run on the workstation the parent made,
// stopped for good just before its copy would replace the one in the backup folder.
static int copiaHija()
{
    bv::db::setEngineKind(bv::db::EngineKind::Embedded);
    setHerramienta(Herramienta::Copias);
    SqlToolState().NomEquipo = QStringLiteral("PC1");
    bv::ScriptedDialogs dialogos;
    if (!CargarConfiguracionCopias())
        return 2;
    FrmCopiasSQL::setAntesDeReemplazar([](const QString &) {
        fputs("LISTO\n", stdout);
        fflush(stdout);
        QThread::sleep(120);  // killed here
        return true;
    });
    FrmCopiasSQL f;
    f.RealizarCopias();
    return 3;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--hijo") == 0)
        return copiaHija();
    TstCopiasSql t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_copiassql.moc"
