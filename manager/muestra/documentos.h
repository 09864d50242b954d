#pragma once
// The sample's document store: the document manager's folders below the data folder
// (VuDav/General, VuDav/<company>/, its private folder, VuDav/<client>/, and the company's
// private folder of each client) with a few documents, and the templates folder
// VuDav/PlantillasDoc with one Plantilla.<type> per kind of new document.

#include <QString>
#include <QStringList>

namespace bv::muestra {

// The template types, as the new-document dialog names them.
QStringList tiposPlantilla();

// Writes the store below `datos`. False, with the file that failed in `error`.
bool crearAlmacenDocumentos(const QString &datos, QString *error);

// A zip archive of `entradas` (path inside the archive, contents), stored without
// compression in the order given: the form an OpenDocument file needs (its "mimetype" first).
QByteArray zipSinComprimir(const QList<QPair<QString, QByteArray>> &entradas);

} // namespace bv::muestra
