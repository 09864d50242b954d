/*
 * Writes freedesktop launchers (.desktop files) for the suite. CarpetaEscritorio finds the user's
 * desktop folder. localTarget turns a target name into the path this machine runs. bvDesktopQuote
 * and oneLine keep each value inside its one key line of the file. CrearAccesoDirecto assembles
 * the [Desktop Entry] text, writes it atomically and marks it executable. AccesoEscritorio puts a
 * launcher on the desktop and shows the error box when any step fails.
 */
#include "accdir.h"

#include "dialogs.h"
#include "paths.h"
#include "process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

QString CarpetaEscritorio()
{
    // $BV_DESKTOP_DIR overrides everything and is only cleaned, not checked to exist.
    const QString forced = qEnvironmentVariable("BV_DESKTOP_DIR");
    if (!forced.isEmpty())
        return QDir::cleanPath(forced);
    QProcess p;
    p.start(QStringLiteral("xdg-user-dir"), {QStringLiteral("DESKTOP")});
    // xdg-user-dir's answer is used only after a normal exit with code 0 within 5 s, and only when
    // it names an existing folder. Otherwise the fallback ~/Desktop is returned unchecked;
    // AccesoEscritorio creates it.
    if (p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
        const QString dir = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        if (!dir.isEmpty() && QFileInfo(dir).isDir())
            return QDir::cleanPath(dir);
    }
    const QString home = QDir::homePath();
    if (home.isEmpty())
        return {};
    return home + QStringLiteral("/Desktop");
}

// Two escaping levels, inner first. For example, a"b%c becomes a\"b%%c for Exec, and then the
// backslash is doubled for the string value. The result is "a\\"b%%c".
QString bvDesktopQuote(const QString &arg)
{
    // Exec quoting: a double-quoted argument with \ " ` $ escaped; % doubled.
    QString out;
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += c;
    }
    // In a desktop file's string value a backslash is itself escaped.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

namespace {

// The lookup order is: the launcher's program resolution, then the local path if it is a file,
// then the same path without a final ".exe" of any case ("bvdoc.EXE" → "bvdoc"). When nothing
// exists, the local path is still returned.
QString localTarget(const QString &target)
{
    // The suite's programs are built without ".exe": found as the launcher finds them.
    const QString programa = bv::process::resolveProgram(target);
    if (!programa.isEmpty())
        return programa;
    const QString p = bv::paths::local(target);
    if (QFileInfo(p).isFile())
        return p;
    if (p.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
        const QString bare = bv::paths::local(target.left(target.size() - 4));
        if (QFileInfo(bare).isFile())
            return bare;
    }
    return p;
}

// The fixed folder this run works on when the manager would not find it by itself: the
// shortcut then starts the manager with it.
QString fixedFolderToCarry()
{
    // The folder is carried only when it differs, after cleaning and making it absolute, from
    // ~/.local/share/dedazire. Otherwise the launched program finds it by itself.
    const QString set = qEnvironmentVariable("DEDAZIRE_DIR");
    if (set.isEmpty())
        return {};
    const QString dir = QDir::cleanPath(QDir(set).absolutePath());
    // the folder bv::paths::fixedFolder() gives without the variable
    const QString porDefecto = QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share/dedazire"));
    return dir == porDefecto ? QString() : dir;
}

// A line break would end the key's value and start a new line in the launcher, so breaks become
// spaces.
QString oneLine(QString s)
{
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s;
}

} // namespace

bool CrearAccesoDirecto(QString &ruta, const QString &destino, const QString &argumentos,
                        const QString &descripcion, const QString &teclaRapida, int mostrar,
                        const QString &carpetaTrabajo, const QString &icono, int indiceIcono)
{
    Q_UNUSED(mostrar);
    Q_UNUSED(indiceIcono);
    // `ruta` is in/out: the caller gets back the path actually written.
    if (!ruta.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
        ruta += QStringLiteral(".desktop");
    // The hotkey is only validated, before anything is written. Its value is not put into the
    // launcher.
    if (!teclaRapida.isEmpty()) {
        bool ok = false;
        teclaRapida.toInt(&ok);
        if (!ok)
            return false;
    }
    // Name is the file name before its last dot: "Gestor.desktop" → "Gestor".
    const QString name = QFileInfo(ruta).completeBaseName();
    QString exec = bvDesktopQuote(localTarget(destino));
    const QString fijo = fixedFolderToCarry();
    // For example, the line becomes env "DEDAZIRE_DIR=/srv/docs" "/opt/bv/bvdoc".
    if (!fijo.isEmpty())
        exec = QStringLiteral("env ") + bvDesktopQuote(QStringLiteral("DEDAZIRE_DIR=") + oneLine(fijo)) + QLatin1Char(' ') + exec;
    if (!argumentos.isEmpty())
        exec += QLatin1Char(' ') + oneLine(argumentos);
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    text += QStringLiteral("Name=") + oneLine(name) + QLatin1Char('\n');
    if (!descripcion.isEmpty())
        text += QStringLiteral("Comment=") + oneLine(descripcion) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + exec + QLatin1Char('\n');
    if (!carpetaTrabajo.isEmpty())
        text += QStringLiteral("Path=") + oneLine(bv::paths::local(carpetaTrabajo)) + QLatin1Char('\n');
    if (!icono.isEmpty())
        text += QStringLiteral("Icon=") + oneLine(bv::paths::local(icono)) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");

    // QSaveFile writes to a temporary file and renames it only on commit. A failed open or commit
    // leaves nothing at `ruta`.
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text.toUtf8());
    if (!f.commit())
        return false;
    // Desktops run only launchers marked executable.
    QFile::setPermissions(ruta, QFile::permissions(ruta) | QFileDevice::ExeOwner |
                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

bool AccesoEscritorio(const QString &nombre, const QString &destino, QString &icono)
{
    const QString desktop = CarpetaEscritorio();
    // `icono` is in/out: a missing icon file is cleared so the launcher gets no Icon line, and the
    // caller sees that.
    if (icono.isEmpty() || !QFileInfo(bv::paths::local(icono)).isFile())
        icono.clear();
    QString ruta = desktop + QLatin1Char('/') + nombre;
    // An empty desktop path fails before any file is attempted. mkpath creates the folder when it
    // is missing.
    bool ok = !desktop.isEmpty() && QDir().mkpath(desktop);
    if (ok)
        ok = CrearAccesoDirecto(ruta, destino, {}, {}, {}, 1, {}, icono, 0);
    if (!ok) {
        // Flags 64 select the information style of the standard box.
        bv::StandardRequest r;
        r.text = QStringLiteral("Error creando el acceso directo a: ") + localTarget(destino);
        r.flags = 64;
        r.title = QStringLiteral("Mensaje");
        bv::dialogs().standardBox(r);
    }
    return ok;
}
