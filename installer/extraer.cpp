#include "extraer.h"

#include "archiver.h"

#include <QDir>
#include <QFileInfo>

namespace bv {

ExtractResult extraerPaquete(const QString &archivo, const QString &destino, const std::function<void()> &progress)
{
    // Folder trees, all or nothing: regular files and folders only, no links, devices or FIFOs,
    // usual modes, each file renamed into place once the whole package has read cleanly; a full
    // disk or an absurd expansion stops it with a Spanish message.
    archiver::ExtractOptions op;
    op.layout = archiver::Layout::Tree;
    QStringList escritos;
    const archiver::Result r = archiver::extract(
        archivo, destino, op,
        [&](const archiver::Progress &) {
            if (progress)
                progress();
            return true;
        },
        &escritos);
    ExtractResult out;
    out.ok = r.ok;
    for (const QString &e : escritos)
        if (QFileInfo(QDir(destino).filePath(e)).isFile())
            ++out.files;
    out.error = r.error;
    return out;
}

} // namespace bv
