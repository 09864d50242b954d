#pragma once
// Extraction of a package (zip, 7z, RAR...) into a folder, with full paths, replacing files.
// Entries whose path would leave the target folder (absolute, "..", links pointing out) are
// refused: nothing of such a package is written.

#include <QString>
#include <functional>

namespace bv {

struct ExtractResult
{
    bool ok = false;
    int files = 0;
    QString error;  // why it failed, for the message
};

// `progress` is called between entries (the caller lets window events run there).
ExtractResult extraerPaquete(const QString &archivo, const QString &destino,
                             const std::function<void()> &progress = {});

} // namespace bv
