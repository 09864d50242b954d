#pragma once
// One HTML mail through an SMTP account. The caller fills the public members and calls
// EnviarMail; a failed send is appended to LogMail.txt in AppState RutaLogCorreo (UTF-8, never
// with the account's password) and its reason kept in UltimoError. The log is this user's own
// file there, made owner-only when missing; a FIFO, a link or another user's file in its place
// is left alone, without waiting, and the entry is lost. Shows nothing. No widgets and no
// database: every program links it.

#include "mail.h"

#include <QString>
#include <memory>

class ClsCorreo
{
public:
    ClsCorreo();
    ~ClsCorreo();

    QString Apli;             // "F" adds the company to the failure log
    qint32 CodEmpresa = 0;
    QString NomEmpresa;
    QString ServidorSMTP;
    QString Para;             // recipients, all sent as blind copies
    QString De;
    QString Asunto;
    QString Mensaje;          // HTML body
    QString Adjuntos;         // paths separated by ";"
    QString Puerto;           // digits
    QString Usuario;
    QString Password;         // in clear
    bool UsarAutentificacion;
    bool UsarSSL;             // only with authentication
    bool AcuseRecibo;
    int TiempoEspera = 60;    // seconds to reach the server, for each of its answers, and the
                              // longest pause while sending
    // Attachments must be this user's own regular files standing under their names (a copy the
    // run made in a shared folder): a link or another user's file is refused, naming it.
    bool AdjuntosPropios = false;
    // When set, the send lets user input through (the caller shows a modal window) and ends as
    // soon as the flag is set (a failure whose number is bv::mail::ErrCancelado, not logged).
    const std::atomic<bool> *Cancelar = nullptr;
    // The reason of the last failure (a Spanish sentence), empty after a send that worked.
    QString UltimoError;
    long UltimoNumero = 0;

    // True when the server accepted the message. A failed send is logged and gives False;
    // errors before sending (a port that is not a number, an attachment or image that cannot
    // be read or is no regular file, an empty attachment item, 256 or more attachments) throw
    // BvError; a file refused is logged too, and named. Every file is opened once, without
    // blocking, before anything connects, and what is sent is read from that open file.
    bool EnviarMail();
    // Embeds an image the body shows as cid:NomImg (kept until the next send). Throws BvError
    // when the file cannot be read or is no regular file (checked without blocking).
    void ImgEmbebida(const QString &NomImg, const QString &RutaImg);

    // The path of the failure log.
    static QString rutaLog();
    // Gives `m` to the mail program (bv::mail::handOff()). A failure is appended to the
    // failure log, as a failed send is: its number and description, then its detail (what the
    // program said) on the lines after; and is thrown on, its description one sentence.
    static void PasarAlPrograma(const bv::mail::ClientMessage &m);

private:
    void crearMensaje();
    void registrarFallo(const BvError &e);

    std::unique_ptr<bv::mail::Message> m_mensaje;
};
