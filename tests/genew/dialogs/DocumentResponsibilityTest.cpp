// The document-responsibility record on both backends: the registration
// written without a window, allowed-operator lists, saving checks and the
// key stored with a trailing "|".
#include "genew/dialogs/ResponsabilidadDocumental.h"
#include "genew/dialogs/TfGENERESP.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Seam.h"
#include "platform/core/Interaction.h"
#include "tests/platform/db/DbTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace responsabilidad;

namespace {

// The sessions are given this date as today, so the expected rows do not depend on the clock.
const QDate kHoy(2026, 12, 15);

// Gives each test empty record and configuration tables and three operators: 3, 5 and 7, with
// users U3, U5 and U7. The user NADIE and the operator 9, used below, are deliberately in none of
// them.
class DocumentResponsibility : public dbtest::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Without a database there is nothing to prepare, and the statements below would go
        // through a null pointer.
        if (!m_db)
            return;
        // OPERARIO has to be created before its rows are inserted. RESPDOC is keyed by table and
        // record key together, so a record has one row, which later changes must update.
        for (const char* sql : {
                 "CREATE TABLE RESPDOC (NombreTabla VARCHAR(30) DEFAULT '', ClaveTabla VARCHAR(136) DEFAULT '', "
                 "RealizadoPor SMALLINT DEFAULT 0 NULL, FechaRealizacion DATETIME NULL, "
                 "AprobadoPor SMALLINT DEFAULT 0 NULL, FechaAprobacion DATETIME NULL, "
                 "RegistradoPor SMALLINT DEFAULT 0 NULL, FechaRegistro DATETIME NULL, "
                 "CONSTRAINT RESPDOC_Clave1 PRIMARY KEY (NombreTabla, ClaveTabla))",
                 "CREATE TABLE CONFRESP (NombreTabla VARCHAR(30) DEFAULT '', CamposSolicitados TEXT DEFAULT '' NULL, "
                 "CONSTRAINT CONFRESP_Clave1 PRIMARY KEY (NombreTabla))",
                 "CREATE TABLE OPERARIO (Codigo SMALLINT DEFAULT 0, Nombre VARCHAR(60) DEFAULT '' NULL, "
                 "CodigoUsuario VARCHAR(50) DEFAULT '' NULL, CONSTRAINT OPERARIO_Clave1 PRIMARY KEY (Codigo))",
                 "INSERT INTO OPERARIO (Codigo, Nombre, CodigoUsuario) VALUES (3, 'Tres', 'U3')",
                 "INSERT INTO OPERARIO (Codigo, Nombre, CodigoUsuario) VALUES (5, 'Cinco', 'U5')",
                 "INSERT INTO OPERARIO (Codigo, Nombre, CodigoUsuario) VALUES (7, 'Siete', 'U7')",
             })
            m_db->exec(QString::fromLatin1(sql));
    }

    // The table name is the primary key of CONFRESP, so a test can call this once for each table.
    void configure(const QString& tabla, const QString& campos)
    {
        m_db->exec(QStringLiteral("INSERT INTO CONFRESP (NombreTabla, CamposSolicitados) VALUES (?, ?)"),
                   {tabla, campos});
    }
    // NombreTabla/ClaveTabla:RealizadoPor,FechaRealizacion,AprobadoPor,RegistradoPor,FechaRegistro
    QStringList rows()
    {
        // FechaAprobacion is not read, so a change to it does not show in the result. The order by
        // key keeps the list the same on both backends.
        const db::Result r = m_db->exec(QStringLiteral(
            "SELECT NombreTabla, ClaveTabla, RealizadoPor, FechaRealizacion, AprobadoPor, RegistradoPor, FechaRegistro "
            "FROM RESPDOC ORDER BY NombreTabla, ClaveTabla"));
        QStringList l;
        // A null date becomes "-", and the time of day is dropped from the others.
        auto dia = [](const QVariant& v) {
            return v.isNull() ? QStringLiteral("-") : v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        };
        // A null operator converts to 0, so 0 covers both cases. "CLIENTE/1:0,-,0,5,2026-12-15"
        // means registered by 5 that day, with nothing performed or approved.
        for (const auto& f : r.rows)
            l << QStringLiteral("%1/%2:%3,%4,%5,%6,%7")
                     .arg(f.value(0).toString(), f.value(1).toString(), QString::number(f.value(2).toInt()),
                          dia(f.value(3)), QString::number(f.value(4).toInt()), QString::number(f.value(5).toInt()),
                          dia(f.value(6)));
        return l;
    }
};

TEST(DocumentResponsibilityConfig, OperatorListsKeepOnlyWholeNumbers)
{
    struct Case {
        const char* name;
        const char* memo;
        QStringList campos;
        QList<int> realizado;
        QList<int> aprobado;
    };
    // Lists are split at commas and a piece counts only if all of it is a number, blanks aside: "
    // 5 " gives 5, while "0) OR (1=1", "x" and "7;DROP TABLE OPERARIO" are dropped, leaving 3. The
    // field itself stays requested even when its list ends up empty. Lines may end in "\r\n" or
    // "\n".
    const Case cases[] = {
        {"plain fields", "RegistradoPor\r\nFechaRegistro\r\n", {"RegistradoPor", "FechaRegistro"}, {}, {}},
        {"two lists", "RealizadoPor:3,7\nAprobadoPor: 5 \nFechaAprobacion", {"RealizadoPor", "AprobadoPor", "FechaAprobacion"},
         {3, 7}, {5}},
        {"injection dropped", "RealizadoPor:3,0) OR (1=1,x,7;DROP TABLE OPERARIO", {"RealizadoPor"}, {3}, {}},
        {"nothing numeric: any operator", "AprobadoPor:abc, ,", {"AprobadoPor"}, {}, {}},
    };
    for (const Case& c : cases) {
        const Configuracion cfg = LeerConfiguracion(QString::fromLatin1(c.memo));
        EXPECT_EQ(cfg.campos, c.campos) << c.name;
        EXPECT_EQ(cfg.operariosRealizadoPor, c.realizado) << c.name;
        EXPECT_EQ(cfg.operariosAprobadoPor, c.aprobado) << c.name;
    }
    // These numbers go into a search condition as text, one bracketed comparison for each
    // operator.
    EXPECT_EQ(CondicionOperarios({3, 7}), QStringLiteral("(Codigo=3) OR (Codigo=7)"));
}

TEST_P(DocumentResponsibility, RegistrationIsWrittenWithoutTheWindowOnEveryPost)
{
    configure(QStringLiteral("CLIENTE"), QStringLiteral("RegistradoPor\r\nFechaRegistro"));
    Sesion primera(*m_db, QStringLiteral("CLIENTE"), QStringLiteral("1"), QStringLiteral("U5"), kHoy);
    // False means there is nothing to ask the user, as only registration fields are configured.
    // The row is already written at this point; Grabar is not called.
    EXPECT_FALSE(primera.Preparar());
    EXPECT_EQ(rows(), QStringList{QStringLiteral("CLIENTE/1:0,-,0,5,2026-12-15")});

    // The next change of the record, by a user with no operator, overwrites
    // the registration of the same row.
    Sesion segunda(*m_db, QStringLiteral("CLIENTE"), QStringLiteral("1"), QStringLiteral("NADIE"), kHoy.addDays(1));
    EXPECT_FALSE(segunda.Preparar());
    // A user without an operator is stored as 0 and does not leave the previous 5 in place. There
    // is still one row, now with the next day's date.
    EXPECT_EQ(rows(), QStringList{QStringLiteral("CLIENTE/1:0,-,0,0,2026-12-16")});
}

TEST_P(DocumentResponsibility, TableWithoutConfigurationGetsNothing)
{
    // The configuration belongs to another table and asks for a field that would need the window,
    // so using it by mistake would show both in Preparar and in the rows.
    configure(QStringLiteral("OTRA"), QStringLiteral("RegistradoPor\r\nRealizadoPor"));
    Sesion s(*m_db, QStringLiteral("CLIENTE"), QStringLiteral("1"), QStringLiteral("U5"), kHoy);
    EXPECT_FALSE(s.Preparar());
    EXPECT_TRUE(rows().isEmpty());
}

TEST_P(DocumentResponsibility, RowStoredWithTrailingBarIsFoundAndKeptSingle)
{
    configure(QStringLiteral("ALBARAN"), QStringLiteral("RegistradoPor\r\nRealizadoPor\r\nFechaRealizacion"));
    // The stored key ends in a bar, while the session below asks for "A|12" without it.
    m_db->exec(QStringLiteral("INSERT INTO RESPDOC (NombreTabla, ClaveTabla, RealizadoPor, FechaRealizacion) "
                              "VALUES ('ALBARAN', 'A|12|', 7, ?)"),
               {QDateTime(QDate(2026, 1, 2), QTime(0, 0))});
    Sesion s(*m_db, QStringLiteral("ALBARAN"), QStringLiteral("A|12"), QStringLiteral("U3"), kHoy);
    ASSERT_TRUE(s.Preparar());
    // Finding the row despite the bar is what makes the record an existing one, so it keeps
    // operator 7 and his date and does not take the defaults of U3.
    EXPECT_FALSE(s.Nuevo());
    EXPECT_EQ(s.Datos().realizadoPor, 7);
    EXPECT_EQ(s.Datos().fechaRealizacion, QDate(2026, 1, 2));
    EXPECT_EQ(s.Datos().registradoPor, 3);  // written before the window loads the row
    EXPECT_EQ(NombreOperario(*m_db, s.Datos().realizadoPor), QStringLiteral("Siete"));
    EXPECT_TRUE(NombreOperario(*m_db, 9).isEmpty());
    // An empty text from Grabar means it was saved without a warning.
    EXPECT_TRUE(s.Grabar().isEmpty());
    // One row remains and its key reads "A|12": saving did not add a second one beside the old
    // key. FechaRegistro stays empty because it was not configured.
    EXPECT_EQ(rows(), QStringList{QStringLiteral("ALBARAN/A|12:7,2026-01-02,0,3,-")});
}

TEST_P(DocumentResponsibility, AllowedListDecidesWhoAssignsAndNobodyUnassigns)
{
    configure(QStringLiteral("PEDIDO"), QStringLiteral("RealizadoPor:3,7\r\nFechaRealizacion"));
    struct Case {
        const char* usuario;
        bool buscaOperario;  // the restricted search opens
        int inicial;         // the new record's operator
        int final;           // after choosing 7
    };
    // U5's operator is not in the list 3,7, so he starts at 0 and cannot assign anyone. U3's is,
    // so a new record starts with 3 and the search changes it to 7.
    const Case cases[] = {
        {"U5", false, 0, 0},
        {"U3", true, 3, 7},
        {"NADIE", true, 0, 7},  // no operator of his own: the search still opens
    };
    for (const Case& c : cases) {
        Sesion s(*m_db, QStringLiteral("PEDIDO"), QStringLiteral("1"), QString::fromLatin1(c.usuario), kHoy);
        ASSERT_TRUE(s.Preparar()) << c.usuario;
        // Each pass finds no record because none calls Grabar; the check after the loop confirms
        // that nothing was written.
        EXPECT_TRUE(s.Nuevo());
        EXPECT_EQ(s.Datos().realizadoPor, c.inicial) << c.usuario;
        // Emptied so that a date found later can only come from Asignar.
        s.Datos().fechaRealizacion = QDate();
        QStringList condiciones;
        // Takes the place of the search window: it keeps the condition it was opened with and
        // always chooses 7.
        s.Asignar(Parte::Realizado, [&](const QString& condicion) -> std::optional<int> {
            condiciones << condicion;
            return 7;
        });
        EXPECT_EQ(condiciones.size(), c.buscaOperario ? 1 : 0) << c.usuario;
        if (c.buscaOperario) {
            EXPECT_EQ(condiciones.value(0), QStringLiteral("(Codigo=3) OR (Codigo=7)"));
        }
        EXPECT_EQ(s.Datos().realizadoPor, c.final) << c.usuario;
        // The date is filled in with today only when the assignment went through.
        EXPECT_EQ(s.Datos().fechaRealizacion, c.buscaOperario ? kHoy : QDate()) << c.usuario;
        // With a list, unassigning changes nothing: 7 stays for U3 and NADIE, and U5 had nobody to
        // remove.
        s.Desasignar(Parte::Realizado);
        EXPECT_EQ(s.Datos().realizadoPor, c.final) << c.usuario;
    }
    EXPECT_TRUE(rows().isEmpty());
}

TEST_P(DocumentResponsibility, UnauthorisedOperatorBlocksSavingWhicheverFieldHoldsIt)
{
    configure(QStringLiteral("PEDIDO"), QStringLiteral("RealizadoPor:3,7\r\nAprobadoPor:3,7"));
    struct Case {
        int realizado;
        int aprobado;
        const char* aviso;
    };
    // Each case puts operator 5, who is not in the list, in a different field and an allowed one
    // in the other, so the warning has to name the right field.
    const Case cases[] = {
        {3, 5, "¡El Operario de Aprobado Por no está autorizado!"},
        {5, 7, "¡El Operario de Realizado Por no está autorizado!"},
    };
    for (const Case& c : cases) {
        Sesion s(*m_db, QStringLiteral("PEDIDO"), QStringLiteral("1"), QStringLiteral("U3"), kHoy);
        ASSERT_TRUE(s.Preparar());
        // The operators are set directly, without Asignar, so that only the check made on saving
        // can stop them.
        s.Datos().realizadoPor = c.realizado;
        s.Datos().aprobadoPor = c.aprobado;
        // Starts as true, so finding it false shows that Grabar itself asked for the window to
        // stay open.
        bool cerrar = true;
        EXPECT_EQ(s.Grabar(&cerrar), QString::fromUtf8(c.aviso));
        EXPECT_FALSE(cerrar);
    }
    EXPECT_TRUE(rows().isEmpty());
}

TEST_P(DocumentResponsibility, WithoutListOwnOperatorOrDateOnlyAndUnassignedDateIsEmptiedOnSave)
{
    // No list after RealizadoPor: users can then only assign themselves, and no search is offered.
    configure(QStringLiteral("OBRA"), QStringLiteral("RealizadoPor\r\nFechaRealizacion"));
    Sesion sin(*m_db, QStringLiteral("OBRA"), QStringLiteral("1"), QStringLiteral("NADIE"), kHoy);
    ASSERT_TRUE(sin.Preparar());
    sin.Datos().fechaRealizacion = QDate();
    bool buscado = false;
    sin.Asignar(Parte::Realizado, [&](const QString&) -> std::optional<int> {
        buscado = true;
        return 3;
    });
    EXPECT_FALSE(buscado);
    EXPECT_EQ(sin.Datos().realizadoPor, 0);
    // The date is filled in even though NADIE has no operator to assign.
    EXPECT_EQ(sin.Datos().fechaRealizacion, kHoy);
    EXPECT_TRUE(sin.Grabar().isEmpty());  // nobody assigned: the date goes
    // The row is written all the same, with no operator and no date.
    EXPECT_EQ(rows(), QStringList{QStringLiteral("OBRA/1:0,-,0,0,-")});

    // Someone else's operator can be neither replaced nor removed.
    Sesion otro(*m_db, QStringLiteral("OBRA"), QStringLiteral("2"), QStringLiteral("U5"), kHoy);
    ASSERT_TRUE(otro.Preparar());
    // A new record takes the operator of the user who opens it.
    EXPECT_EQ(otro.Datos().realizadoPor, 5);
    // Saved so that the two sessions below find a record that belongs to operator 5.
    EXPECT_TRUE(otro.Grabar().isEmpty());
    Sesion u3(*m_db, QStringLiteral("OBRA"), QStringLiteral("2"), QStringLiteral("U3"), kHoy);
    ASSERT_TRUE(u3.Preparar());
    // No search is supplied, since without a list none should be called.
    u3.Asignar(Parte::Realizado, {});
    u3.Desasignar(Parte::Realizado);
    EXPECT_EQ(u3.Datos().realizadoPor, 5);
    Sesion u5(*m_db, QStringLiteral("OBRA"), QStringLiteral("2"), QStringLiteral("U5"), kHoy);
    ASSERT_TRUE(u5.Preparar());
    // The operator's own user can remove him, and the date goes with him. This happens in the
    // session's data; the row changes only with Grabar.
    u5.Desasignar(Parte::Realizado);
    EXPECT_EQ(u5.Datos().realizadoPor, 0);
    EXPECT_FALSE(u5.Datos().fechaRealizacion.isValid());
}

TEST_P(DocumentResponsibility, RefusedWriteWarnsAndCloses)
{
    configure(QStringLiteral("OBRA"), QStringLiteral("AprobadoPor"));
    Sesion s(*m_db, QStringLiteral("OBRA"), QStringLiteral("1"), QStringLiteral("U7"), kHoy);
    ASSERT_TRUE(s.Preparar());
    // Dropped after Preparar, so that the write in Grabar is the first thing to fail.
    m_db->exec(QStringLiteral("DROP TABLE RESPDOC"));
    bool cerrar = false;
    EXPECT_EQ(s.Grabar(&cerrar),
              QStringLiteral("¡Imposible modificar el registro. Es posible que esté siendo modificado por otro usuario.!"));
    // Unlike the warning about an unauthorised operator, which keeps the window open for a
    // correction, a failed write closes it.
    EXPECT_TRUE(cerrar);
}

TEST_P(DocumentResponsibility, WindowAssignsThroughTheSearchWarnsAndSaves)
{
    configure(QStringLiteral("PEDIDO"), QStringLiteral("RegistradoPor\r\nRealizadoPor:3,7\r\nFechaRealizacion"));
    Sesion s(*m_db, QStringLiteral("PEDIDO"), QStringLiteral("9"), QStringLiteral("U3"), kHoy);
    ASSERT_TRUE(s.Preparar());
    // The search below captures this by reference, so changing it later changes what the same
    // window gets.
    int elegido = 5;
    // This search ignores the condition it is given, so it can return an operator outside the
    // list, which the check on saving then has to catch.
    TfGENERESP v(s, *m_db, [&](const QString&) -> std::optional<int> { return elegido; }, QStringLiteral("PEDIDO"),
                 QStringLiteral("9"));
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Responsabilidad Documental (PEDIDO: 9)"));
    // The registration is configured but filled in by the program, so its panel stays disabled;
    // the approval is not configured at all.
    EXPECT_FALSE(v.PanelRegistradoPor->isEnabled());
    EXPECT_TRUE(v.PanelRealizadoPor->isEnabled());
    EXPECT_FALSE(v.PanelAprobadoPor->isEnabled());
    EXPECT_EQ(v.RegistradoPor->text(), QStringLiteral("3 - Tres"));
    // The registration already wrote the row: no defaults for a found record.
    EXPECT_TRUE(v.RealizadoPor->text().isEmpty());
    EXPECT_FALSE(v.FechaRealizacion->isReadOnly());
    EXPECT_TRUE(v.FechaRegistro->isReadOnly());

    ScriptedInteraction user;
    ScopedInteraction scoped(user);
    // Queued before the clicks, as the answer to the warning that saving will show.
    user.answer(QString(), QString());
    v.FechaRealizacion->clear();
    v.pbAsignar_RealizadoPor->click();  // 5 is chosen but is not allowed: no date
    EXPECT_EQ(v.RealizadoPor->text(), QStringLiteral("5 - Cinco"));
    EXPECT_TRUE(v.FechaRealizacion->text().isEmpty());
    v.pbGrabar->click();
    EXPECT_TRUE(user.log.join(QLatin1Char('\n')).contains(QStringLiteral("¡El Operario de Realizado Por no está autorizado!")))
        << user.log.join(QLatin1Char('\n')).toStdString();
    // No result has been set, so the window has not been closed by the refused save.
    EXPECT_EQ(v.result(), 0) << "stays open";

    elegido = 7;
    v.pbAsignar_RealizadoPor->click();
    // Operator 7 is in the list, so this time the empty date is filled with today.
    EXPECT_EQ(v.FechaRealizacion->text(), QStringLiteral("15/12/2026"));
    // A date typed afterwards replaces the proposed one and is the one stored: 14/12/2026 becomes
    // 2026-12-14 in the row.
    v.FechaRealizacion->setText(QStringLiteral("14/12/2026"));
    v.pbGrabar->click();
    EXPECT_EQ(v.result(), int(QDialog::Accepted));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("PEDIDO/9:7,2026-12-14,0,3,-")});
}

// A language whose texts are the Spanish ones upper-cased.
class Mayusculas : public ServiciosModuloDatos {
public:
    // Upper-casing makes a translated text easy to tell from the Spanish one, and keeps the "&" of
    // button shortcuts: "&Grabar" becomes "&GRABAR".
    QString GetMsgIdioma(const QString& ClaveTexto, const QString&) override { return ClaveTexto.toUpper(); }
};

TEST_P(DocumentResponsibility, TheWindowFollowsTheProgramsKeysLanguageAndLook)
{
    TfGENEINIC servicio;
    // The global pointer refers to a local object, so it has to be cleared before this test
    // returns.
    fGENEINIC = &servicio;
    // A copy and not a reference, since it is used to put the shared settings back at the end.
    const TStartupSettings antes = StartupSettings();
    StartupSettings().OpcionesAspecto = QStringLiteral("ADO,evo,Coat");
    StartupSettings().AspectoAplicacion = QStringLiteral("Prueba");
    // The colour is written as $00BBGGRR, with blue first: $00302010 has red 0x10, green 0x20 and
    // blue 0x30, the QColor expected below.
    servicio.ThemeColorSet.Add(QStringLiteral("clWindow=$00302010"));
    servicio.CodigoIdiomaActual = QStringLiteral("EN");
    Mayusculas idioma;
    ScopedSeam<ServiciosModuloDatos> traducir(idioma);

    configure(QStringLiteral("PEDIDO"), QStringLiteral("RealizadoPor\r\nFechaRealizacion"));
    Sesion s(*m_db, QStringLiteral("PEDIDO"), QStringLiteral("9"), QStringLiteral("U3"), kHoy);
    ASSERT_TRUE(s.Preparar());
    {
        // The inner block destroys the window while the service, the settings and the language it
        // uses are still in place.
        TfGENERESP v(s, *m_db, [](const QString&) -> std::optional<int> { return std::nullopt; },
                     QStringLiteral("PEDIDO"), QStringLiteral("9"));
        // The requested fields in the theme's window colour, the others not.
        EXPECT_EQ(v.FechaRealizacion->palette().color(QPalette::Base), QColor(0x10, 0x20, 0x30));
        EXPECT_EQ(v.RealizadoPor->palette().color(QPalette::Base), QColor(0x10, 0x20, 0x30));
        // The approval date is not among the configured fields, so it keeps another background.
        EXPECT_NE(v.FechaAprobacion->palette().color(QPalette::Base), QColor(0x10, 0x20, 0x30));

        v.show();
        // The window is made active and the events are processed so that showing it takes full
        // effect before the texts and the focus are checked.
        QApplication::setActiveWindow(&v);
        QApplication::processEvents();
        // Showing translates the form.
        EXPECT_EQ(v.findChild<QLabel*>(QStringLiteral("LBRealizadoPor"))->text(), QStringLiteral("REALIZADO POR"));
        EXPECT_EQ(v.pbGrabar->text(), QStringLiteral("&GRABAR"));
        EXPECT_TRUE(v.windowTitle().startsWith(QStringLiteral("RESPONSABILIDAD DOCUMENTAL")));

        // Enter in a field moves on instead of saving through the default button.
        v.FechaRealizacion->setFocus();
        v.FechaRealizacion->setText(QStringLiteral("01/12/2026"));
        // The button that saves is the default one, so without the window's own handling Enter
        // would press it and write the row.
        QTest::keyClick(v.FechaRealizacion, Qt::Key_Return);
        EXPECT_NE(QApplication::focusWidget(), v.FechaRealizacion);
        EXPECT_TRUE(v.isVisible());
        EXPECT_EQ(v.result(), 0);
        EXPECT_TRUE(rows().isEmpty()) << "nothing saved";
        // The framework's keys reach it: Esc asks long processes to stop.
        servicio.CancelarProceso = false;
        // Enter has just moved the focus, so the key goes to whichever widget holds it now.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(servicio.CancelarProceso);
    }
    // The settings are shared by the whole program, so the look set here would otherwise reach the
    // tests that run later.
    StartupSettings() = antes;
    fGENEINIC = nullptr;
}

// Only the TEST_P cases depend on this; the one for operator lists is a plain TEST and needs no
// database.
VOSKELT_DB_BACKENDS(DocumentResponsibility);

}  // namespace
