#pragma once
// Pictures of the document manager's windows: file types by extension (the browser's and the
// import picker's lists), folders, starting places and the toolbar buttons. They come from
// the installed icon theme where it has one and are drawn otherwise.

#include <QIcon>
#include <QString>

namespace bv::docs {

// The browser list's picture number for a file name, by its last three characters
// (DOC 19; DOT, ODT, ODS 23; PDF, FDF 4; TIF 21; XLS 18; MDB 2; BMP 20; JPG 24; EXE 25;
// ZIP, RAR 26; TXT 27; anything else 5).
int IndiceIcono(const QString &nombre);
// The picture of a number of the browser list.
QIcon iconoLista(int indice);
// Folder pictures of the trees: 1 and 2.
QIcon iconoCarpeta(int indice);
// The import picker's file pictures (3 Word, 4 PDF, 5 other, 6 TIF).
QIcon iconoSelector(int indice);
// The import picker's place pictures (1 floppy, 2 fixed, 3 disc, 4 removable, 5 missing,
// 6 network).
QIcon iconoUnidad(int indice);

enum class BotonDoc {
    AnadirDocumento, BorrarDocumento, AbrirDocumento, ExportarDocumento, EnviarCorreo,
    NuevoDocumento, AnadirCarpeta, BorrarCarpeta
};
QIcon iconoBoton(BotonDoc boton);

} // namespace bv::docs
