#pragma once
// Running other programs, opening documents, choosing folders, and the rewrite of a
// bulk-copy format file's first line.
//
// Command lines are written as on Windows (c:\dedazire\x.exe "arg with blanks" ...): the
// program is found through bv::paths::local() without regard to case.

#include <QObject>
#include <QString>

class QProcess;

// Starts the command line and waits for it while window events keep running. False, after
// the standard message "El programa: <línea> NO puede ser Ejecutado NO EXISTE.", when it
// cannot be started. True once it has ended, whatever its exit code; `codigoSalida` receives
// the code (-1 when it crashed).
bool Ejecutar(const QString &linea, quint8 modo = 1, int *codigoSalida = nullptr);

// Waits for a started process to end, letting window events run (no busy waiting).
void EsperarProceso(QProcess &proceso);

// Starts the command line and blocks until it ends. False, after the "Ejecución Batch"
// message, when it cannot be started. True once it has ended; `codigoSalida` receives its
// exit code (-1 when it crashed) so callers can tell a failed run.
bool EjecutarYEsperar(const QString &linea, int *codigoSalida = nullptr);
// The exit code of the command line, or -1 when it could not be started or crashed (the
// failure message is shown as by EjecutarYEsperar).
int EjecutarYEsperarCodigo(const QString &linea);

// Opens a file, folder, program or address with what the desktop associates with it.
// True when it was handed over; nothing is shown on failure.
bool AbrirDocumento(const QString &ruta, int modo = 1);

// Asks for a folder (through the dialog seam); the empty text when cancelled. With `red`
// the chooser starts in the folder where the desktop mounts network shares (when there is one).
QString ElegirCarpeta(QObject *propietario, const QString &titulo, long flags = 0,
                      bool red = false);
// The folder where network shares appear on this machine (the desktop's network mounts, else
// /mnt); empty when there is none.
QString CarpetaDeRed();

// Always False in the delivered program.
bool EnEntornoDesarrollo();

// Makes `esperada` the first line of <carpeta>\<fichero> (a bulk-copy format file) when the
// trimmed first line differs; the other lines stay. A copy is left as <name less 4>Tmp.fmt
// beside it; the format file is replaced atomically. Raises BvError when the file is missing
// or cannot be written.
void AjustarFicheroFmt(const QString &carpeta, const QString &fichero, const QString &esperada);
