// Screenshots of the company register (browsing and editing), the client search box and the
// client card on a real X display, saved to the screenshots folder for a look.
#include <QtTest>

#include "capturas.h"

#include "balloontip.h"
#include "bvlabel7.h"
#include "controles.h"
#include "dovode.h"
#include "empresastestdb.h"
#include "frmbuscli.h"
#include "frmdatcli.h"
#include "frmempresas.h"

class XtstEmpresasCapturas : public QObject
{
    Q_OBJECT

    std::unique_ptr<EmpresasTestDb> t;

    // QVERIFY returns from this helper only, so a failed save is recorded and the slot still runs
    // its next steps.
    void save(QWidget *w, const QString &name) { QVERIFY(bv::test::saveShown(w, name)); }

private slots:
    // Runs before each slot, so every screenshot starts from the same fresh data.
    void init()
    {
        t = std::make_unique<EmpresasTestDb>();
        t->crear("EmpreConta", "empreconta");
        // Two address rows; company 1 below points at B12345674 with address 1, and company 2
        // points at 22222222J with address 0.
        t->sql("EmpreConta",
               {"INSERT INTO dircon (dir_nif,dir_ndir,dir_ape1,dir_ape2,dir_nom,dir_raz,dir_sig,dir_dom,dir_num,dir_pis,"
                "dir_pue,dir_esc,dir_cpo,dir_pob,dir_pro,dir_tel,dir_movil,dir_email) VALUES ('B12345674',1,'GARCIA',"
                "'LOPEZ','ANA','Comercial Norte','C/','Mayor','3','2','B','1','42001','Soria','Soria','975123456',"
                "'600111222','ana@example.com')",
                "INSERT INTO dircon (dir_nif,dir_ndir,dir_ape1,dir_ape2,dir_nom) VALUES ('22222222J',0,'RUIZ','PEREZ','LUIS')",
                "INSERT INTO empconta (emp_cod,apli,emp_cif) VALUES (17,'C','B12345674')",
                "INSERT INTO empconta (emp_cod,apli,emp_cif) VALUES (3,'C','B12345674')"});
        const QString p = appState().Conexiones.Principal;
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir,emp_osi,emp_con,g,m,emp_ren,baja_M,baja_G) "
                    "VALUES (1,'B12345674',1,4,3,'12','40','S','S','N')", p);
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir,emp_fac,emp_ren,baja_fac) "
                    "VALUES (2,'22222222J',0,8,'N','S')", p);
        // Company 3's NIF has no address row inserted.
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir,emp_con,emp_ren) VALUES (3,'33333333P',0,9,'N')", p);
    }
    void cleanup() { t.reset(); }

    void register_()
    {
        FrmEmpresas w;
        // The window lives on the stack; deleting it on close would free it a second time when the
        // scope ends.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        save(&w, "frmempresas");
        // Enters add mode and types a NIF, so the second screenshot shows the editing state.
        w.Dovode->clickButton(DovodeBar::Anadir);
        w.Tnif->setText("12345678Z");
        save(&w, "frmempresas_edicion");
    }

    void search()
    {
        FrmBusCli b;
        b.show();
        b.Tcli->setText("GARCIA");
        save(&b, "frmbuscli");
    }

    void card()
    {
        // Declared before the card, so it is destroyed after the card (locals go in reverse
        // order).
        bv::ScriptedDialogs dialogs;
        Frmdatcli c;
        c.setAttribute(Qt::WA_DeleteOnClose, false);
        // Set before show, to match the address row B12345674/1 made in init.
        c.Nif = "B12345674";
        c.Ndir = 1;
        c.show();
        save(&c, "frmdatcli");
    }
};

QTEST_MAIN(XtstEmpresasCapturas)
#include "xtst_empresas_capturas.moc"
