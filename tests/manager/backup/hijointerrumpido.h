#pragma once
// Tests that kill a backup or a restore halfway: the test program starts itself again as the
// child doing the work, with "fixed|install|server|..." in an environment variable, and kills
// it once it says it is under way. A large database gives the child time to be stopped.

#include "../shell/shelltestdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

// Creates `name` with a table t of 16385 rows (some 16 MB); returns its connection string.
inline QString createLargeDatabase(ShellTestDb &db, const QString &name)
{
    db.createDatabase(name);
    const QString cadena = bv::ConnectionString::build(QStringLiteral("S"), name, appState().NomServidor);
    EjecutarSql(QStringLiteral("CREATE TABLE t (id int NULL, texto nvarchar(600) NULL)"), cadena);
    EjecutarSql(QStringLiteral("INSERT INTO t (id, texto) VALUES (1, N'") + QString(500, QChar(u'Ñ')) +
                    QStringLiteral("')"),
                cadena);
    for (int i = 0; i < 14; ++i)
        EjecutarSql(QStringLiteral("INSERT INTO t SELECT * FROM t"), cadena);
    return cadena;
}

// In the child: the fixed and installation folders and the server the parent passed in `var`,
// with the connection strings built. Returns all the parts passed.
inline QStringList startChildFrom(const char *var)
{
    const QStringList args = qEnvironmentVariable(var).split(QLatin1Char('|'));
    qputenv("DEDAZIRE_DIR", args.value(0).toUtf8());
    bv::paths::setInstallFolder(args.value(1));
    AppState &s = appState();
    s.RutaInstalacion = args.value(1);
    s.NomServidor = args.value(2);
    s.AutenSql = QStringLiteral("S");
    CrearCadenasConexion();
    return args;
}

// In the parent: starts the child with `var` set to the folders of `db`, the server and `extra`,
// and kills it (SIGKILL) once it writes `word`. An empty string when it was killed there; else
// what went wrong, with what the child wrote.
inline QString killChildAt(const ShellTestDb &db, const char *var, const QString &extra, const QByteArray &word,
                           int timeoutMs)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(var), db.fixed + QLatin1Char('|') + db.install + QLatin1Char('|') +
                                             appState().NomServidor + QLatin1Char('|') + extra);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForStarted())
        return QStringLiteral("the child did not start");
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    while (!out.contains(word) && child.state() == QProcess::Running && waited.elapsed() < timeoutMs) {
        child.waitForReadyRead(100);
        out += child.readAllStandardOutput();
    }
    if (!out.contains(word))
        return QString::fromUtf8(out + child.readAllStandardError());
    if (child.state() != QProcess::Running)
        return QStringLiteral("the child had ended: ") + QString::fromUtf8(out);
    ::kill(pid_t(child.processId()), SIGKILL);
    if (!child.waitForFinished())
        return QStringLiteral("the killed child did not end");
    return {};
}
