// The scheduled copy: what the window shows with and without settings, what it writes, and the
// daily task registered in the user's crontab (a stand-in crontab on PATH).

#include "ajustescopias.h"
#include "appstate.h"
#include "controles.h"
#include "crontabstandin.h"
#include "dialogs.h"
#include "ficini.h"
#include "frmprgcop.h"
#include "nombres.h"
#include "paths.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

class TstFrmPrgCop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sinAjustes();
    void ajustesGuardados();
    void valoresLargos_data();
    void valoresLargos();
    void carpetaQueNoExiste();
    void aceptar();
    void carpetaRelativa();
    void sinProgramador();
    void tareaFallida();
    void horaImposible_data();
    void horaImposible();

private:
    QString ajustes(const QString &clave) const
    {
        return LeerIni(QStringLiteral("Confi"), clave, bv::copias::ficheroAjustes());
    }
    std::unique_ptr<QTemporaryDir> m_fixed;
    std::unique_ptr<bv::test::CrontabStandIn> m_cron;
    std::unique_ptr<bv::ScriptedDialogs> m_dialogs;
    QString m_copias;
    QByteArray m_home;
};

void TstFrmPrgCop::init()
{
    m_fixed = std::make_unique<QTemporaryDir>();
    qputenv("DEDAZIRE_DIR", m_fixed->path().toUtf8());
    m_copias = m_fixed->path() + QStringLiteral("/copiassql");
    // The backup tool the task starts.
    QFile tool(m_fixed->path() + QStringLiteral("/dazivoreza"));
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\n");
    tool.close();
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_cron = std::make_unique<bv::test::CrontabStandIn>();
    m_dialogs = std::make_unique<bv::ScriptedDialogs>();
    resetAppState();
    appState().NomServidor = QStringLiteral("SERVIDOR\\BRIVANE");
    appState().AutenSql = QStringLiteral("N");
    m_home = qgetenv("HOME");
    qputenv("HOME", m_fixed->path().toUtf8());
    QDir().mkpath(m_fixed->path() + "/.config");
    QFile dirs(m_fixed->path() + "/.config/user-dirs.dirs");
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n");
    dirs.close();
    QDir().mkpath(m_fixed->path() + "/Documentos");
}

void TstFrmPrgCop::cleanup()
{
    qputenv("HOME", m_home);
    m_dialogs.reset();
    m_cron.reset();
    m_fixed.reset();
}

void TstFrmPrgCop::sinAjustes()
{
    FrmPrgCop f;
    QCOMPARE(f.windowTitle(), QStringLiteral("Programar Copias Seguridad"));
    // A folder that exists: the user's documents folder.
    QCOMPARE(f.txtRCopias->text(), QDir::toNativeSeparators(m_fixed->path() + "/Documentos"));
    QVERIFY(f.chkCopDir->isChecked());
    QVERIFY(f.chkRes->isChecked());
    QCOMPARE(f.txtHora->text(), QStringLiteral("12"));
    QCOMPARE(f.txtMin->text(), QString());
    QCOMPARE(f.txtUsuario->text(), NombreEquipoUsuario(true));
}

void TstFrmPrgCop::ajustesGuardados()
{
    const QString fichero = bv::copias::ficheroAjustes();
    GrabarIni("Confi", "RutaCopias", m_copias, fichero);
    GrabarIni("Confi", "CopDir", "s", fichero);    // only "S" ticks the box
    GrabarIni("Confi", "Resumen", "n", fichero);   // only "N" clears it
    GrabarIni("Confi", "HoraInicio", "07:05:00", fichero);
    GrabarIni("Confi", "Usuario", "asesor", fichero);
    FrmPrgCop f;
    QCOMPARE(f.txtRCopias->text(), m_copias);
    QVERIFY(!f.chkCopDir->isChecked());
    QVERIFY(f.chkRes->isChecked());
    QCOMPARE(f.txtHora->text(), QStringLiteral("07"));
    QCOMPARE(f.txtMin->text(), QStringLiteral("05"));
    QCOMPARE(f.txtUsuario->text(), QStringLiteral("asesor"));
}

void TstFrmPrgCop::valoresLargos_data()
{
    QTest::addColumn<QString>("clave");
    QTest::addColumn<int>("largo");
    QTest::newRow("folder of 104 characters") << "RutaCopias" << 104;
    QTest::newRow("folder of 300 characters") << "RutaCopias" << 300;
    QTest::newRow("account of 80 characters") << "Usuario" << 80;
}

void TstFrmPrgCop::valoresLargos()
{
    // A saved value comes back from the window whole, and Aceptar writes it back unchanged.
    QFETCH(QString, clave);
    QFETCH(int, largo);
    QString valor;
    if (clave == QLatin1String("RutaCopias")) {
        valor = m_copias;
        while (valor.size() < largo)
            valor += QLatin1Char('/') + QString(qMin(40, largo - valor.size() - 1), QLatin1Char('c'));
    } else {
        valor = QString(largo, QLatin1Char('u'));
    }
    QCOMPARE(valor.size(), largo);
    QVERIFY(QDir().mkpath(clave == QLatin1String("RutaCopias") ? valor : m_copias));
    const QString fichero = bv::copias::ficheroAjustes();
    GrabarIni("Confi", "RutaCopias", m_copias, fichero);
    GrabarIni("Confi", "HoraInicio", "07:05:00", fichero);
    GrabarIni("Confi", clave, valor, fichero);
    FrmPrgCop f;
    f.show();
    f.cmdAceptar->click();
    QCOMPARE(ajustes(clave), valor);
    // The task's message only: no offer to create a cut folder.
    QCOMPARE(m_dialogs->texts().size(), 1);
    QCOMPARE(m_dialogs->messages.first().caption, QStringLiteral("Tareas Programadas"));
}

void TstFrmPrgCop::carpetaQueNoExiste()
{
    FrmPrgCop f;
    f.show();
    f.txtRCopias->setText(m_copias);
    m_dialogs->messageAnswers = {7};  // no, do not create it
    f.cmdAceptar->click();
    QCOMPARE(m_dialogs->texts(), QStringList{" No existe la Carpeta de copias\r\n¿Desea crear la carpeta?"});
    QVERIFY(!QFile::exists(bv::copias::ficheroAjustes()));
    QVERIFY(m_cron->text().isEmpty());
    QVERIFY(!QFileInfo::exists(m_copias));
}

void TstFrmPrgCop::aceptar()
{
    FrmPrgCop f;
    f.show();
    f.txtRCopias->setText(m_copias);
    f.txtHora->setText(QStringLiteral("9"));
    f.txtMin->setText(QStringLiteral("5"));
    f.txtClave->setText(QStringLiteral("secreta"));
    m_dialogs->messageAnswers = {6};  // create the folder
    QVERIFY(m_cron->startDaemon());
    f.cmdAceptar->click();
    QVERIFY(QFileInfo(m_copias).isDir());
    QCOMPARE(m_dialogs->texts().last(),
             QStringLiteral("Se ha creado una tarea programada con la ejecución del programa de copias.\r\n"
                            "Debe revisar que el proceso se ejecuta correctamente."));
    QCOMPARE(ajustes("NomServidor"), QStringLiteral("SERVIDOR\\BRIVANE"));
    QCOMPARE(ajustes("RutaCopias"), m_copias);
    QCOMPARE(ajustes("AutenSql"), QStringLiteral("N"));
    QCOMPARE(ajustes("HoraInicio"), QStringLiteral("09:05:00"));
    QCOMPARE(ajustes("CopiasAuto"), QStringLiteral("S"));
    // The account's password is never kept: not in the settings, not in the task.
    QCOMPARE(ajustes("Clave"), QString());
    QVERIFY(!m_cron->text().contains(QStringLiteral("secreta")));
    QVERIFY(m_cron->text().contains(QStringLiteral("5 9 * * *")));
    // A second save replaces the task: one entry.
    f.txtHora->setText(QStringLiteral("22"));
    f.cmdAceptar->click();
    QCOMPARE(m_cron->text().count(QStringLiteral("RerozaDudevurIZE")), 1);
    QVERIFY(m_cron->text().contains(QStringLiteral("5 22 * * *")));
}

void TstFrmPrgCop::carpetaRelativa()
{
    // The task starts elsewhere than the manager: a folder typed relative to the manager's
    // folder is saved as the full path of the folder that was checked and created.
    const QString antes = QDir::currentPath();
    const auto volver = qScopeGuard([&] { QDir::setCurrent(antes); });
    QVERIFY(QDir::setCurrent(m_fixed->path() + "/Documentos"));
    FrmPrgCop f;
    f.show();
    f.txtRCopias->setText(QStringLiteral("Noche"));
    m_dialogs->messageAnswers = {6};  // create the folder
    f.cmdAceptar->click();
    const QString creada = m_fixed->path() + QStringLiteral("/Documentos/Noche");
    QVERIFY(QFileInfo(creada).isDir());
    QVERIFY(QDir::setCurrent(m_fixed->path()));
    QCOMPARE(bv::paths::local(ajustes("RutaCopias")), creada);
    QCOMPARE(f.txtRCopias->text(), QDir::toNativeSeparators(creada));
}

void TstFrmPrgCop::sinProgramador()
{
    // The entry is written, but no daemon runs to start it: the user is told so.
    QDir().mkpath(m_copias);
    FrmPrgCop f;
    f.show();
    f.txtRCopias->setText(m_copias);
    f.cmdAceptar->click();
    QVERIFY(m_cron->text().contains(QStringLiteral("RerozaDudevurIZE")));
    QCOMPARE(m_dialogs->texts().last(), QString::fromUtf8(bv::copias::kTareaSinProgramador));
}

void TstFrmPrgCop::tareaFallida()
{
    QDir().mkpath(m_copias);
    qputenv("CRONTAB_FAIL", "no se permite");
    FrmPrgCop f;
    f.show();
    f.txtRCopias->setText(m_copias);
    f.cmdAceptar->click();
    QVERIFY(m_dialogs->texts().last().startsWith(QStringLiteral("Error creando Tarea Programada. \r\n")));
    QCOMPARE(m_dialogs->messages.last().caption, QStringLiteral("Creando Tareas Programadas"));
    // The settings are written before the task, as they are.
    QCOMPARE(ajustes("RutaCopias"), m_copias);
}

void TstFrmPrgCop::horaImposible_data()
{
    QTest::addColumn<QString>("hora");
    QTest::addColumn<QString>("minuto");
    QTest::addColumn<QString>("campo");  // the field named and given the focus
    QTest::newRow("hour 24") << "24" << "00" << "txtHora";
    QTest::newRow("hour 99") << "99" << "" << "txtHora";
    QTest::newRow("no hour") << "" << "30" << "txtHora";
    QTest::newRow("minute 60") << "23" << "60" << "txtMin";
}

void TstFrmPrgCop::horaImposible()
{
    // A time no day has is refused before anything is written, naming the field.
    QFETCH(QString, hora);
    QFETCH(QString, minuto);
    QFETCH(QString, campo);
    QDir().mkpath(m_copias);
    FrmPrgCop f;
    f.show();
    f.txtRCopias->setText(m_copias);
    f.txtRCopias->setFocus();
    f.txtHora->setText(hora);
    f.txtMin->setText(minuto);
    f.cmdAceptar->click();
    QCOMPARE(m_dialogs->texts().size(), 1);
    QVERIFY2(m_dialogs->texts().first().startsWith(campo == "txtHora" ? "La hora de inicio no es válida"
                                                                       : "Los minutos de la hora de inicio no son válidos"),
             qPrintable(m_dialogs->texts().first()));
    QCOMPARE(f.focusWidget() ? f.focusWidget()->objectName() : QString(), campo);
    QVERIFY(!QFile::exists(bv::copias::ficheroAjustes()));
    QVERIFY(m_cron->text().isEmpty());
}

QTEST_MAIN(TstFrmPrgCop)
#include "tst_frmprgcop.moc"
