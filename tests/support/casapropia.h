#pragma once
// A home of the test's own: HOME, the XDG folders (settings, data, cache, state, runtime) and
// the fixed folder (DEDAZIRE_DIR) point into one temporary folder that goes when the test ends.
// What the test, the toolkit (the file dialog's history, the font cache, the runtime folder) and
// the programs it starts write stays there, out of the user's home and the system's temporary
// folder. The application object reads them as it starts: make it a static object of the
// test's file, so that it comes before the application and goes after it.
//
//     static const bv::test::CasaPropia casa;

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace bv::test {

class CasaPropia
{
public:
    CasaPropia()
        : m_dir(QDir::tempPath() + QStringLiteral("/bv-casa-XXXXXX"))
    {
        const QString casa = m_dir.path();
        qputenv("HOME", QFile::encodeName(casa));
        const struct
        {
            const char *variable, *carpeta;
        } carpetas[] = {{"XDG_CONFIG_HOME", "/.config"},     {"XDG_DATA_HOME", "/.local/share"},
                        {"XDG_CACHE_HOME", "/.cache"},       {"XDG_STATE_HOME", "/.local/state"},
                        {"XDG_RUNTIME_DIR", "/runtime"}};
        for (const auto &c : carpetas) {
            const QString ruta = casa + QLatin1String(c.carpeta);
            QDir().mkpath(ruta);
            qputenv(c.variable, QFile::encodeName(ruta));
        }
        // the toolkit takes a runtime folder only when it is its owner's alone
        QFile::setPermissions(casa + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("DEDAZIRE_DIR", QFile::encodeName(casa + QStringLiteral("/.local/share/dedazire")));
    }
    CasaPropia(const CasaPropia &) = delete;
    CasaPropia &operator=(const CasaPropia &) = delete;

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace bv::test
