/*
 * Lists a folder's immediate subfolders, and its files whose names match wildcard patterns,
 * leaving out every name that starts with '.'. On Unix the folder is read with opendir and
 * readdir, and each entry is stat'ed relative to the open folder's descriptor; elsewhere
 * QDirIterator does the same work. Patrones is built once per listing and splits plain "*.ext"
 * endings from general wildcards. subcarpetasPorEnlaces answers whether a folder has subfolders
 * from its link count, and reads the folder only when that count says nothing.
 */
#include "listado.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bv::listado {

namespace {

// Case-blind wildcard patterns; an empty list or "*.*"/"*" matches everything.
class Patrones
{
public:
    // A blank pattern is skipped; a single "*" or "*.*" makes the set match everything at once and
    // ends the loop, whatever patterns came before it.
    explicit Patrones(const QStringList &patrones)
    {
        for (const QString &p : patrones) {
            const QString t = p.trimmed();
            if (t.isEmpty()) continue;
            if (t == QLatin1String("*.*") || t == QLatin1String("*")) {
                m_todos = true;
                return;
            }
            // Only "*." followed by text with no '*' or '?' becomes an ending: "*.pdf" stores
            // ".pdf", while "*.p?f" goes to the expressions.
            if (t.startsWith(QLatin1String("*.")) && !t.mid(1).contains(QLatin1Char('*'))
                && !t.contains(QLatin1Char('?'))) {
                m_finales << t.mid(1);  // "*.pdf": a plain ending
                continue;
            }
            m_expresiones << QRegularExpression(
                QRegularExpression::wildcardToRegularExpression(t, QRegularExpression::UnanchoredWildcardConversion),
                QRegularExpression::CaseInsensitiveOption);
        }
        // A list that holds only blank patterns leaves both lists empty, so it matches everything,
        // as an empty list does.
        m_todos = m_finales.isEmpty() && m_expresiones.isEmpty();
    }

    bool coincide(const QString &nombre) const
    {
        if (m_todos) return true;
        for (const QString &f : m_finales)
            if (nombre.endsWith(f, Qt::CaseInsensitive)) return true;
        for (const QRegularExpression &e : m_expresiones) {
            const auto m = e.match(nombre);
            // The expression is unanchored, so the match must start at 0 and cover the whole name:
            // "a?c" finds "abc" in "abcd" but that name is refused.
            if (m.hasMatch() && m.capturedStart() == 0 && m.capturedLength() == nombre.size())
                return true;
        }
        return false;
    }

private:
    bool m_todos = false;
    QStringList m_finales;
    QList<QRegularExpression> m_expresiones;
};

#ifdef Q_OS_UNIX
// Whether a folder whose status is `st` holds a subfolder. A folder's link count is 2 plus
// its subfolders on the usual Unix file systems; where it says nothing (below 2) the folder
// is read.
bool subcarpetasPorEnlaces(int dirfd, const char *nombre, const struct stat &st)
{
    // A count of exactly 2 means no subfolders and more means some, since each subfolder's ".."
    // links back; 0 or 1 falls through to reading the folder.
    if (st.st_nlink >= 2) return st.st_nlink > 2;
    const int fd = ::openat(dirfd, nombre, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR *d = ::fdopendir(fd);
    // On failure fdopendir leaves the descriptor open, so it is closed here; after success
    // closedir releases both.
    if (!d) {
        ::close(fd);
        return false;
    }
    bool hay = false;
    while (dirent *e = ::readdir(d)) {
        // Hidden folders, and "." and "..", never count as subfolders.
        if (e->d_name[0] == '.') continue;
        bool carpeta = e->d_type == DT_DIR;
        // Without a type from readdir, or for a link, fstatat follows the name, so a link to a
        // folder counts as a subfolder.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat s;
            carpeta = ::fstatat(::dirfd(d), e->d_name, &s, 0) == 0 && S_ISDIR(s.st_mode);
        }
        if (carpeta) {
            hay = true;
            break;
        }
    }
    ::closedir(d);
    return hay;
}

// Calls cadaEntrada for each entry whose name does not start with '.', passing the open folder's
// descriptor for *at calls; returns false when the folder cannot be opened.
template <class F>
bool recorrer(const QString &carpeta, F &&cadaEntrada)
{
    DIR *d = ::opendir(QFile::encodeName(carpeta).constData());
    if (!d) return false;
    const int fd = ::dirfd(d);
    while (dirent *e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        cadaEntrada(fd, e);
    }
    ::closedir(d);
    return true;
}
#endif

} // namespace

QList<Carpeta> subcarpetas(const QString &carpeta, bool conSubcarpetas)
{
    QList<Carpeta> r;
    if (carpeta.isEmpty()) return r;
#ifdef Q_OS_UNIX
    // The result of recorrer is ignored: an unreadable folder simply gives an empty list.
    recorrer(carpeta, [&](int fd, dirent *e) {
        struct stat st;
        bool leido = false;
        // Only folders, unknown types and links can turn out to be folders; other entries are
        // dropped without a stat.
        if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) return;
        // A DT_DIR entry needs a stat only for its link count; any other type is stat'ed,
        // following links, and kept only when it resolves to a folder.
        if (e->d_type != DT_DIR || conSubcarpetas) {
            if (::fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode)) return;
            leido = true;
        }
        Carpeta c;
        c.nombre = QFile::decodeName(e->d_name);
        // With conSubcarpetas every kept entry has been stat'ed, so st is filled before it is
        // read.
        if (conSubcarpetas && leido) c.tieneSubcarpetas = subcarpetasPorEnlaces(fd, e->d_name, st);
        r.append(c);
    });
#else
    QDirIterator it(carpeta, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        Carpeta c;
        c.nombre = it.fileName();
        if (c.nombre.startsWith(QLatin1Char('.'))) continue;
        if (conSubcarpetas) c.tieneSubcarpetas = tieneSubcarpetas(it.filePath());
        r.append(c);
    }
#endif
    return r;
}

bool tieneSubcarpetas(const QString &carpeta)
{
    if (carpeta.isEmpty()) return false;
#ifdef Q_OS_UNIX
    struct stat st;
    const QByteArray c = QFile::encodeName(carpeta);
    // stat follows links, so a link to a folder is answered for its target; a missing path or a
    // non-folder gives false.
    if (::stat(c.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return subcarpetasPorEnlaces(AT_FDCWD, c.constData(), st);
#else
    QDirIterator it(carpeta, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (!it.fileName().startsWith(QLatin1Char('.'))) return true;
    }
    return false;
#endif
}

QList<Fichero> ficheros(const QString &carpeta, const QStringList &patrones)
{
    QList<Fichero> r;
    if (carpeta.isEmpty()) return r;
    const Patrones pat(patrones);
#ifdef Q_OS_UNIX
    recorrer(carpeta, [&](int fd, dirent *e) {
        // The name is matched before any stat, so a name that does not match costs no system call.
        if (e->d_type == DT_DIR) return;
        const QString nombre = QFile::decodeName(e->d_name);
        if (!pat.coincide(nombre)) return;
        struct stat st;
        // fstatat follows links: a link to a regular file is listed with its target's size and
        // time, while broken links and links to anything else are dropped.
        if (::fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) return;
        Fichero f;
        f.nombre = nombre;
        f.tamano = st.st_size;
        // Milliseconds since the epoch, the same unit as on the other path: 5 s and 250000000 ns
        // give 5250.
        f.modificado = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        r.append(f);
    });
#else
    QDirIterator it(carpeta, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (fi.fileName().startsWith(QLatin1Char('.')) || !pat.coincide(fi.fileName())) continue;
        r.append({fi.fileName(), fi.size(), fi.lastModified().toMSecsSinceEpoch()});
    }
#endif
    return r;
}

} // namespace bv::listado
