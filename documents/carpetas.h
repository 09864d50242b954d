#pragma once
// The document store below the data folder: VuDav with General, a folder per company NIF
// (holding the company's private folder, named like its NIF, and Privado with a folder per
// client), a folder per client NIF and PlantillasDoc (templates, shipped with the installation).

#include <QString>

// Whether a name is one of the store's own folders (General, PlantillasDoc, Privado),
// without regard to case, as the store's folders are found.
bool NombreDeCarpetaDelAlmacen(const QString &nombre);

// Whether a NIF can name a folder of the store: not empty, not "." or "..", not the name of one
// of the store's own folders (the NIF would take that folder as its own), no separator, no
// character Windows refuses in a name (< > : " | ? * and control characters) and no blank or
// dot at its end (Windows would drop them and the name would meet another folder).
bool NifValidoComoCarpeta(const QString &nif);

// True when NifValidoComoCarpeta; otherwise says so in the message box ("El NIF del cliente" or
// "de la empresa") and gives False.
bool AceptarNif(const QString &nif, bool cliente);

// The folder `nombre` inside `padre`, found without regard to case among the folders only (a
// file of that name, such as the program beside its store, is passed over); when there is
// none, padre/nombre as given. An exact match wins over one of another case.
QString CarpetaSinMayusculas(const QString &padre, const QString &nombre);

// The store's root for a data folder as the command line gives it (Windows form accepted):
// a path of this machine, an existing VuDav folder found without regard to case.
QString RaizAlmacen(const QString &rutaDatos);

// Empties CarpetaGeneral, CarpetaPublica and CarpetaPrivada of DocState and makes what is
// missing of the store for its RutaDatos, SoloGenerales, NifEmpresa and NifCliente, setting the
// three folders (paths of this machine) as it goes. False at the first step that fails: a
// folder that cannot be made, or a NIF that cannot name a folder (refused with a message);
// the fields not reached stay empty. Existing folders and files are never touched.
// With `error`, a folder that cannot be made (or a missing data folder) is described there;
// a refused NIF has already been reported and leaves it empty.
bool PrepararCarpetas(QString *error = nullptr);
