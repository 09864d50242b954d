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

#include "copiastestdb.h"

#include <QtTest>

namespace {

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
    for (const bv::copias::PasoCopia &s : bv::copias::PlanCopia(p, ano, o)) {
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
    void exportacionFallida();

private:
    bv::copias::PeticionCopia peticion(const QString &letra, const QString &ambito, QStringList empresas = {});
    QString fechas() const;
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
    // Nothing else is left in the destination.
    QCOMPARE(QDir(m_destino).entryList(QDir::Files), QStringList{"CopCT.zip"});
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

QTEST_MAIN(TstCopiaAsistente)
#include "tst_copiaasistente.moc"
