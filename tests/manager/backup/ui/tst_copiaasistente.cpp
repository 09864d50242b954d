// The copy run end to end on an installation with the embedded engine: the archive holds what
// the plan names, the log and reminder dates change only after a good archive, and a copy that
// cannot be made leaves no archive and the older one of the same name as it was.

#include "appstate.h"
#include "archiver.h"
#include "basedatos.h"
#include "carpetacopias.h"
#include "clock.h"
#include "copiasasistente.h"
#include "copiasprogramas.h"
#include "dialogs.h"
#include "ficini.h"
#include "motor.h"


#include "basedanada.h"
#include "cerrojodejado.h"
#include "capacidades.h"
#include "copiastestdb.h"
#include "montajes.h"

#include <QtTest>

#include <optional>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file of a database registered on the server.
QString ficheroDeBase(const char *nombre)
{
    Recordset rs;
    AbrirConsulta(rs, QStringLiteral("SELECT filename FROM sysdatabases WHERE name = '%1'").arg(QLatin1String(nombre)),
                  adOpenForwardOnly, appState().Conexiones.Master);
    const QString fichero = SinNulo(rs.value(0));
    CerrarConsulta(rs);
    return fichero;
}

QStringList entradas(const QString &zip)
{
    QList<bv::archiver::Entry> e;
    if (!bv::archiver::list(zip, e))
        return {};
    QStringList out;
    for (const auto &x : e)
        out << x.name;
    return out;
}

QStringList esperados(const bv::copias::PeticionCopia &p, const QString &ano)
{
    bv::copias::OraculoServidor o;
    QStringList out;
    for (const bv::copias::PasoCopia &s : bv::copias::PlanCopia(p, ano, o).pasos) {
        if (s.clase == bv::copias::PasoCopia::Par)
            out << s.fichero + QStringLiteral(".fmt") << s.fichero + QStringLiteral(".dat");
        else
            out << s.fichero;
    }
    return out;
}

} // namespace

class TstCopiaAsistente : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void copiaCompleta();
    void unaEmpresaConAno();
    void agenda();
    void destinoImposible_data();
    void destinoImposible();
    void enlacesEnElDestino_data();
    void enlacesEnElDestino();
    void copiaQueNoCabeOEstaTapada_data();
    void copiaQueNoCabeOEstaTapada();
    void exportacionFallida();
    void baseCompartidaFallida();
    void empresaDanadaEnMedio();
    void empresaSinBase();
    void nadaQueCopiar_data();
    void nadaQueCopiar();
    void otraCopiaEnCurso();
    void copiaMatadaNoBloquea_data();
    void copiaMatadaNoBloquea();
    void sinCarpetaDeTrabajo_data();
    void sinCarpetaDeTrabajo();
    void enlaceEnLaCarpetaDeTrabajo();
    void enlaceEnLaCarpetaDelEquipo();

private:
    bv::copias::PeticionCopia peticion(const QString &letra, const QString &ambito, QStringList empresas = {});
    QString fechas() const;
    QString logContabilidad() const;
    std::unique_ptr<CopiasTestDb> m_db;
    std::unique_ptr<bv::ScriptedDialogs> m_dialogs;
    QString m_destino;
};

void TstCopiaAsistente::init()
{
    m_db = std::make_unique<CopiasTestDb>(QStringLiteral("destino"), QStringList{"BvCon", "BvOsi"});
    m_destino = m_db->destino;
    m_dialogs = std::make_unique<bv::ScriptedDialogs>();
    bv::Clock::setFixed(QDateTime(QDate(2012, 3, 14), QTime(10, 0)));
    bv::copias::PrepararCarpetaTrabajo();
}

void TstCopiaAsistente::cleanup()
{
    bv::Clock::reset();
    m_dialogs.reset();
    m_db.reset();
}

bv::copias::PeticionCopia TstCopiaAsistente::peticion(const QString &letra, const QString &ambito, QStringList empresas)
{
    bv::copias::PeticionCopia p;
    p.letra = letra;
    p.destino = m_destino;
    p.ambito = ambito;
    p.empresas = empresas;
    return p;
}

QString TstCopiaAsistente::fechas() const
{
    const QString f = bv::copias::ficheroFechasCopias();
    return LeerIni("Copias", "FechaCopias", f) + "|" + LeerIni("Copias", "FechaContabilidad", f) + "|"
           + LeerIni("Copias", "FechaOsi", f);
}

QString TstCopiaAsistente::logContabilidad() const
{
    QFile f(m_db->install + "/BvCon/CopConta.acc");
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

void TstCopiaAsistente::copiaCompleta()
{
    const auto p = peticion("C", "T", {"1", "2", "3"});
    const QStringList esperado = esperados(p, QString());
    QVERIFY(esperado.contains("EmpC-1.bak"));
    QVERIFY(!esperado.contains("EmpC-2.bak"));  // company 2 has no database of its own
    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(p, {});
    QVERIFY2(r.correcta, qPrintable(r.mensaje));
    QCOMPARE(r.nombreCopia, QStringLiteral("CopCT"));
    QCOMPARE(entradas(m_destino + "CopCT.zip"), esperado);
    QCOMPARE(fechas(), QStringLiteral("14/03/2012|14/03/2012|"));
    // Nothing else is left in the destination, nor in the work folder, which only its user
    // can enter.
    QCOMPARE(QDir(m_destino).entryList(QDir::Files), QStringList{"CopCT.zip"});
    const QString trabajo = appState().CarpetaTrabajo;
    QVERIFY(!trabajo.isEmpty());
    QCOMPARE(QDir(trabajo).entryList(QDir::Files | QDir::Hidden), QStringList{});
    QCOMPARE(QFileInfo(trabajo).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
             QFileDevice::Permissions{});
}

void TstCopiaAsistente::unaEmpresaConAno()
{
    auto p = peticion("C", "U", {"1"});
    p.anoCon = QStringLiteral("2011");
    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(p, {});
    QVERIFY2(r.correcta, qPrintable(r.mensaje));
    QCOMPARE(r.nombreCopia, QStringLiteral("CopCU-1-2011"));
    const QStringList e = entradas(m_destino + "CopCU-1-2011.zip");
    QCOMPARE(e, esperados(p, "2011"));
    QVERIFY(e.contains("Empre-1.fmt") && e.contains("Diario-1.dat") && e.contains("emp-1-2011.bak"));
}

void TstCopiaAsistente::agenda()
{
    auto p = peticion("A", "A");
    p.anoResto = QStringLiteral("2012");
    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(p, {});
    QVERIFY2(r.correcta, qPrintable(r.mensaje));
    QCOMPARE(entradas(m_destino + "CopA-2012.zip"), (QStringList{"Tareas-12.bak", "Tareas.fmt", "Tareas.dat"}));
    // An agenda copy stamps only the date of the last copy.
    QCOMPARE(fechas(), QStringLiteral("14/03/2012||"));
}

void TstCopiaAsistente::destinoImposible_data()
{
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("missing") << "/nonexistent/copias/" << "La carpeta donde haremos la copia, no existe";
    // Not even root can create a file there.
    QTest::newRow("read-only") << "/proc/" << "No se puede escribir en la carpeta de destino";
}

void TstCopiaAsistente::destinoImposible()
{
    QFETCH(QString, destino);
    QFETCH(QString, mensaje);
    auto p = peticion("C", "T", {"1"});
    p.destino = destino;
    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(p, {});
    QVERIFY(!r.correcta);
    QVERIFY2(r.mensaje.startsWith(mensaje), qPrintable(r.mensaje));
    QCOMPARE(fechas(), QStringLiteral("||"));
}

void TstCopiaAsistente::enlacesEnElDestino_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::newRow("the write test's name") << "prueba.pru";
    QTest::newRow("the name earlier versions wrote under") << ".CopCT.parcial.zip";
    QTest::newRow("the copy's own name") << "CopCT.zip";
}

// Another user's link in the destination, at a name the copy could be expected to write: the
// copy is made, never through the link, and what the link points to keeps its data and modes.
void TstCopiaAsistente::enlacesEnElDestino()
{
    QFETCH(QString, nombre);
    const QString ajeno = m_db->tmp.path() + "/ajeno.txt";
    QFile f(ajeno);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("de otro");
    f.close();
    QVERIFY(QFile::setPermissions(ajeno, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    QVERIFY(QFile::link(ajeno, m_destino + nombre));

    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(peticion("C", "T", {"1"}), {});
    QVERIFY2(r.correcta, qPrintable(r.mensaje));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("de otro"));
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(ajeno).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0604));
    QVERIFY(!QFileInfo(m_destino + "CopCT.zip").isSymLink());
    QVERIFY(entradas(m_destino + "CopCT.zip").contains("EmpC-1.bak"));
    // a link at another name is not the copy's to remove
    QStringList quedan{"CopCT.zip"};
    if (nombre != "CopCT.zip") {
        QVERIFY(QFileInfo(m_destino + nombre).isSymLink());
        quedan << nombre;
    }
    quedan.sort();
    QCOMPARE(QDir(m_destino).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
             quedan);
}

void TstCopiaAsistente::copiaQueNoCabeOEstaTapada_data()
{
    QTest::addColumn<QString>("que");
    QTest::addColumn<QString>("mensaje");  // %1 the copy
    QTest::newRow("a full disk") << "full" << "No hay espacio suficiente en el disco para crear el fichero comprimido '%1'.";
    QTest::newRow("another user's file at its name, in a shared folder")
        << "foreign" << "No se puede escribir el fichero comprimido '%1': '%1' es un archivo de otro usuario (nobody).";
}

// The archive cannot be written or cannot take its name: the copy says why, and what was at
// its name stays as it was.
void TstCopiaAsistente::copiaQueNoCabeOEstaTapada()
{
    QFETCH(QString, que);
    QFETCH(QString, mensaje);
    if (::geteuid() != 0)
        QSKIP("hace falta ser root para montar un disco pequeño o dar un archivo a otro usuario");
    const QString copia = m_destino + "CopCT.zip";
    std::optional<bv::test::SinCapacidad> comoOtro;
    bool montado = false;
    const auto desmontar = qScopeGuard([&] {
        comoOtro.reset();
        if (montado)
            ::umount2(QFile::encodeName(m_destino).constData(), MNT_DETACH);
        ::chown(QFile::encodeName(m_destino).constData(), 0, 0);
    });
    QFile tapon(que == "full" ? m_destino + "relleno" : copia);
    if (que == "full") {
        if (::mount("bvlleno", QFile::encodeName(m_destino).constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("no se puede montar un disco pequeño aquí");
        montado = true;
        QVERIFY(tapon.open(QIODevice::WriteOnly));
        tapon.write(QByteArray(64 * 1024, 'r'));  // as much as fits
        tapon.close();
    } else {
        QVERIFY(tapon.open(QIODevice::WriteOnly));
        tapon.write("de otro");
        tapon.close();
        QCOMPARE(::chown(QFile::encodeName(copia).constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(QFile::encodeName(m_destino).constData(), 01777), 0);
        QCOMPARE(::chown(QFile::encodeName(m_destino).constData(), 65534, 65534), 0);
        comoOtro.emplace(CAP_FOWNER);
        QVERIFY(comoOtro->hecho());
    }
    const QByteArray antes = [&] {
        QFile f(tapon.fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(peticion("C", "T", {"1"}), {});
    comoOtro.reset();
    QCOMPARE(r.estado, bv::copias::ResultadoCopia::Fallida);
    QCOMPARE(r.mensaje, QStringLiteral("El fichero de Copia NO se generó\r\n") + mensaje.arg(QDir::toNativeSeparators(copia)));
    QCOMPARE(QDir(m_destino).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(tapon.fileName()).fileName()});
    QVERIFY(tapon.open(QIODevice::ReadOnly));
    QCOMPARE(tapon.readAll(), antes);
    tapon.close();
    QCOMPARE(fechas(), QStringLiteral("||"));
}

void TstCopiaAsistente::exportacionFallida()
{
    // An older copy of the same name is in the destination.
    QFile viejo(m_destino + "CopCU-1.zip");
    QVERIFY(viejo.open(QIODevice::WriteOnly));
    viejo.write("copia anterior");
    viejo.close();
    // A table the export needs is gone: the copy fails, names the reason, and changes nothing.
    EjecutarSql(QStringLiteral("DROP TABLE EjerConta"),
                bv::ConnectionString::build("S", "EmpreConta", appState().NomServidor));
    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(peticion("C", "U", {"1"}), {});
    QVERIFY(!r.correcta);
    QVERIFY2(r.mensaje.startsWith("Error: "), qPrintable(r.mensaje));
    QCOMPARE(fechas(), QStringLiteral("||"));
    QVERIFY(viejo.open(QIODevice::ReadOnly));
    QCOMPARE(viejo.readAll(), QByteArray("copia anterior"));
    QCOMPARE(QDir(m_destino).entryList(QDir::Files), QStringList{"CopCU-1.zip"});
}

void TstCopiaAsistente::baseCompartidaFallida()
{
    // The shared database Comun is damaged: its backup fails. The copy goes on with the rest,
    // but says it is incomplete and what it lacks, the log says so, and it does not count as
    // the last copy.
    const QString comun = ficheroDeBase("Comun");
    bv::db::engine().closeAll();
    QFile f(comun);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(comun));
    f.write(QByteArray(8192, 'x'));
    f.close();

    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(peticion("C", "T", {"1"}), {});
    QCOMPARE(r.estado, bv::copias::ResultadoCopia::Incompleta);
    QVERIFY(!r.correcta);
    QVERIFY2(r.mensaje.contains("INCOMPLETA") && r.mensaje.contains("la base de datos Comun"), qPrintable(r.mensaje));
    const QStringList e = entradas(m_destino + "CopCT.zip");
    QVERIFY(e.contains("EmpC-1.bak") && e.contains("EmpreConta.bak") && e.contains("Brivane.bak"));
    QVERIFY(!e.contains("Comun.bak"));
    QCOMPARE(fechas(), QStringLiteral("||"));
    QVERIFY2(logContabilidad().contains("INC COPIA INCOMPLETA, FALTA LA BASE DE DATOS COMUN"),
             qPrintable(logContabilidad()));
}

// A company's database with a page in the middle overwritten (its header sound): the copy is
// not made and not called correct, it names the damaged database, and last week's archive of
// the same name stays byte for byte. The box shown when its backup fails says so in plain
// words, once, and names the database as the server lists it.
void TstCopiaAsistente::empresaDanadaEnMedio()
{
    const QString empresa = ficheroDeBase("BvCon1");
    bv::db::engine().closeAll();
    QCOMPARE(bv::test::fillWithRows(empresa), QString());
    QVERIFY(bv::copias::EjecutarCopia(peticion("C", "U", {"1"}), {}).correcta);
    const QByteArray anterior = [&] {
        QFile z(m_destino + "CopCU-1.zip");
        return z.open(QIODevice::ReadOnly) ? z.readAll() : QByteArray();
    }();
    QVERIFY(!anterior.isEmpty());
    bv::db::engine().closeAll();
    QVERIFY(bv::test::damage(empresa));

    m_dialogs->clear();
    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(peticion("C", "U", {"1"}), {});
    QCOMPARE(m_dialogs->texts().size(), 1);
    const QString caja = m_dialogs->texts().first();
    QVERIFY2(caja.startsWith("La base de datos 'BvCon1' está dañada: la comprobación de su estructura ha encontrado ")
                 && caja.contains(". No se ha hecho la copia y la copia anterior se conserva.")
                 && caja.count("dañada") == 1 && !caja.contains("Bvcon1") && !caja.contains(appState().CarpetaTrabajo),
             qPrintable(caja));
    QVERIFY(!r.correcta);
    QVERIFY2(r.mensaje.startsWith("Error: No se ha podido hacer la copia del fichero: EmpC-1.bak (La base de datos 'BvCon1' está dañada"),
             qPrintable(r.mensaje));
    QVERIFY(!r.mensaje.contains("correcta"));
    QFile z(m_destino + "CopCU-1.zip");
    QVERIFY(z.open(QIODevice::ReadOnly));
    QCOMPARE(z.readAll(), anterior);
    QCOMPARE(QDir(m_destino).entryList(QDir::Files), QStringList{"CopCU-1.zip"});
}

void TstCopiaAsistente::empresaSinBase()
{
    // Company 2 has no accounting database: 1 is copied, 2 is left out and named, in the
    // result and in the log.
    auto p = peticion("C", "V", {"1", "2"});
    p.anoCon = QStringLiteral("2011");
    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(p, {});
    QVERIFY2(r.correcta, qPrintable(r.mensaje));
    QCOMPARE(r.omitidas, QStringList{"2: no tiene base de datos de Contabilidad (Bvcon2)"});
    QVERIFY2(r.mensaje.contains("2: no tiene base de datos de Contabilidad"), qPrintable(r.mensaje));
    const QStringList e = entradas(m_destino + "CopCV-2011.zip");
    QVERIFY(e.contains("Empre-1.dat") && e.contains("Diario-1.dat"));
    for (const QString &n : e)
        QVERIFY2(!n.contains("-2."), qPrintable(n));
    QVERIFY2(logContabilidad().contains(QRegularExpression(" 2 +OMI NO COPIADA: NO TIENE BASE DE DATOS DE CONTABILIDAD")),
             qPrintable(logContabilidad()));
    QCOMPARE(fechas(), QStringLiteral("14/03/2012|14/03/2012|"));
}

void TstCopiaAsistente::nadaQueCopiar_data()
{
    QTest::addColumn<QString>("letra");
    QTest::addColumn<QString>("ano");
    QTest::addColumn<QStringList>("empresas");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("income tax, no database of the year") << "R" << "2010" << QStringList{}
                                                         << "No existe la base de datos de Renta del ejercicio 2010";
    QTest::newRow("payroll, no database of the year") << "N" << "2011" << QStringList{}
                                                      << "No existe la base de datos de Nómina del ejercicio 2011";
    QTest::newRow("one company without database") << "C" << "" << QStringList{"3"}
                                                  << "La empresa 3 no tiene base de datos de Contabilidad";
}

void TstCopiaAsistente::nadaQueCopiar()
{
    // Nothing of the choice exists: no archive, no log, no reminder date, and the user is told.
    QFETCH(QString, letra);
    QFETCH(QString, ano);
    QFETCH(QStringList, empresas);
    QFETCH(QString, mensaje);
    auto p = peticion(letra, empresas.isEmpty() ? letra : "U", empresas);
    p.anoResto = ano;
    p.anoCon = ano;
    p.general = true;
    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(p, {});
    QCOMPARE(r.estado, bv::copias::ResultadoCopia::NadaQueCopiar);
    QVERIFY2(r.mensaje.startsWith(mensaje), qPrintable(r.mensaje));
    QVERIFY(r.mensaje.endsWith("no hay nada que copiar."));
    QCOMPARE(QDir(m_destino).entryList(QDir::Files | QDir::Hidden), QStringList{});
    QCOMPARE(fechas(), QStringLiteral("||"));
    QCOMPARE(logContabilidad(), QString());
}

void TstCopiaAsistente::otraCopiaEnCurso()
{
    // Another copy or restore of this computer holds the work folder and has a file in it.
    const QString trabajo = appState().CarpetaTrabajo;
    std::unique_ptr<bv::WorkFolderLock> otra = bv::copias::ReservarCarpetaTrabajo();
    QVERIFY(otra && otra->taken());
    QFile ajeno(trabajo + "/EmpreConta.bak");
    QVERIFY(ajeno.open(QIODevice::WriteOnly));
    ajeno.write("de la otra copia");
    ajeno.close();

    // Opening a wizard leaves its files alone; a copy is refused and says why.
    bool ocupada = false;
    QCOMPARE(bv::copias::PrepararCarpetaTrabajo(nullptr, &ocupada), QString());
    QVERIFY(ocupada);
    QCOMPARE(appState().CarpetaTrabajo, trabajo);
    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(peticion("C", "T", {"1"}), {});
    QCOMPARE(r.estado, bv::copias::ResultadoCopia::Fallida);
    QCOMPARE(r.mensaje, bv::copias::mensajeCarpetaTrabajoOcupada());
    QVERIFY(r.mensaje.startsWith("Hay otra copia o recuperación en curso en este ordenador."));
    QCOMPARE(r.estilo, 48);
    QVERIFY(ajeno.exists());
    QCOMPARE(QDir(m_destino).entryList(QDir::Files), QStringList{});
    QCOMPARE(fechas(), QStringLiteral("||"));

    // Once the other run ends, the copy is made.
    otra.reset();
    QVERIFY(bv::copias::EjecutarCopia(peticion("C", "T", {"1"}), {}).correcta);
}

void TstCopiaAsistente::copiaMatadaNoBloquea_data()
{
    // What a run that was killed, at any instant, leaves at its lock's name: no living run holds it.
    QTest::addColumn<QString>("dejado");
    QTest::newRow("naming a process that is gone") << "muerto";
    QTest::newRow("empty, as a kill between making it and writing it leaves it") << "vacio";
    QTest::newRow("empty, an hour old") << "vacio antiguo";
    QTest::newRow("naming a living process of this program that does not hold it") << "vivo";
}

void TstCopiaAsistente::copiaMatadaNoBloquea()
{
    QFETCH(QString, dejado);
    QByteArray lineas;
    if (dejado == "muerto") {
        QProcess sh;
        sh.start("sh", {"-c", "echo $$"});
        QVERIFY(sh.waitForFinished());
        const QByteArray pid = sh.readAllStandardOutput().trimmed();
        QVERIFY(!pid.isEmpty());
        lineas = bv::test::lineasDeCerrojo(pid.toLongLong(), "sh");
    } else if (dejado == "vivo") {
        lineas = bv::test::lineasDeCerrojo(QCoreApplication::applicationPid());  // this process holds no lock
    }
    const QString lock = QDir::cleanPath(appState().CarpetaTrabajo) + ".lock";
    QVERIFY(bv::test::dejarCerrojo(lock, lineas, dejado == "vacio antiguo" ? 3600 : 0));
    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(peticion("C", "T", {"1"}), {});
    QVERIFY2(r.correcta, qPrintable(r.mensaje));
    QVERIFY(!QFileInfo::exists(lock));  // let go with the copy
}

void TstCopiaAsistente::sinCarpetaDeTrabajo_data()
{
    // what stands in the way: a file at the name of this computer's folder (ours or another
    // user's), or a folder that cannot be written to (the computer's folder, or the one above it
    // when there is no computer's folder yet)
    QTest::addColumn<QString>("que");
    // %1 the work folder, %2 the folder that holds it, %3 its parent, %4 why %2 cannot be
    // written to (root mounts it read-only, another user loses the permission)
    QTest::addColumn<QString>("mensaje");
    const QString noPreparada = QStringLiteral("No se ha podido preparar la carpeta de trabajo de las copias: ");
    QTest::newRow("a file at the computer folder's name")
        << "file" << noPreparada + "no se puede usar la carpeta de este ordenador '%2' porque en su lugar hay un archivo.";
    QTest::newRow("another user's file at the computer folder's name")
        << "foreign file"
        << noPreparada + "no se puede usar la carpeta de este ordenador '%2' porque en su lugar hay un archivo de otro "
                         "usuario (nobody).";
    QTest::newRow("no computer folder, and none can be made")
        << "read-only root" << noPreparada + "no se puede crear la carpeta de este ordenador en %3.";
    QTest::newRow("read-only computer folder") << "read-only" << "No se puede reservar la carpeta de trabajo %1: %4.";
}

void TstCopiaAsistente::sinCarpetaDeTrabajo()
{
    // The work folder or its lock cannot be made: the copy says why, and does not claim that
    // another copy is running.
    QFETCH(QString, que);
    QFETCH(QString, mensaje);
    const QString trabajo = appState().CarpetaTrabajo;
    const QString equipo = QFileInfo(trabajo).absolutePath();
    const QString raiz = QFileInfo(equipo).absolutePath();
    bv::test::Montaje montaje;
    QFile tapon(equipo);
    if (que.startsWith("read-only")) {
        if (que == "read-only root")
            QVERIFY(QDir(equipo).removeRecursively());
        // (root mounts the folder above it read-only: a folder mounted at the computer folder
        // itself is refused as not this user's own real folder)
        if (!montaje.readOnly(::geteuid() == 0 || que == "read-only root" ? raiz : equipo))
            QSKIP(montaje.reason().constData());
        mensaje.replace("%4", montaje.refusedAsReadOnlyFileSystem()
                                  ? QStringLiteral("la carpeta %2 es de solo lectura")
                                  : QStringLiteral("no hay permiso para escribir en la carpeta %2"));
    } else {
        if (que.startsWith("foreign") && ::geteuid() != 0)
            QSKIP("hace falta ser root para dar un archivo a otro usuario");
        QVERIFY(QDir(equipo).removeRecursively());
        QVERIFY(tapon.open(QIODevice::WriteOnly));
        tapon.close();
        if (que.startsWith("foreign"))
            QCOMPARE(::chown(QFile::encodeName(equipo).constData(), 65534, 65534), 0);
    }
    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(peticion("C", "T", {"1"}), {});
    montaje.release();
    if (!que.startsWith("read-only"))
        QVERIFY(tapon.remove());
    QCOMPARE(r.estado, bv::copias::ResultadoCopia::Fallida);
    QCOMPARE(r.estilo, 16);
    mensaje.replace("%1", QDir::toNativeSeparators(trabajo))
        .replace("%2", QDir::toNativeSeparators(equipo))
        .replace("%3", QDir::toNativeSeparators(raiz));
    QCOMPARE(r.mensaje, mensaje);
    QCOMPARE(QDir(m_destino).entryList(QDir::Files), QStringList{});
    QCOMPARE(fechas(), QStringLiteral("||"));
}

// Another user's link in the work folder's place, to a folder of theirs: the copy is refused and
// names it, and what the link points to is not emptied.
void TstCopiaAsistente::enlaceEnLaCarpetaDeTrabajo()
{
    const QString trabajo = appState().CarpetaTrabajo;
    QVERIFY(QDir(trabajo).removeRecursively());
    const QString ajena = m_db->tmp.path() + "/ajena";
    QVERIFY(QDir().mkpath(ajena));
    QFile doc(ajena + "/documento.txt");
    QVERIFY(doc.open(QIODevice::WriteOnly));
    doc.write("de otro");
    doc.close();
    QVERIFY(QFile::link(ajena, trabajo));

    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(peticion("C", "T", {"1"}), {});
    QCOMPARE(r.estado, bv::copias::ResultadoCopia::Fallida);
    QCOMPARE(r.mensaje, QStringLiteral("No se ha podido preparar la carpeta de trabajo de las copias: en su lugar hay un "
                                       "enlace, '%1'.")
                            .arg(QDir::toNativeSeparators(trabajo)));
    QVERIFY(QFileInfo(trabajo).isSymLink());
    QCOMPARE(QDir(ajena).entryList(QDir::Files), QStringList{"documento.txt"});
    QVERIFY(doc.open(QIODevice::ReadOnly));
    QCOMPARE(doc.readAll(), QByteArray("de otro"));
    QCOMPARE(QDir(m_destino).entryList(QDir::Files), QStringList{});
    QVERIFY(QFile::remove(trabajo));
}

// Another user's link in place of this computer's folder, to a folder of theirs: the copy
// is refused naming it, and nothing (no lock, no work folder, no database copy) is written
// where the link points.
void TstCopiaAsistente::enlaceEnLaCarpetaDelEquipo()
{
    const QString equipo = QFileInfo(appState().CarpetaTrabajo).absolutePath();
    QVERIFY(QDir(equipo).removeRecursively());
    const QString ajena = m_db->tmp.path() + "/ajena";
    QVERIFY(QDir().mkpath(ajena));
    QVERIFY(QFile::link(ajena, equipo));

    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(peticion("C", "T", {"1"}), {});
    QCOMPARE(r.estado, bv::copias::ResultadoCopia::Fallida);
    QCOMPARE(r.estilo, 16);
    QCOMPARE(r.mensaje, QStringLiteral("No se ha podido preparar la carpeta de trabajo de las copias: no se puede usar la "
                                       "carpeta de este ordenador '%1' porque en su lugar hay un enlace.")
                            .arg(QDir::toNativeSeparators(equipo)));
    QCOMPARE(QDir(ajena).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList{});
    QCOMPARE(QDir(m_destino).entryList(QDir::Files), QStringList{});
    QCOMPARE(fechas(), QStringLiteral("||"));
    QVERIFY(QFile::remove(equipo));
}

QTEST_MAIN(TstCopiaAsistente)
#include "tst_copiaasistente.moc"
