// The sample installation as the document manager meets it: every application listed, each
// program's companies and clients found by its own statements, the documents of a company and
// of a client in their folders, and a template for every kind of new document.

#include "carpetas.h"
#include "docstate.h"
#include "frmcreadoc.h"
#include "seleccion.h"

#include "muestratestdb.h"

#include <QFile>
#include <QRadioButton>
#include <QtTest>

class TstMuestraDocumentos : public QObject
{
    Q_OBJECT
    std::unique_ptr<MuestraTestDb> m_db;

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<MuestraTestDb>();
        QVERIFY2(m_db->ok, qPrintable(m_db->error));
        // The shipped databases, attached as a first start leaves them.
        for (const QString &b : QStringList{"Comun", "Brivane", "empreconta", "empresas"}) {
            const QString mdf = m_db->datos + '/' + b + ".mdf";
            QVERIFY(QFile::copy(mdf + ".cop", mdf));
            EjecutarSql("EXEC sp_attach_db @dbname = N'" + b + "', @filename1 = N'" + mdf + "', @filename2 = N'"
                            + m_db->datos + '/' + b + "_log.ldf'",
                        appState().Conexiones.Master);
        }
        DocState.RutaDatos = m_db->datos;
        DocState.CodUsu = QStringLiteral("001");
    }
    void cleanupTestCase() { m_db.reset(); }

    void aplicaciones()
    {
        for (int p = 1; p <= 5; ++p)
            QVERIFY2(MiraP(p), qPrintable(QString::number(p)));
    }

    void empresasYClientes_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::newRow("contabilidad") << "C";
        QTest::newRow("estimación") << "O";
        QTest::newRow("facturación") << "F";
        QTest::newRow("nóminas") << "N";
    }
    void empresasYClientes()
    {
        QFETCH(QString, letra);
        const QString master = appState().Conexiones.Master;
        const QStringList empresas = MuestraTestDb::columna(SqlEmpresas(letra, "G", "001", QString(), false), master);
        QVERIFY(!empresas.isEmpty());
        if (letra == "F")
            QCOMPARE(MuestraTestDb::columna(SqlEmpresas(letra, "G", "001", QString(), true), master), empresas);
        // One company read by its code, with its tax identifier, and its clients.
        Recordset rs;
        AbrirConsulta(rs, SqlEmpresas(letra, "G", "001", empresas.first(), false), adOpenForwardOnly, master);
        QVERIFY(!rs.EOF_());
        QVERIFY(!SinNulo(rs.value(QStringLiteral("nif"))).isEmpty());
        QVERIFY(!SinNulo(rs.value(QStringLiteral("nombre"))).trimmed().isEmpty());
        CerrarConsulta(rs);
        QVERIFY(!MuestraTestDb::columna(SqlClientes(letra, "G", empresas.first()), master).isEmpty());
    }

    void documentosDeEmpresaYCliente()
    {
        DocState.NifEmpresa = QStringLiteral("B46382917");
        DocState.NifCliente.clear();
        DocState.SoloGenerales = false;
        QVERIFY(PrepararCarpetas());
        QVERIFY(!QDir(DocState.CarpetaPublica).entryList(QDir::Files).isEmpty());
        QVERIFY(!QDir(DocState.CarpetaPrivada).entryList(QDir::Files).isEmpty());
        QVERIFY(!QDir(DocState.CarpetaGeneral).entryList(QDir::Files).isEmpty());
        DocState.NifCliente = QStringLiteral("B97412357");
        QVERIFY(PrepararCarpetas());
        QVERIFY(!QDir(DocState.CarpetaPublica).entryList(QDir::Files).isEmpty());
        QVERIFY(!QDir(DocState.CarpetaPrivada).entryList(QDir::Files).isEmpty());
    }

    void plantillas()
    {
        frmCreaDoc f;
        f.HabilitarPlantillas();
        for (QRadioButton *b : f.Documento)
            QVERIFY2(b->isEnabled(), qPrintable(b->text()));
    }
};

QTEST_MAIN(TstMuestraDocumentos)
#include "tst_muestra_documentos.moc"
