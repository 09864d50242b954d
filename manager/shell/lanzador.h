#pragma once
// Starting the suite's business programs: where each one lives, the executable's name by
// year, the command line that carries the current user, and the starts of the agenda and the
// document manager.

#include <QDate>
#include <QString>

#include <functional>

// True when the installation folder holds an entry (folder or file) named after the
// program's folder (BvOsi, BvFac, BvNom, BvRen, BvCon), without regard to case.
bool ProgramaInstalado(quint8 codigo);
// Starts the program of the code (1 to 5) for the current year; nothing for other codes.
void LanzarPrograma(quint8 codigo);
// True when the database Empresas exists and Empresas.dbo.TraspaDir has column X: the newer
// invoicing program is in use. Errors of the existence test reach the caller.
bool FacturacionNueva();
// True when carpeta\nombre exists; otherwise tells the user and answers false.
bool ExistePrograma(const QString &carpeta, const QString &nombre);

namespace bv {

// Folder and stem of a program's executable ("Bvnom\NomSql"); empty outside 1 to 5.
QString programStem(int codigo);
// The year a program's executable belongs to on `today` (income tax: the year before).
int programYear(int codigo, const QDate &today);
// The two year digits a program's installed files carry on `today`: income tax the year
// before, with its leading zero ("09" in 2010). The launcher and the register both use it.
QString programYearDigits(int codigo, const QDate &today);
// installFolder\stem<yy>.Exe for a year (last two digits of the year).
QString executableFor(const QString &installFolder, const QString &stem, int year);
// The older invoicing program of a year: FacSQL<yy>.Exe.
QString olderInvoicingName(int year);

// The executable, a blank, user code, ";", user name, ";" and the company key.
QString programCommandLine(const QString &executable, const QString &empresa = QStringLiteral("0"));
// <install>\vazov.exe code|auth | server
QString agendaCommandLine();
// <install>\vudav.exe <install>\DATOS;;;G;;;5;0;0;2011;S;code
QString docManagerCommandLine();

// The Windows path `ruta` as an existing ordinary file of this machine; empty when missing.
QString existingFile(const QString &ruta);
// Writes Regimen of section Confi of c:\dedazire\Nomina.ini; when it cannot, tells the user
// that payroll will not start and answers false.
bool grabarRegimen(const QString &letra);

// Starts a command line without waiting (show mode as on Windows: 3 maximised, 6 minimised
// without focus). When the program cannot be started the user is told and false returned.
// `alTerminar`, when given, runs once the program has ended, however it ended.
bool iniciarPrograma(const QString &linea, int modo = 3, const std::function<void()> &alTerminar = {});
// Sends the manager to the notification area (minimises the main window, when there is one).
void minimizarPrincipal();
// Brings the manager back from the notification area (or the taskbar), as the suite's programs
// ask when they close: the end of one started from the manager, even killed, gives it back.
void volverDelPrograma();

// The support telephone of the messages: the collaborator's, else the maker's.
QString telefonoSoporte();

} // namespace bv
