// The browser's shared routines on real folders: copies and moves with their overwrite
// question, failures that must leave every file as it was, deletion, folder creation, the
// lazily read trees, walking a tree along a path and the incremental search.

#include "comunges.h"
#include "dialogs.h"
#include "discolleno.h"
#include "docsprueba.h"
#include "docstate.h"
#include "listaficheros.h"
#include "rutasprueba.h"
#include "safefiles.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <csignal>
#include <memory>
#include <utility>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace docsprueba;
using bv::docs::claveNodo;

// Each test gets fresh source and target folders from init, and ScriptedDialogs records each
// prompt and gives back queued answers.
class TstComunGes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void copiarMover_data();
    void copiarMover();
    void fallosQueNoTocanNada_data();
    void fallosQueNoTocanNada();
    void discoLleno_data();
    void discoLleno();
    void moverEntreSistemasDeFicheros();
    void temporalesDeCopiasMatadas_data();
    void temporalesDeCopiasMatadas();
    void borrar();
    void crearCarpeta_data();
    void crearCarpeta();
    void arbolPublicoPerezoso();
    void irARutaPorCarpeta();
    void seleccionarNodoUltimo();
    void buscar_data();
    void buscar();

private:
    // Lives for the whole run; every test gets its own subfolders inside it.
    QTemporaryDir m_tmp;
    QString m_origen, m_destino;
};

// The static counter gives every test function and data row its own pair, such as "origen 3" and
// "origen 3-destino", so paths with spaces are used throughout; DocState returns to default
// values.
void TstComunGes::init()
{
    QVERIFY(m_tmp.isValid());
    static int n = 0;
    m_origen = m_tmp.path() + QStringLiteral("/origen ") + QString::number(++n);
    m_destino = m_origen + QStringLiteral("-destino");
    QVERIFY(QDir().mkpath(m_origen));
    QVERIFY(QDir().mkpath(m_destino));
    DocState = DocValues();
}

void TstComunGes::copiarMover_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("mover");
    QTest::addColumn<bool>("existe");
    QTest::addColumn<int>("respuesta");
    QTest::addColumn<bool>("resultado");
    QTest::addColumn<QByteArray>("quedaEnDestino");
    QTest::addColumn<bool>("quedaOrigen");

    // Names carry non-ASCII letters, double dots and spaces; answer 6 replaces the existing
    // target, 7 keeps it, and 0 means no question is expected.
    QTest::newRow("copia") << "acta ñandú.pdf" << false << false << 0 << true << QByteArray("nuevo") << true;
    QTest::newRow("copia, destino existe, No") << "Informe técnico..pdf" << false << true << 7 << false << QByteArray("viejo") << true;
    QTest::newRow("copia, destino existe, Sí") << "con espacios .txt" << false << true << 6 << true << QByteArray("nuevo") << true;
    QTest::newRow("mover") << "año 2024.v2.doc" << true << false << 0 << true << QByteArray("nuevo") << false;
    QTest::newRow("mover, destino existe, No") << "Ñ.xls" << true << true << 7 << false << QByteArray("viejo") << true;
    QTest::newRow("mover, destino existe, Sí") << "b..c" << true << true << 6 << true << QByteArray("nuevo") << false;
}

void TstComunGes::copiarMover()
{
    QFETCH(QString, nombre);
    QFETCH(bool, mover);
    QFETCH(bool, existe);
    QFETCH(int, respuesta);
    QFETCH(bool, resultado);
    QFETCH(QByteArray, quedaEnDestino);
    QFETCH(bool, quedaOrigen);

    QVERIFY(escribir(m_origen + '/' + nombre, "nuevo"));
    // The source is dated 40 days back, so a copy stamped with the current time would fail the
    // date check below.
    const QDateTime hace = QDateTime::currentDateTime().addDays(-40);
    {
        QFile f(m_origen + '/' + nombre);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(hace, QFileDevice::FileModificationTime));
    }
    if (existe) QVERIFY(escribir(m_destino + '/' + nombre, "viejo"));

    bv::ScriptedDialogs d;
    // Only rows whose target already exists queue an answer.
    if (respuesta) d.messageAnswers << respuesta;
    // the source folder may be given with its trailing separator
    QCOMPARE(CopiarMoverFichero(nombre, m_origen + '/', m_destino, mover), resultado);

    if (existe) {
        QCOMPARE(d.messages.size(), 1);
        QCOMPARE(d.messages.first().prompt,
                 QStringLiteral("El fichero ") + nombre + QStringLiteral(" ya existe.\n\n¿ Desea sobreescribirlo ?"));
        QCOMPARE(d.messages.first().flags, 36);
    } else {
        QVERIFY(d.messages.isEmpty());
    }
    QCOMPARE(leer(m_destino + '/' + nombre), quedaEnDestino);
    QCOMPARE(QFileInfo::exists(m_origen + '/' + nombre), quedaOrigen);
    if (resultado)  // the copy keeps the date the list shows
        QCOMPARE(QFileInfo(m_destino + '/' + nombre).lastModified().toSecsSinceEpoch(), hace.toSecsSinceEpoch());
    // Only the one file may remain, hidden entries included, so a leftover temporary copy fails
    // the test.
    QCOMPARE(contenido(m_destino), QStringList{nombre});  // no temporary copy left behind
}

void TstComunGes::fallosQueNoTocanNada_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<bool>("mover");
    QTest::addColumn<QString>("mensaje");
    // mensaje is the code line and text appended after the general sentence; any %1 in it is
    // replaced by the full source path.
    QTest::newRow("copia a carpeta de solo lectura") << "carpeta" << false << "70\nPermiso denegado";
    QTest::newRow("movimiento a carpeta de solo lectura") << "carpeta" << true << "70\nPermiso denegado";
    QTest::newRow("copia sobre fichero de solo lectura") << "fichero" << false << "70\nPermiso denegado";
    QTest::newRow("movimiento sobre fichero de solo lectura") << "fichero" << true << "70\nPermiso denegado";
    QTest::newRow("copia de un fichero que ha desaparecido") << "desaparecido" << false << "53\nNo se ha encontrado el archivo";
    QTest::newRow("movimiento de un fichero que ha desaparecido") << "desaparecido" << true << "53\nNo se ha encontrado el archivo";
    QTest::newRow("carpeta de destino inexistente") << "sin carpeta" << false << "76\nNo se ha encontrado la ruta de acceso";
    // %1: the source
    QTest::newRow("copia de una FIFO") << "fifo" << false << "75\n'%1' no es un archivo normal: es una tubería (FIFO)";
    QTest::newRow("movimiento de una FIFO") << "fifo" << true << "75\n'%1' no es un archivo normal: es una tubería (FIFO)";
    QTest::newRow("copia de una carpeta") << "origen carpeta" << false << "75\n'%1' no es un archivo normal: es una carpeta";
    QTest::newRow("movimiento de una carpeta") << "origen carpeta" << true << "75\n'%1' no es un archivo normal: es una carpeta";
}

void TstComunGes::fallosQueNoTocanNada()
{
    QFETCH(QString, caso);
    QFETCH(bool, mover);
    QFETCH(QString, mensaje);
    const QString nombre = QStringLiteral("factura ñ.pdf");
    QString destino = m_destino;
    bv::ScriptedDialogs d;
    // A FIFO or a folder occupies the source name in these cases, and must still be there, not a
    // regular file, afterwards.
    const bool noEsFichero = caso == QLatin1String("fifo") || caso == QLatin1String("origen carpeta");
    if (caso == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(m_origen + '/' + nombre).constData(), 0600), 0);
    else if (caso == QLatin1String("origen carpeta"))
        QVERIFY(QDir().mkdir(m_origen + '/' + nombre));
    else if (caso != QLatin1String("desaparecido"))
        QVERIFY(escribir(m_origen + '/' + nombre, "nuevo"));
    if (caso == QLatin1String("fichero")) {
        QVERIFY(escribir(m_destino + '/' + nombre, "viejo"));
        QVERIFY(QFile::setPermissions(m_destino + '/' + nombre, QFile::ReadOwner | QFile::ReadUser));
        // Answering yes makes the routine try to replace the read-only file, so the failure comes
        // from the write and not from the question.
        d.messageAnswers << 6;  // yes, replace it
    }
    // The target becomes a folder that does not exist beneath the real target.
    if (caso == QLatin1String("sin carpeta")) destino += QStringLiteral("/no hay");
    // Snapshot taken before the folder is locked, so any new entry after the call, temporary or
    // not, shows as a difference.
    const QStringList antes = contenido(m_destino);
    // A folder that cannot be locked skips the case rather than letting the copy succeed.
    if (caso == QLatin1String("carpeta") && !soloLectura(m_destino, true))
        QSKIP("this file system cannot make a folder read-only here");

    const bool r = CopiarMoverFichero(nombre, m_origen, destino, mover);
    // Unlocked right after the call, before any check that could return early, so QTemporaryDir
    // can still remove the folder.
    if (caso == QLatin1String("carpeta")) soloLectura(m_destino, false);

    QVERIFY(!r);
    QVERIFY(!d.messages.isEmpty());
    // what failed, with the file and the folder, then the error
    QCOMPARE(d.messages.last().prompt,
             QStringLiteral("No se ha podido %1 el fichero %2 %3 la carpeta %4.\n\n")
                     .arg(mover ? QStringLiteral("mover") : QStringLiteral("copiar"), m_origen + '/' + nombre,
                          mover ? QStringLiteral("a") : QStringLiteral("en"), destino)
                 + QString(mensaje).replace(QStringLiteral("%1"), m_origen + '/' + nombre));
    // The target folder must list exactly what it had, and a replaced read-only file must keep its
    // old content.
    QCOMPARE(contenido(m_destino), antes);
    if (caso == QLatin1String("fichero")) QCOMPARE(leer(m_destino + '/' + nombre), QByteArray("viejo"));
    // A FIFO or folder source must still exist and still not be a regular file; a regular source
    // keeps its content.
    if (noEsFichero) QVERIFY(QFileInfo::exists(m_origen + '/' + nombre) && !QFileInfo(m_origen + '/' + nombre).isFile());
    else if (caso != QLatin1String("desaparecido")) QCOMPARE(leer(m_origen + '/' + nombre), QByteArray("nuevo"));
}

void TstComunGes::discoLleno_data()
{
    QTest::addColumn<bool>("mover");
    QTest::addColumn<bool>("sinFichas");  // out of file entries (inodes) rather than bytes
    QTest::newRow("copia, sin bytes") << false << false;
    QTest::newRow("movimiento, sin bytes") << true << false;
    QTest::newRow("copia, sin inodos") << false << true;
    QTest::newRow("movimiento, sin inodos") << true << true;
}

// A full target disk, whether of bytes or of file entries, is reported as a full disk; the
// source stays and nothing is left behind on the disk.
void TstComunGes::discoLleno()
{
    QFETCH(bool, mover);
    QFETCH(bool, sinFichas);
    const QString nombre = QStringLiteral("nómina marzo.pdf");
    // 10 bytes are enough when file entries run out; 256 KiB exceed the 64 KiB disk when bytes run
    // out.
    QVERIFY(escribir(m_origen + '/' + nombre, QByteArray(sinFichas ? 10 : 256 * 1024, 'x')));
    const QString disco = m_destino + QStringLiteral("/disco");
    // The lambda runs against disco, a 64 KiB disk set up by onSmallDisk; an empty result means no
    // such disk could be made and the test is skipped.
    const auto got = bv::test::onSmallDisk(
        disco, 64 * 1024,
        [&] {
            QStringList ocupado;
            if (sinFichas) {  // every free entry taken by an empty file
                // Up to 64 empty files are made until opening one fails, taking every free entry.
                for (int i = 0; i < 64; ++i) {
                    QFile f(disco + QStringLiteral("/ocupa%1").arg(i));
                    if (!f.open(QIODevice::WriteOnly)) break;
                }
            }
            // The contents after filling are the baseline; anything new after the call is reported
            // in the returned string.
            ocupado = contenido(disco);
            bv::ScriptedDialogs d;
            const bool r = CopiarMoverFichero(nombre, m_origen, disco, mover);
            // The last two lines of the first message are kept: a prompt ending "\n\n61\nDisco
            // lleno" gives "61\nDisco lleno".
            QString lo = r ? QStringLiteral("hecho") : d.messages.value(0).prompt.section(QLatin1Char('\n'), -2);
            if (contenido(disco) != ocupado) lo += QStringLiteral(" (queda algo en el disco)");
            return lo;
        },
        sinFichas ? 8 : 0);
    if (!got) QSKIP(bv::test::sinDisco());
    QCOMPARE(*got, QStringLiteral("61\nDisco lleno"));
    // The source keeps its full size even in a move.
    QCOMPARE(leer(m_origen + '/' + nombre).size(), sinFichas ? 10 : 256 * 1024);
}

// A move from a folder on another file system than the target's: the RAM disk, or a folder on
// disk (the build tree, /var/tmp) when the temporary folder is itself on the RAM disk.
void TstComunGes::moverEntreSistemasDeFicheros()
{
    // Device number of a path, or dev_t(-1) when stat fails.
    auto dispositivo = [](const QString &ruta) {
        struct stat st;
        return ::stat(QFile::encodeName(ruta).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
    };
    const dev_t delDestino = dispositivo(m_destino);
    QVERIFY(delDestino != dev_t(-1));
    std::unique_ptr<QTemporaryDir> otro;
    // The first candidate that is valid and on another device than the target is kept; the others
    // are removed as their QTemporaryDir goes out of scope.
    for (const QString &sitio :
         {QStringLiteral("/dev/shm"), bv::test::binaryDir(), QStringLiteral("/var/tmp")}) {
        auto d = std::make_unique<QTemporaryDir>(sitio + QStringLiteral("/bvdocs-XXXXXX"));
        const dev_t dev = d->isValid() ? dispositivo(d->path()) : dev_t(-1);
        if (dev != dev_t(-1) && dev != delDestino) {
            otro = std::move(d);
            break;
        }
    }
    if (!otro)
        QSKIP(qPrintable(QStringLiteral("no folder on a file system other than that of %1 "
                                        "(tried /dev/shm, %2, /var/tmp)")
                             .arg(m_tmp.path(), bv::test::binaryDir())));

    const QString nombre = QStringLiteral("escritura pública.pdf");
    // 3 MiB, several blocks; a rename cannot cross file systems, so the move must copy the data
    // and then remove the source.
    QVERIFY(escribir(otro->path() + '/' + nombre, QByteArray(3 << 20, 'x')));  // several blocks
    QVERIFY(escribir(m_destino + '/' + nombre, "viejo"));
    bv::ScriptedDialogs d;
    // Yes to the overwrite question for the existing target.
    d.messageAnswers << 6;
    QVERIFY(CopiarMoverFichero(nombre, otro->path(), m_destino, true));
    QCOMPARE(leer(m_destino + '/' + nombre), QByteArray(3 << 20, 'x'));
    QVERIFY(!QFileInfo::exists(otro->path() + '/' + nombre));
    QCOMPARE(contenido(m_destino), QStringList{nombre});

    // a read-only target folder on the other side: the source stays where it was
    QVERIFY(escribir(otro->path() + '/' + nombre, "segundo"));
    // The target file is removed so no question comes up; only the locked folder stands in the
    // way.
    QVERIFY(QFile::remove(m_destino + '/' + nombre));
    if (!soloLectura(m_destino, true)) QSKIP("cannot make a folder read-only here");
    const bool r = CopiarMoverFichero(nombre, otro->path(), m_destino, true);
    soloLectura(m_destino, false);
    QVERIFY(!r);
    // The source keeps its content and the target stays empty: no partial or temporary file was
    // left.
    QCOMPARE(leer(otro->path() + '/' + nombre), QByteArray("segundo"));
    QVERIFY(contenido(m_destino).isEmpty());
}

void TstComunGes::temporalesDeCopiasMatadas_data()
{
    QTest::addColumn<bool>("mover");
    QTest::newRow("copia") << false;
    QTest::newRow("movimiento") << true;
}

// A copy killed halfway leaves its hidden temporary in the target folder: the next copy or move
// into that folder removes it, but not the temporary of a copy still under way, nor one of
// another computer.
void TstComunGes::temporalesDeCopiasMatadas()
{
    QFETCH(bool, mover);
    const QString nombre = QStringLiteral("acta ñandú.pdf");
    QVERIFY(escribir(m_origen + '/' + nombre, "nuevo"));
    // a temporary as a copy makes it, in a process that then ends without removing it
    auto temporalDe = [&](bool sigue) {
        // The child sends its temporary's path through the pipe as one line, then waits for a
        // signal when sigue is set, or exits at once.
        int tubo[2];
        if (::pipe(tubo) != 0) return std::pair<pid_t, QString>(-1, {});
        const pid_t hijo = ::fork();
        if (hijo == 0) {
            // _exit skips destructors, so this TempFile's file stays behind as a killed copy's
            // would.
            bv::safefiles::TempFile t(m_destino, QStringLiteral("informe.pdf"), QStringLiteral("copiando"));
            const QByteArray ruta = QFile::encodeName(t.path()) + '\n';
            if (::write(tubo[1], ruta.constData(), size_t(ruta.size())) < 0) ::_exit(1);
            if (sigue) ::pause();
            ::_exit(0);  // as a killed copy: nothing removed
        }
        ::close(tubo[1]);
        // Reads at most 4096 bytes; the trailing newline is cut off, and a failed or empty read
        // gives an empty path.
        QByteArray ruta(4096, '\0');
        const ssize_t n = ::read(tubo[0], ruta.data(), size_t(ruta.size()));
        ::close(tubo[0]);
        return std::pair<pid_t, QString>(hijo, QFile::decodeName(ruta.left(n > 0 ? n - 1 : 0)));
    };
    const auto [muerto, dejado] = temporalDe(false);
    QVERIFY(muerto > 0 && !dejado.isEmpty());
    // The first child is reaped, so its temporary belongs to no running process.
    QCOMPARE(::waitpid(muerto, nullptr, 0), muerto);
    const auto [vivo, enCurso] = temporalDe(true);
    QVERIFY(vivo > 0 && !enCurso.isEmpty());
    // Kills and reaps the waiting child on every way out of the test, a failed QVERIFY included.
    struct Terminar
    {
        pid_t pid;
        ~Terminar()
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } terminar{vivo};
    QVERIFY(QFileInfo::exists(dejado) && QFileInfo::exists(enCurso));
    // A temporary named for another computer must be left alone.
    const QString ajeno = m_destino + QStringLiteral("/.informe.pdf-OTRO-EQUIPO-a1B2c3.copiando");  // another computer's
    QVERIFY(escribir(ajeno, "de otro"));

    bv::ScriptedDialogs d;
    QVERIFY(CopiarMoverFichero(nombre, m_origen, m_destino, mover));
    // Only the dead process's temporary is removed; the live one's and the other computer's remain
    // next to the new file.
    QVERIFY(!QFileInfo::exists(dejado));
    QStringList quedan{nombre, QFileInfo(enCurso).fileName(), QFileInfo(ajeno).fileName()};
    quedan.sort();
    QStringList hay = contenido(m_destino);
    hay.sort();
    QCOMPARE(hay, quedan);
    QCOMPARE(leer(m_destino + '/' + nombre), QByteArray("nuevo"));
}

void TstComunGes::borrar()
{
    bv::ScriptedDialogs d;
    QVERIFY(escribir(m_origen + QStringLiteral("/nómina enero.pdf"), "x"));
    // A trailing separator on the folder is accepted, as in copies.
    QVERIFY(BorrarFichero(QStringLiteral("nómina enero.pdf"), m_origen + '/'));
    QVERIFY(!QFileInfo::exists(m_origen + QStringLiteral("/nómina enero.pdf")));
    QVERIFY(d.messages.isEmpty());

    // gone already (another workstation): reported, and still counts as deleted
    QVERIFY(BorrarFichero(QStringLiteral("nómina enero.pdf"), m_origen));
    // A file that is already gone gives a message, yet the call still returns true.
    QCOMPARE(d.texts(), QStringList{QStringLiteral("El fichero especificado no existe")});

    // a read-only file is not forced
    d.clear();
    QVERIFY(escribir(m_origen + QStringLiteral("/protegido.txt"), "x"));
    // The file is made owner-read-only; BorrarFichero must refuse it with code 70 and leave it in
    // place.
    QVERIFY(QFile::setPermissions(m_origen + QStringLiteral("/protegido.txt"), QFile::ReadOwner));
    QVERIFY(!BorrarFichero(QStringLiteral("protegido.txt"), m_origen));
    QCOMPARE(d.texts(), QStringList{QStringLiteral("No se ha podido borrar el fichero ") + m_origen
                                    + QStringLiteral("/protegido.txt.\n\n70\nPermiso denegado")});
    QVERIFY(QFileInfo::exists(m_origen + QStringLiteral("/protegido.txt")));
}

void TstComunGes::crearCarpeta_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("creada");
    QTest::addColumn<QString>("mensaje");
    // Blank names and . or .. are refused by their text; a slash reaching a missing parent fails
    // with the path error, and a backslash is refused as a character.
    QTest::newRow("nueva") << "Contratos 2024 ñ" << true << "";
    QTest::newRow("dos puntos dentro") << "a..b" << true << "";
    QTest::newRow("existe") << "Existe" << false << "Ya existe una carpeta con el mismo nombre en el mismo directorio";
    QTest::newRow("vacío") << "" << false << "Debe especificar un nombre.";
    QTest::newRow("blancos") << "   " << false << "Debe especificar un nombre.";
    QTest::newRow("punto") << "." << false << "El nombre \".\" no es válido.";
    QTest::newRow("dos puntos") << ".." << false << "El nombre \"..\" no es válido.";
    QTest::newRow("carpeta de arriba inexistente") << "a/b" << false << "No se ha encontrado la ruta de acceso";
    QTest::newRow("barra invertida") << "a\\b" << false << "El nombre no puede contener los caracteres / ni \\.";
}

void TstComunGes::crearCarpeta()
{
    QFETCH(QString, nombre);
    QFETCH(bool, creada);
    QFETCH(QString, mensaje);
    QVERIFY(QDir().mkpath(m_origen + QStringLiteral("/Existe")));
    const QStringList antes = contenido(m_origen);
    bv::ScriptedDialogs d;
    const QString ruta = nombre.contains('/') ? m_origen + '/' + nombre : m_origen + '/' + nombre;
    QCOMPARE(CrearCarpetaDocumentos(ruta), creada);
    if (creada) {
        QVERIFY(QFileInfo(ruta).isDir());
        QVERIFY(d.messages.isEmpty());
    } else {
        QCOMPARE(d.texts(), QStringList{mensaje});
        QCOMPARE(contenido(m_origen), antes);
        if (nombre == QLatin1String("Existe")) QCOMPARE(int(d.messages.first().ancho), 2);
    }
}

void TstComunGes::arbolPublicoPerezoso()
{
    const QString empresa = m_origen + QStringLiteral("/B12345678");
    QVERIFY(QDir().mkpath(empresa + QStringLiteral("/Contratos/a")));
    QVERIFY(QDir().mkpath(empresa + QStringLiteral("/Contratos/B")));
    QVERIFY(QDir().mkpath(empresa + QStringLiteral("/Vacía")));
    QVERIFY(QDir().mkpath(empresa + QStringLiteral("/privado/x")));
    // b12345678 differs from the NIF only in case and is still left out.
    QVERIFY(QDir().mkpath(empresa + QStringLiteral("/b12345678/y")));
    QVERIFY(escribir(empresa + QStringLiteral("/suelto.pdf"), "x"));
    DocState.NifEmpresa = QStringLiteral("B12345678");
    DocState.CarpetaPublica = empresa;

    QTreeWidget tree;
    tree.setObjectName(QStringLiteral("Tree"));
    // The object name picks the root: Tree the public folder, TreeGen the general one, Treex the
    // private one.
    IniciarArbol(&tree);
    QCOMPARE(tree.topLevelItemCount(), 1);
    QTreeWidgetItem *raiz = tree.topLevelItem(0);
    QCOMPARE(raiz->text(0), QStringLiteral("Documentos Públicos"));
    QCOMPARE(claveNodo(raiz), empresa);
    QCOMPARE(raiz->childCount(), 2);  // PRIVADO and the company's own folder never show
    QCOMPARE(raiz->child(0)->text(0), QStringLiteral("Contratos"));
    QCOMPARE(raiz->child(1)->text(0), QStringLiteral("Vacía"));
    // Contratos has subfolders and stays pending until expanded; Vacía has none and gets no child.
    QVERIFY(bv::docs::tienePendiente(raiz->child(0)));
    QCOMPARE(raiz->child(1)->childCount(), 0);

    // a folder made after the tree was read shows at the first expansion
    QVERIFY(QDir().mkpath(empresa + QStringLiteral("/Contratos/ceros")));
    // Expansion reads the disk at that moment, so ceros, made after IniciarArbol, appears; the
    // children come sorted without regard to case.
    bv::docs::expandirPendiente(&tree, raiz->child(0));
    QTreeWidgetItem *contratos = raiz->child(0);
    QStringList hijos;
    for (int i = 0; i < contratos->childCount(); ++i) hijos << contratos->child(i)->text(0);
    QCOMPARE(hijos, (QStringList{"a", "B", "ceros"}));
    QCOMPARE(claveNodo(contratos->child(1)), empresa + QStringLiteral("/Contratos/B"));

    // the general tree: root picture differs, same reading
    DocState.CarpetaGeneral = empresa + QStringLiteral("/Contratos");
    QTreeWidget gen;
    gen.setObjectName(QStringLiteral("TreeGen"));
    IniciarArbol(&gen);
    QCOMPARE(gen.topLevelItem(0)->text(0), QStringLiteral("Documentos Generales"));
    // Contratos holds a, B and ceros, all shown under the general root.
    QCOMPARE(gen.topLevelItem(0)->childCount(), 3);

    // a root folder that is missing shows its root alone
    DocState.CarpetaPrivada = m_origen + QStringLiteral("/no existe");
    QTreeWidget priv;
    priv.setObjectName(QStringLiteral("Treex"));
    // A missing private folder still gives the root, with no children.
    IniciarArbol(&priv);
    QCOMPARE(priv.topLevelItemCount(), 1);
    QCOMPARE(priv.topLevelItem(0)->childCount(), 0);
}

void TstComunGes::irARutaPorCarpeta()
{
    const QString priv = m_origen + QStringLiteral("/priv");
    QVERIFY(QDir().mkpath(priv + QStringLiteral("/A/B/C")));
    QVERIFY(QDir().mkpath(priv + QStringLiteral("/X/C")));  // another C elsewhere, read later
    DocState.CarpetaPrivada = priv;
    QTreeWidget tree;
    tree.setObjectName(QStringLiteral("Treex"));
    IniciarArbol(&tree);

    // Walking reads each pending level on the way, so C is found though only the first level had
    // been read.
    QTreeWidgetItem *n = IrARuta(&tree, priv + QStringLiteral("/A/B/C"), priv + QStringLiteral("/A/B/C"), QStringLiteral("X"));
    QVERIFY(n);
    QCOMPARE(claveNodo(n), priv + QStringLiteral("/A/B/C"));
    QCOMPARE(tree.currentItem(), n);
    QVERIFY(n->parent()->isExpanded());

    // once X is read too, walking to A/B/C still lands on A's C, and a parent is reachable
    bv::docs::expandirPendiente(&tree, bv::docs::nodoPorClave(&tree, priv + QStringLiteral("/X")));
    // When the folder to select is a parent on the path, that parent is returned.
    n = IrARuta(&tree, priv + QStringLiteral("/A/B/C"), priv + QStringLiteral("/A/B"), QStringLiteral("X"));
    QCOMPARE(claveNodo(n), priv + QStringLiteral("/A/B"));

    // after a rebuild the folder to return to has gone: the deepest folder reached is chosen
    QVERIFY(QDir(priv + QStringLiteral("/A/B/C")).removeRecursively());
    // IniciarArbol on the same widget rebuilds it from disk, so C is no longer there.
    IniciarArbol(&tree);
    n = IrARuta(&tree, priv + QStringLiteral("/A/B/C"), priv + QStringLiteral("/A/B/C"), QStringLiteral("X"));
    QCOMPARE(claveNodo(n), priv + QStringLiteral("/A/B"));
}

void TstComunGes::seleccionarNodoUltimo()
{
    const QString pub = m_origen + QStringLiteral("/pub");
    QVERIFY(QDir().mkpath(pub + QStringLiteral("/Actas/Notas")));
    QVERIFY(QDir().mkpath(pub + QStringLiteral("/Notas")));
    DocState.CarpetaPublica = pub;
    QTreeWidget tree;
    tree.setObjectName(QStringLiteral("Tree"));
    IniciarArbol(&tree);
    // Expanding Actas reads Actas/Notas after the root's Notas, so two nodes share the name.
    bv::docs::expandirPendiente(&tree, tree.topLevelItem(0)->child(0));
    // The match ignores case: notas finds both Notas nodes.
    SeleccionarNodo(&tree, nullptr, QStringLiteral("notas"));
    // the last match in the tree's collection: the one read last
    QCOMPARE(claveNodo(tree.currentItem()), pub + QStringLiteral("/Actas/Notas"));
}

void TstComunGes::buscar_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("fila");
    QTest::newRow("vacío: la primera") << "" << 0;
    // A plain text matches names that start with it, ignoring case; a leading % matches anywhere
    // in the name; an empty text or a lone % picks the first row.
    QTest::newRow("empieza, sin mayúsculas") << "inf" << 1;
    QTest::newRow("empieza, mayúsculas") << "INF" << 1;
    QTest::newRow("contiene") << "%2024" << 2;
    QTest::newRow("contiene, otra caja") << "%ÑANDÚ" << 3;
    QTest::newRow("solo %") << "%" << 0;
    QTest::newRow("sin coincidencia") << "zz" << -1;
}

void TstComunGes::buscar()
{
    QFETCH(QString, texto);
    QFETCH(int, fila);
    bv::docs::ListaFicheros lista;
    lista.cargar({{"acta.pdf", 0, 4}, {"Informe.doc", 0, 19}, {"mod 2024.txt", 0, 27}, {"ñandú.xls", 0, 18}});
    // Rows 3 and 0 are selected first, so a failed search shows this selection untouched.
    lista.seleccionar(3);
    lista.seleccionar(0);
    // Returns whether a row was found; on success the selection becomes that single row.
    QCOMPARE(BuscarEnFicheros(texto, &lista), fila >= 0);
    if (fila >= 0)
        QCOMPARE(lista.filasSeleccionadas(), QList<int>{fila});
    else
        QCOMPARE(lista.filasSeleccionadas(), (QList<int>{0, 3}));  // unchanged
}

QTEST_MAIN(TstComunGes)
#include "tst_comunges.moc"
