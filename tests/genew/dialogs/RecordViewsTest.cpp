// The views of the current record, the print-form picker, on both backends,
// with the record tools' windows scripted.
#include "genew/framework/RecordWindows.h"
#include "genew/framework/RuntimeDialogs.h"
#include "genew/framework/StartupSettings.h"
#include "genew/dialogs/TfGENEMLIS.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QListWidget>
#include <QWidget>
#include <functional>

using namespace datamoduletest;

namespace {

struct Ventanas : VentanasRegistro {
    QList<TVisorCampos> vistos;
    std::function<int(TVisorCampos&)> accion = [](TVisorCampos&) { return int(mrCancelDialogo); };
    int VisorCampos(TVisorCampos& v) override
    {
        const int r = accion(v);
        vistos << v;
        return r;
    }
    QStringList responsabilidad, documentos;
    void ResponsabilidadDocumental(const QString& t, const QString& c) override { responsabilidad << t + "#" + c; }
    void DocumentacionElectronica(const QString& t, const QString& c) override { documentos << t + "#" + c; }
};

QString filas(const TVisorCampos& v)
{
    QStringList r;
    for (const QStringList& f : v.Filas)
        r << f.join("=");
    return r.join("|");
}

// A setting of the start-up changed for one test.
struct Ajuste {
    bool& valor;
    bool antes;
    Ajuste(bool& v, bool nuevo) : valor(v), antes(v) { v = nuevo; }
    ~Ajuste() { valor = antes; }
};

}  // namespace

class RecordViewsTest : public CreatedModuleTest {
protected:
    Ventanas ventanas;
};

TEST_P(RecordViewsTest, AllFieldsOfTheCurrentRecord)
{
    ScopedSeam<VentanasRegistro> usar(ventanas);
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Notas, Importe, HoraInicio) "
        "VALUES (4, 1, 'Eje', 'uno' + CHAR(13) + CHAR(10) + 'dos', 2.5, '1899-12-30 07:15:00')");
    TQZLTable* t = tabla("dbo.LINEAPRB");
    form().VisualizarCamposRegistro(t);
    ASSERT_EQ(ventanas.vistos.size(), 1);
    const TVisorCampos& v = ventanas.vistos[0];
    EXPECT_EQ(s(v.Modo), "VisorCampos");
    EXPECT_EQ(s(filas(v)),
              "Campo=Valor|NumeroOrden=4|NumeroLinea=1|Descripcion=Eje|Notas=uno dos|Importe=2,5|HoraInicio=07:15:00");
    EXPECT_EQ(s(v.ListaCamposMemo.join("|")), "Notasÿuno·dos");
}

TEST_P(RecordViewsTest, TheAccessHistoryFindsKeysWithAndWithoutTheLastSeparator)
{
    Ajuste activado(StartupSettings().RegistroAccesosActivado, true);
    ScopedSeam<VentanasRegistro> usar(ventanas);
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion) VALUES (4, 1, 'Eje')");
    run("INSERT INTO REGACCES (NombreTabla, ClaveTabla, CodigoUsuario, Fecha, Accion, Datos) VALUES "
        "('LINEAPRB', '4|1|', 'ana|x', '2026-03-01 10:00:00', 'Alta', 'a|b')");
    run("INSERT INTO REGACCES (NombreTabla, ClaveTabla, CodigoUsuario, Fecha, Accion, Datos) VALUES "
        "('LINEAPRB', '4|1', 'luis', '2026-03-02 10:00:00', 'Cambio', 'c')");
    run("INSERT INTO REGACCES (NombreTabla, ClaveTabla, CodigoUsuario, Fecha, Accion, Datos) VALUES "
        "('LINEAPRB', '4|10', 'eva', '2026-03-03 10:00:00', 'Otro', '')");
    TQZLTable* t = tabla("dbo.LINEAPRB");
    user().dialog([&](QDialog& d) {
        auto& w = dynamic_cast<TfGENEMLIS&>(d);
        EXPECT_EQ(s(w.windowTitle()), "Historial de Accesos al Registro: LINEAPRB - 4|1|");
        QStringList filas;
        for (w.Temporal->First(); !w.Temporal->Eof(); w.Temporal->Next())
            filas << w.Temporal->FieldByName("CodigoUsuario")->AsString() + "," +
                         w.Temporal->FieldByName("Accion")->AsString() + "," +
                         w.Temporal->FieldByName("Datos")->AsString();
        EXPECT_EQ(s(filas.join(";")), "luis,Cambio,c;ana,Alta,a·b");
        return 2;
    });
    form().VisualizarHistorialRegistroAccesos(t);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(RecordViewsTest, UserFieldsAreShownAndStored)
{
    ScopedSeam<VentanasRegistro> usar(ventanas);
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Importe) VALUES (4, 1, 'Eje', 1234.5)");
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Importe) VALUES (4, 2, 'Rueda', 1)");
    run("INSERT INTO CAMPOUSR (NombreTabla, NombreCampo, TipoCampo, OrdenCampo, NombreTablaConexion) VALUES "
        "('LINEAPRB', 'Descripcion', 'Texto', 1, 'TEXTO')",
        "DatabaseGeneral");
    run("INSERT INTO CAMPOUSR (NombreTabla, NombreCampo, TipoCampo, OrdenCampo) VALUES "
        "('LINEAPRB', 'Importe', 'Numerico', 2)",
        "DatabaseGeneral");
    run("INSERT INTO CAMPOUSR (NombreTabla, NombreCampo, TipoCampo, OrdenCampo) VALUES "
        "('OTRA', 'Nada', 'Texto', 1)",
        "DatabaseGeneral");
    QWidget ventana;
    ventana.setObjectName("fPRUEBA");
    auto* t = new TQZLTable(&ventana);
    t->SetDatabaseName(form().Database->DatabaseName());
    t->SetTableName("dbo.LINEAPRB");
    t->Loaded();
    ASSERT_TRUE(m().AbrirEIniciarTablaOK(t));
    t->Last();
    ventanas.accion = [](TVisorCampos& v) {
        v.Filas[1][1] = "Rueda grande";
        v.Filas[2][1] = "1.500,25";
        return int(mrOkDialogo);
    };
    form().VisualizarCamposUsuarioRegistro(t);
    ASSERT_EQ(ventanas.vistos.size(), 1);
    EXPECT_EQ(s(ventanas.vistos[0].Modo), "VisorCamposUsuario");
    EXPECT_EQ(ventanas.vistos[0].Filas.size(), 3);
    EXPECT_EQ(s(ventanas.vistos[0].TablasBusqueda.join("|")), "TEXTO|");
    EXPECT_EQ(s(sql("SELECT Descripcion FROM LINEAPRB WHERE NumeroLinea = 2")), "Rueda grande");
    EXPECT_EQ(s(sql("SELECT Importe FROM LINEAPRB WHERE NumeroLinea = 2")).substr(0, 6), "1500,2");
    // A dataset of a data module gets no view.
    form().VisualizarCamposUsuarioRegistro(tabla("dbo.LINEAPRB"));
    EXPECT_EQ(ventanas.vistos.size(), 1);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(RecordViewsTest, ResponsibilityOnlyForConfiguredTables)
{
    Ajuste activado(StartupSettings().ResponsabilidadDocumentalActivada, true);
    ScopedSeam<VentanasRegistro> usar(ventanas);
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion) VALUES (4, 1, 'Eje')");
    TQZLTable* t = tabla("dbo.LINEAPRB");
    form().VisualizarResponsabilidadDocumental(t);
    EXPECT_TRUE(ventanas.responsabilidad.isEmpty());
    run("INSERT INTO CONFRESP (NombreTabla, CamposSolicitados) VALUES ('LINEAPRB', 'RegistradoPor')");
    form().VisualizarResponsabilidadDocumental(t);
    EXPECT_EQ(s(ventanas.responsabilidad.join(";")), "dbo.LINEAPRB#4|1");
    form().TratamientoDocumentacionElectronica("dbo.LINEAPRB", "4|1");
    EXPECT_EQ(s(ventanas.documentos.join(";")), "LINEAPRB#4|1");
}

TEST_P(RecordViewsTest, APrintFormAndItsPrinter)
{
    run("INSERT INTO IMPRESO (Codigo, Descripcion, TipoDocumento) VALUES ('F1', 'Factura A4', 'Factura')");
    run("INSERT INTO IMPRESO (Codigo, Descripcion, TipoDocumento) VALUES ('F2', 'Factura - copia', 'Factura')");
    run("INSERT INTO QMIMPRES (CodigoImpreso, IdFromDevice, IdImpresora) VALUES ('F1', " +
        QString("'%1'").arg(StartupSettings().NombreEquipo) + ", 'Laser 1')");
    auto elegir = [&](int fila) {
        user().dialog([fila](QDialog& d) {
            auto* lista = d.findChild<QListWidget*>();
            EXPECT_EQ(lista ? lista->count() : -1, 2);
            EXPECT_EQ(s(d.windowTitle()), "Seleccione el impreso");
            if (fila < 0)
                return 2;
            lista->item(fila)->setSelected(true);
            return 1;
        });
    };
    elegir(0);
    EXPECT_EQ(s(form().SeleccionarImpreso("Factura")), "F1|Laser 1");
    // Without a stored printer the print dialog decides.
    elegir(1);
    user().print(false);
    EXPECT_EQ(s(form().SeleccionarImpreso("Factura")), "Cancelar");
    elegir(-1);
    EXPECT_EQ(s(form().SeleccionarImpreso("Factura")), "Cancelar");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

VOSKELT_STARTUP_BACKENDS(RecordViewsTest);
