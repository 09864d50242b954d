#pragma once
// Help: the document manager's guide (Ayufac/GestionDoc.pdf of the program's files, opened at
// its second page) and any PDF shown in the help window FrmAyuda, an embedded PDF view over
// the frame's whole area.

#include <QDialog>
#include <functional>

class QLabel;
class QPdfDocument;
class QPdfView;
class VeZaviv2;

class FrmAyuda : public QDialog
{
    Q_OBJECT

public:
    explicit FrmAyuda(QWidget *parent = nullptr);
    ~FrmAyuda() override;

    // The document to show, with an optional "#page=N" fragment.
    QString NomPdf;

    // Opens NomPdf at its page and places the window over the frame. False when the file
    // cannot be read as a PDF.
    bool Cargar();
    // Back in the view's page history.
    void DocumentoAnterior();

    QWidget *Picture1 = nullptr;  // header band
    QLabel *Label1 = nullptr;
    VeZaviv2 *Cmdant = nullptr;
    VeZaviv2 *CmdSal = nullptr;
    QWidget *Frame1 = nullptr;
    QPdfView *WebBrowser1 = nullptr;
    QPdfDocument *documento() const { return m_doc; }

protected:
    void keyReleaseEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void irAPagina();

    QPdfDocument *m_doc = nullptr;
    int m_pagina = 0;  // the page to open at, from 0
};

// The path part of a document address (up to its last "#") and the page its "#page=N"
// fragment names (1 when none).
QString RutaDePdf(const QString &documento);
int PaginaDePdf(const QString &documento);

// Shows `documento` in FrmAyuda when its file exists (the progress window stays up meanwhile);
// a file that is not a readable PDF goes to the desktop's viewer, or a message says it cannot
// be shown; a missing file: "No existe el fichero de ayuda: <name>" / "Consulte con su
// distribuidor ".
void MostrarPdf(const QString &documento);
// The guide: RutaLogCorreo + "\Ayufac\GestionDoc.pdf#page=2". Both arguments are not read.
void MostrarAyuda(QWidget *form = nullptr, const QString &texto = QString());

namespace bv::documentos {
// How FrmAyuda is shown (exec() by default; tests look at it and close it).
void setEjecutorAyuda(std::function<void(FrmAyuda &)> ejecutor);
} // namespace bv::documentos
