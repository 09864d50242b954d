#pragma once
// Windows of the shell that other parts of the manager provide (settings dialog, launcher,
// program launching). Until one is installed its hook does nothing.

#include <QString>
#include <functional>
#include <utility>

class BvLabel7;
class QWidget;
class Frmini1;

namespace bv {

struct ShellHooks
{
    // The settings dialog, shown modally.
    std::function<void()> showSettings;
    // Creates the launcher inside the main window and shows it.
    std::function<void(Frmini1 *)> showLauncher;
    // Readies, while the splash is up, what the launcher needs that is slow to start and shows
    // nothing (the web engine).
    std::function<void()> prepareLauncher;
    // Readies the main window, before its first show, for the launcher it will hold (the
    // web view's drawing needs a native window of its own kind).
    std::function<void(Frmini1 *)> prepareMainWindow;
    // Starts a business program by its code (1 to 5); LanzarPrograma when not set.
    std::function<void(int)> launchProgram;
    // The launcher's home page (its option 4).
    std::function<void()> launcherHome;

    // The internet check (sets ConInter to "S" or "N"), shown modally.
    std::function<void()> checkInternet;
    // The update check of the background check: the empty text when nothing newer exists.
    // It empties and fills the tooltip text of the launcher's label LblAvi itself.
    std::function<QString(BvLabel7 *LblAvi)> checkUpdates;
    // Windows of the companies, updates and backup parts, shown by the launcher's menu.
    std::function<void()> showCompanies;       // company register, modeless child
    std::function<void()> showUsers;           // users window, modal
    // The client search, modal: the tax id typed or found (Tcli) and the address number.
    std::function<std::pair<QString, int>()> searchClient;
    std::function<void(const QString &nif, quint8 ndir)> showClientCard;  // modeless child
    std::function<void()> showUpdateWizard;    // update wizard, modal
    std::function<void()> showCopyWizard;      // copy wizard, modal
    std::function<void()> showRestoreWizard;   // restore wizard, modal
    // The support incident mail, modal: the copy archive to attach and the program's text.
    std::function<void(const QString &ficCopia, const QString &pgm)> showSupportMail;
};

ShellHooks &shellHooks();

// Runs a hook when it is installed.
template <typename F, typename... A>
void callHook(const F &f, A &&...args)
{
    if (f)
        f(std::forward<A>(args)...);
}

} // namespace bv
