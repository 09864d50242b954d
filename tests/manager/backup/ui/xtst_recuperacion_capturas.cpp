// Screenshots of what the restore wizard says when a restore cannot be done: a copy that lacks
// a column of the live table, a company whose restore failed and was left as it was, and a
// database another program holds. Every message box of the run is answered through the dialog
// seam and drawn as the message window shows it; the wizard is caught while it waits.

#include "appstate.h"
#include "basedatos.h"
#include "carpetacopias.h"
#include "clock.h"
#include "controles.h"
#include "copiasasistente.h"
#include "dialogs.h"
#include "frmasisrec.h"
#include "motorsqlite.h"
#include "msgfrm.h"
#include "recuperacionmotor.h"

#include "capturas.h"
#include "copiastestdb.h"

#include <QLabel>
#include <QTreeWidget>
#include <QtTest>

#include <sqlite3.h>

class XTstRecuperacionCapturas : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void faltaColumna();
    void empresaFallida();
    void baseEnUso();

private:
    QString copiar(const QString &ambito);
    // Through the wizard up to the run of `fichero` of copy `archivo`; every message of the run
    // saved as "recuperar_<caso>_mensaje_<n>", the last page as "recuperar_<caso>_pagina".
    void recuperar(const QString &archivo, const QString &fichero, const QString &caso);
    static void sqliteDirecto(const QString &base, const char *sql);
    QString ultimo() const { return m_dialogs->texts().value(m_dialogs->texts().size() - 1); }
    // The last message names files as the user knows them: no error number, no work folder.
    void sinDetallesInternos() const
    {
        QVERIFY2(!ultimo().contains(QStringLiteral("Error -")) && !ultimo().contains(QStringLiteral("zoRazU")),
                 qPrintable(ultimo()));
    }
    std::unique_ptr<CopiasTestDb> m_db;
    std::unique_ptr<bv::ScriptedDialogs> m_dialogs;
    std::function<void(FrmAsisRec &)> m_mientras;  // runs on the wizard every 50 ms of the run
};

void XTstRecuperacionCapturas::init()
{
    m_db = std::make_unique<CopiasTestDb>(QStringLiteral("copias"), QStringList{"BvCon"});
    m_dialogs = std::make_unique<bv::ScriptedDialogs>();
    m_mientras = {};
    bv::Clock::setFixed(QDateTime(QDate(2012, 3, 14), QTime(10, 0)));
}

void XTstRecuperacionCapturas::cleanup()
{
    bv::Clock::reset();
    m_dialogs.reset();
    m_db.reset();
}

QString XTstRecuperacionCapturas::copiar(const QString &ambito)
{
    bv::copias::PrepararCarpetaTrabajo();
    bv::copias::PeticionCopia p;
    p.letra = QStringLiteral("C");
    p.ambito = ambito;
    p.empresas = {QStringLiteral("1")};
    p.destino = m_db->destino;
    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(p, {});
    return r.correcta ? r.nombreCopia + bv::copias::extensionCopia() : QString();
}

void XTstRecuperacionCapturas::sqliteDirecto(const QString &base, const char *sql)
{
    bv::db::engine().closeAll();
    sqlite3 *raw = nullptr;
    const QByteArray fichero = QFile::encodeName(bv::db::SqliteEngine::databaseFile(appState().NomServidor, base));
    QCOMPARE(sqlite3_open(fichero.constData(), &raw), SQLITE_OK);
    QCOMPARE(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
}

void XTstRecuperacionCapturas::recuperar(const QString &archivo, const QString &fichero, const QString &caso)
{
    FrmAsisRec f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    int n = 0;
    m_dialogs->onMessage = [&](const bv::MessageRequest &r) {
        bv::MessageRequest copia = r;
        MsgFrm box;
        box.prepareMessage(copia);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::qWait(100);
        const QImage img = box.grab().toImage();
        QVERIFY(bv::test::saveShot(img, QStringLiteral("recuperar_%1_mensaje_%2").arg(caso).arg(++n)));
        QVERIFY(bv::test::notBlank(img));
    };
    f.Txtdes->setText(m_db->destino);
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 2);
    for (int i = 0; i < f.LstVdes->topLevelItemCount(); ++i)
        if (f.LstVdes->topLevelItem(i)->text(6) == bv::copias::SinExtensionCopia(archivo))
            f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(i));
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 3);
    bool marcado = false;
    for (int i = 0; i < f.LstVrec->topLevelItemCount(); ++i)
        if (f.LstVrec->topLevelItem(i)->text(5) == fichero) {
            f.LstVrec->topLevelItem(i)->setCheckState(0, Qt::Checked);
            marcado = true;
        }
    QVERIFY2(marcado, qPrintable(fichero));
    QTimer espia;
    espia.setInterval(50);
    connect(&espia, &QTimer::timeout, &f, [&] {
        if (m_mientras)
            m_mientras(f);
    });
    espia.start();
    m_dialogs->messageAnswers = {6};
    f.CmdSig->click();
    espia.stop();
    m_dialogs->onMessage = {};
    if (f.isVisible()) {
        QTest::qWait(100);
        QVERIFY(bv::test::saveShot(&f, QStringLiteral("recuperar_%1_pagina").arg(caso)));
    }
}

void XTstRecuperacionCapturas::faltaColumna()
{
    // The copy was made before the program added a column to a table of the company: it is
    // restored with the column, whose value its rows take from the column's default.
    const QString nombre = copiar(QStringLiteral("T"));
    QVERIFY(!nombre.isEmpty());
    const QString cadena = bv::ConnectionString::build("S", "BvCon1", appState().NomServidor);
    EjecutarSql("ALTER TABLE fpagos ADD fpa_dias int NULL", cadena);
    EjecutarSql("INSERT INTO fpagos (fpa_cod, fpa_des, fpa_dias) VALUES (9, 'Viva', 30)", cadena);
    recuperar(nombre, QStringLiteral("EmpC-1"), QStringLiteral("5_falta_columna"));
    QVERIFY2(ultimo() == QStringLiteral("Proceso de Recuperación terminado"), qPrintable(ultimo()));
    Recordset rs;
    AbrirConsulta(rs, "SELECT count(*), count(fpa_dias) FROM fpagos WHERE fpa_cod = 9", adOpenForwardOnly, cadena);
    QCOMPARE(SinNulo(rs.value(0)), QStringLiteral("0"));
    QCOMPARE(SinNulo(rs.value(1)), QStringLiteral("0"));
    CerrarConsulta(rs);
}

void XTstRecuperacionCapturas::empresaFallida()
{
    // One company's copy with a row of its own in a shared table, whose live table then
    // refuses every new row.
    EjecutarSql("INSERT INTO mascarasconta VALUES (1, 1, 'copia')", appState().Conexiones.EmpreConta);
    const QString nombre = copiar(QStringLiteral("U"));
    QVERIFY(!nombre.isEmpty());
    sqliteDirecto(QStringLiteral("EmpreConta"),
                  "CREATE TRIGGER rechazo BEFORE INSERT ON mascarasconta BEGIN SELECT RAISE(ABORT, 'rechazada'); END");
    if (QTest::currentTestFailed())
        return;
    recuperar(nombre, QStringLiteral("EmpC-1"), QStringLiteral("6_empresa_fallida"));
    QVERIFY2(ultimo().contains("No se ha cambiado ningún dato de la empresa 1"), qPrintable(ultimo()));
    sinDetallesInternos();
}

void XTstRecuperacionCapturas::baseEnUso()
{
    // Another program reads the company's database all through the restore.
    const QString nombre = copiar(QStringLiteral("T"));
    QVERIFY(!nombre.isEmpty());
    bv::db::engine().closeAll();
    sqlite3 *lector = nullptr;
    const QByteArray fichero = QFile::encodeName(bv::db::SqliteEngine::databaseFile(appState().NomServidor, "BvCon1"));
    QCOMPARE(sqlite3_open(fichero.constData(), &lector), SQLITE_OK);
    QCOMPARE(sqlite3_exec(lector, "BEGIN; SELECT count(*) FROM fpagos;", nullptr, nullptr, nullptr), SQLITE_OK);
    const int limite = bv::db::restoreWaitLimit();
    bv::db::setRestoreWaitLimit(1500);
    bool visto = false;
    m_mientras = [&](FrmAsisRec &f) {
        if (!visto && f.Lblpro->text().startsWith(QStringLiteral("Esperando"))) {
            visto = true;
            QVERIFY(bv::test::saveShot(&f, QStringLiteral("recuperar_7_en_uso_esperando")));
        }
    };
    recuperar(nombre, QStringLiteral("EmpC-1"), QStringLiteral("7_en_uso"));
    bv::db::setRestoreWaitLimit(limite);
    sqlite3_exec(lector, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(lector);
    QVERIFY(visto);
    QVERIFY2(ultimo().contains("está en uso por otro programa"), qPrintable(ultimo()));
    sinDetallesInternos();
}

QTEST_MAIN(XTstRecuperacionCapturas)
#include "xtst_recuperacion_capturas.moc"
