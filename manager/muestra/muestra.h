#pragma once
// The sample installation: a firm's installation of the whole suite, for trying it and for
// the tests that go through every program.
//
//   <installation>/VurUdo.ini, img/, datos/ (shipped copies of the suite's databases, the
//                 business programs' databases, Copias.ini, the document store VuDav/ with
//                 its templates), BvOsi/ BvFac/ BvNom/ BvRen/ BvCon/ (stand-in programs)
//   <installation>/portal/portal.rar: the installer's package, made once the programs are in
//                 place (crearPaqueteInstalador)
//   <fixed>/      VurUdo.ini (with the account at the update service), the business programs' settings files, Copias.ini, copias/
//                 (the backup folder), sql/BRIVANE/ (the embedded engine's instance, holding
//                 the business programs' databases; the manager's first start attaches the
//                 shipped ones)

#include <QString>
#include <QStringList>

namespace bv::muestra {

// The sample's server: this computer's instance BRIVANE.
QString servidor();

// The business programs' folders, in program code order (1 to 5).
QStringList carpetasProgramas();

// The business programs' databases the sample attaches, for the year `ano` (normally the
// current one) and the year before.
QStringList basesProgramas(int ano);

// Builds the sample in `instalacion` and `fija`, for the clock's current year. Refuses an
// installation folder that already holds VurUdo.ini: a sample is never made over another
// installation. `programa` is the stand-in program the business programs' starters run (may
// be empty: they then only log their command line). False, with the reason in `error`, when
// something could not be made. The environment's DEDAZIRE_DIR is left as it was.
bool crear(const QString &instalacion, const QString &fija, const QString &programa, QString *error);

// The installer's package beside the sample's programs: portal/portal.rar (a zip archive, as
// the installer reads any archive) holding the suite's programs and start pages found in
// `instalacion`, for a server install. False, with the reason, when the manager is not
// there or the archive cannot be written.
bool crearPaqueteInstalador(const QString &instalacion, QString *error);

} // namespace bv::muestra
