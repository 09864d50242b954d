#pragma once
// Start-up of the manager: the settings load, the collaborator's branding and the
// decisions start-up takes, kept apart from the windows so that they can be tested.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace bv {

// An executable of the installation, `name` as the system writes it ("rovevuzu.exe",
// "ActuBrivane.exe"): found in `folder` (or a subfolder path such as "dovirizovir\rovevuzu.exe")
// without regard to case, with or without its ".exe" ending. Empty when missing.
QString findExecutable(const QString &folder, const QString &name);

// The staged copy of the manager (dovirizovir\rovevuzu.exe) when it is strictly newer than
// the installed rovevuzu.exe; empty otherwise (also when the installed one is missing).
QString newerStagedManager(const QString &installFolder);

enum class StagedUpdate {
    None,          // nothing newer staged, or the user said no: go on starting
    UpdaterStarted, // the self-updater runs: end now
    UpdaterMissing, // said yes but there is no self-updater: told so, go on starting
};
// Offers a staged newer manager and hands it to the self-updater.
StagedUpdate offerStagedUpdate(const QString &installFolder);

// The moment the splash may close when shown at `shown`: the whole second nearest to two
// seconds later (between 1.5 and 2.5 seconds), across midnight too.
QDateTime splashDeadline(const QDateTime &shown);

// The business programs' settings files in the fixed folder, in the order the server
// fallback reads them.
QStringList productIniFiles();

// The maker's contact data, used when there is no collaborator.
QString makerPhone();
QString makerMail();
QString makerWeb();

// Portal and update addresses (start-up step 2).
void setPortalAddresses();

} // namespace bv

// Reads server, authentication and internet flag; falls back to the business programs'
// files for the server; opens the settings dialog when the settings are unusable.
void LeerServidor();
// The settings load; true when the connection test succeeded.
bool CargarConfiguracion(bool permitirConfi);
// Collaborator branding from datos\colabora.ini, else the maker's data.
void CargarColaborador();
