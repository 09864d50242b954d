// Prepares a sample installation: an installation folder with VurUdo.ini and the shipped
// copies of the databases (made here from the schema scripts by the embedded engine, with
// sample users, companies and tasks), and a workstation folder naming the embedded engine.
//
//   bvmuestra <installation folder> <fixed folder>

#include "basedatos.h"
#include "esquema.h"
#include "ficini.h"
#include "motor.h"
#include "motorsqlite.h"
#include "paths.h"
#include "scrambler.h"
#include "sysnames.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Usage and failure messages go to this stream; main returns 2 for bad usage and 1 for any
// failure.
QTextStream err(stderr);

// The shipped databases and the scripts that build them.
struct Shipped
{
    QString database;  // as the engine names it
    QString file;      // as the installation ships it
};
// For two databases the engine name and the shipped file name differ only in case. The file name
// gives the copy's name below, e.g. Empresas is shipped as datos/empresas.mdf.cop.
const QList<Shipped> kShipped{{"Comun", "Comun"},
                              {"Brivane", "Brivane"},
                              {"EmpreConta", "empreconta"},
                              {"Empresas", "empresas"}};

// Paints a 400 x 233 picture, with a blue gradient band holding the name, a subtitle and a
// tagline, and saves it as BMP.
void splash(const QString &file)
{
    QImage img(400, 233, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 400, 0);
    g.setColorAt(0, QColor(0x1f, 0x5f, 0xa8));
    g.setColorAt(1, QColor(0x4f, 0x9f, 0xe0));
    p.fillRect(QRect(0, 0, 400, 70), g);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(20, 0, 380, 70), Qt::AlignVCenter, QStringLiteral("Brivane"));
    f.setPixelSize(18);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(0x1f, 0x3f, 0x68));
    p.drawText(QRect(20, 90, 370, 30), Qt::AlignLeft, QStringLiteral("Gestor de aplicaciones"));
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(Qt::darkGray);
    p.drawText(QRect(20, 190, 370, 20), Qt::AlignLeft,
               QStringLiteral("Gestión integral para asesorías y despachos"));
    p.end();
    img.save(file, "BMP");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "uso: bvmuestra <carpeta de instalación> <carpeta fija>\n";
        return 2;
    }
    // Both paths are made absolute first, so the folders written into the settings and the path
    // printed at the end do not depend on the working directory.
    const QString install = QDir(args[1]).absolutePath();
    const QString fixed = QDir(args[2]).absolutePath();
    const QString datos = install + QStringLiteral("/datos");
    QDir().mkpath(datos);
    QDir().mkpath(install + QStringLiteral("/img"));
    QDir().mkpath(fixed);
    // The folders the settings dialog checks on accept: print modules and telematic submissions.
    const QString modelos = install + QStringLiteral("/Modelos");
    const QString aeat = fixed + QStringLiteral("/AEAT");
    QDir().mkpath(modelos);
    QDir().mkpath(aeat);

    // The server name is this computer's name followed by \BRIVANE. Both instances made below use
    // it, and it is written as NomServidor.
    const QString server = bv::computerName() + QStringLiteral("\\BRIVANE");
    try {
        // The databases are made in an instance of their own, then shipped as copies.
        QTemporaryDir maker;
        // DEDAZIRE_DIR points at the temporary folder before createInstance runs. The temporary
        // folder is removed when maker leaves scope at the end of the try.
        qputenv("DEDAZIRE_DIR", maker.path().toUtf8());
        bv::db::setEngineKind(bv::db::EngineKind::Embedded);
        const QString master = bv::ConnectionString::build(QStringLiteral("S"), QStringLiteral("master"), server);
        bv::db::engine().createInstance(bv::ConnectionString::parse(master));
        // Each shipped database is created through the master connection before any script runs
        // against it.
        for (const Shipped &s : kShipped)
            EjecutarSql(QStringLiteral("CREATE DATABASE ") + s.database, master);
        auto runScript = [&](const QString &script, const QString &database) {
            const QString cs = bv::ConnectionString::build(QStringLiteral("S"), database, server);
            for (const QString &st : bv::schemaStatements(script))
                EjecutarSql(st, cs);
        };
        // Only scripts whose database matches a shipped one, ignoring case, are run, in the order
        // schemaScripts lists them. The sample-data script runs last, on Brivane only.
        for (const bv::SchemaScript &sc : bv::schemaScripts())
            for (const Shipped &s : kShipped)
                if (sc.database.compare(s.database, Qt::CaseInsensitive) == 0)
                    runScript(sc.name, s.database);
        runScript(bv::sampleScriptName(), QStringLiteral("Brivane"));
        // All connections are closed before the database files are copied from disk.
        bv::db::engine().closeAll();

        // Each database file is copied to name.mdf.cop in datos. An older copy is removed first,
        // because QFile::copy does not overwrite. An empty _log.ldf.cop is created beside each
        // copy. A missing file, a failed copy or a log that cannot be created throws, and main
        // returns 1.
        for (const Shipped &s : kShipped) {
            const QString file = bv::db::SqliteEngine::databaseFile(server, s.database);
            const QString cop = datos + QLatin1Char('/') + s.file + QStringLiteral(".mdf.cop");
            const QString log = datos + QLatin1Char('/') + s.file + QStringLiteral("_log.ldf.cop");
            QFile::remove(cop);
            if (file.isEmpty() || !QFile::copy(file, cop))
                throw BvError(0, QStringLiteral("bvmuestra"), QStringLiteral("No se puede copiar ") + s.database);
            QFile l(log);
            if (!l.open(QIODevice::WriteOnly))
                throw BvError(0, QStringLiteral("bvmuestra"), QStringLiteral("No se puede crear ") + log);
        }
        // the workstation's own instance, where the first start attaches the shipped copies
        bv::db::engine().closeAll();
        // The workstation instance uses the same master connection string, now with DEDAZIRE_DIR
        // set to the fixed folder.
        qputenv("DEDAZIRE_DIR", fixed.toUtf8());
        bv::db::engine().createInstance(bv::ConnectionString::parse(master));
    } catch (const BvError &e) {
        err << "bvmuestra: " << e.descripcion() << "\n";
        return 1;
    }

    // Shared settings go to the installation folder and the machine's own settings to the fixed
    // folder. The && chain stops at the first write that fails. Pedusu and BloqueoApli pass
    // through Codificar, while the machine keys are stored as given.
    const QString shared = install + QStringLiteral("/VurUdo.ini");
    const QString machine = fixed + QStringLiteral("/VurUdo.ini");
    bool ok = GrabarIni("Confi", "NomServidor", server, shared)
        && GrabarIni("Confi", "Pedusu", Codificar(QStringLiteral("N")), shared)
        && GrabarIni("Confi", "BloqueoApli", Codificar(QStringLiteral("N")), shared)
        && GrabarIni("Confi", "MotorSql", QStringLiteral("SQLite"), machine)
        && GrabarIni("Confi", "AutenSql", QStringLiteral("S"), machine)
        && GrabarIni("Confi", "ConInter", QStringLiteral("N"), machine)
        && GrabarIni("Confi", "RutaPdf", modelos, machine)
        && GrabarIni("Confi", "RutaInter", aeat, machine);
    if (!ok) {
        err << "bvmuestra: no se pueden escribir los ficheros de configuración\n";
        return 1;
    }
    // The splash picture is written only after every setting has been written.
    splash(install + QStringLiteral("/img/splash.bmp"));
    QTextStream(stdout) << "Instalación de muestra preparada en " << install << " (servidor " << server
                        << ")\n";
    return 0;
}
