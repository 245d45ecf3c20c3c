// Grid layouts stored in FILTRO, the column snapshot and the width helpers;
// and the instruction memos of master records. Both backends.
#include "components/QZLDBGrid.h"
#include "components/QZLDataSource.h"
#include "genew/datamodule/TModuloDatos.h"
#include "platform/data/Fields.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QApplication>

using namespace datamoduletest;

class GridLayoutsTest : public CreatedModuleTest {
protected:
    // A window "fPRUEBA" with the grid "DBGrid1" on LINEAPRB and its design columns.
    TQZLDBGrid* ventana(const QStringList& design = {"NumeroOrden", "NumeroLinea", "Descripcion...", "Importe"})
    {
        win = std::make_unique<QWidget>();
        win->setObjectName("fPRUEBA");
        TQZLTable* t = new TQZLTable(win.get());
        t->SetDatabaseName(form().Database->DatabaseName());
        t->SetTableName("LINEAPRB");
        t->Loaded();
        EXPECT_TRUE(m().AbrirEIniciarTablaOK(t));
        auto* source = new TQZLDataSource(win.get());
        source->SetDataSet(t);
        source->Loaded();
        auto* grid = new TQZLDBGrid(win.get());
        grid->setObjectName("DBGrid1");
        for (const QString& d : design) {
            TColumn* c = grid->Columns().Add();
            c->FieldName = QString(d).remove("...");
            c->Title.Caption = d.endsWith("...") ? d : "T" + d;
            c->Width = 80;
            c->Visible = d != "Importe";
        }
        grid->SetDataSource(source);
        grid->Loaded();
        grid->setGeometry(0, 0, 500, 200);
        return grid;
    }
    static QStringList orden(TDBGrid* g)
    {
        QStringList r;
        for (int i = 0; i < g->Columns().Count(); ++i) {
            TColumn* c = g->Columns().Items(i);
            r << c->FieldName + ":" + QString::number(c->Width) + (c->Visible ? "" : "(oculta)");
        }
        return r;
    }
    QString filtro() { return sql("SELECT Filtro FROM FILTRO WHERE NombreTabla = 'fPRUEBA.DBGrid1' AND Descripcion = ''", "Database"); }
    std::unique_ptr<QWidget> win;
};

TEST_P(GridLayoutsTest, AMovedGridIsStoredAndComesBackMoved)
{
    TQZLDBGrid* g = ventana();
    m().AplicarConfiguracionGrid("fPRUEBA", g);
    EXPECT_EQ(s(orden(g).join(" ")), "NumeroOrden:80 NumeroLinea:80 Descripcion:80 Importe:80(oculta)");

    // Only resized: nothing asked, nothing stored.
    g->Columns().Items(0)->Width = 90;
    m().GuardarConfiguracionGrid("fPRUEBA", g);
    EXPECT_TRUE(user().messages.empty());

    // Moved: asked, and stored with the font line.
    g->Columns().Move(2, 0);
    ASSERT_TRUE(g->OnColumnMoved);
    g->OnColumnMoved(g, 2, 0);
    user().answer("C", "SI");
    m().GuardarConfiguracionGrid("fPRUEBA", g);
    ASSERT_EQ(user().messages.size(), 1u) << s(warnings().join("\n"));
    EXPECT_EQ(s(user().messages[0].text), "La Configuración de la Rejilla ha Cambiado. ¿Desea guardarla?");
    const QString guardado = filtro();
    EXPECT_TRUE(guardado.startsWith("Font=" + g->font().family() + "|")) << s(guardado);
    EXPECT_TRUE(guardado.endsWith("\r\nCampos=Descripcion,80,Descripcion...|NumeroOrden,90,TNumeroOrden|NumeroLinea,80,"
                                  "TNumeroLinea|Importe,80,TImporte|"))
        << s(guardado);
    // The grid left the changed list: closing again asks nothing.
    m().GuardarConfiguracionGrid("fPRUEBA", g);
    EXPECT_EQ(user().messages.size(), 1u);

    // Reopened with a design column added since: the stored order, the new column at the end, hidden stays hidden.
    TQZLDBGrid* otra = ventana({"NumeroOrden", "NumeroLinea", "Descripcion...", "Importe", "Notas"});
    m().AplicarConfiguracionGrid("fPRUEBA", otra);
    EXPECT_EQ(s(orden(otra).join(" ")),
              "Descripcion:80 NumeroOrden:90 NumeroLinea:80 Importe:80(oculta) Notas:80");
    EXPECT_EQ(s(otra->Columns().Items(0)->Title.Caption), "Descripcion...");
    // A "..." column gets its ellipsis button back; the others none.
    EXPECT_EQ(otra->Columns().Items(0)->ButtonStyle, cbsEllipsis);
    EXPECT_EQ(otra->Columns().Items(1)->ButtonStyle, cbsAuto);

    // A width that is not a number is 50; a field the table lost is reported and dropped.
    run("UPDATE FILTRO SET Filtro = 'Font=X|8|Negro' + CHAR(13) + CHAR(10) + 'Campos=NumeroLinea,ancho,L|Perdido,40,P|' "
        "WHERE NombreTabla = 'fPRUEBA.DBGrid1'");
    user().answer("A", "");
    TQZLDBGrid* tercera = ventana();
    m().AplicarConfiguracionGrid("fPRUEBA", tercera);
    EXPECT_EQ(s(orden(tercera).join(" ")), "NumeroLinea:50 NumeroOrden:80 Descripcion:80 Importe:80(oculta)");
    EXPECT_EQ(s(user().messages.back().text), "El nombre del campo Perdido ha cambiado, se recomienda Restaurar la "
                                               "Configuración Original de la Rejilla");

    // Restoring the design layout deletes the row and leaves the open grid alone.
    user().answer("I", "");
    m().EliminarConfiguracionGrid("fPRUEBA", tercera);
    EXPECT_EQ(s(user().messages.back().text),
              "La Configuración de la Rejilla estará disponible la próxima vez que ejecute la consulta");
    EXPECT_EQ(s(filtro()), "");
    EXPECT_EQ(s(orden(tercera).join(" ")), "NumeroLinea:50 NumeroOrden:80 Descripcion:80 Importe:80(oculta)");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(GridLayoutsTest, SnapshotAndWidths)
{
    TQZLDBGrid* g = ventana();
    auto* importe = qobject_cast<TNumericField*>(g->DataSet()->FieldByName("Importe"));
    ASSERT_TRUE(importe);
    importe->DisplayFormat = "#,##0.00";
    g->Columns().Items(1)->Width = 33;
    const QString foto = TModuloDatos::GetConfiguracionGrid(g);
    EXPECT_TRUE(foto.contains("\r\nCampos=NumeroOrden$SEPARADOR$80$SEPARADOR$TNumeroOrden$SEPARADOR$$SEPARADOR$Visible"
                              "$SEPARADOR$|NumeroLinea$SEPARADOR$33"))
        << s(foto);
    importe->DisplayFormat.clear();
    TModuloDatos::SetConfiguracionGrid(g, foto);
    EXPECT_EQ(s(orden(g).join(" ")), "NumeroOrden:80 NumeroLinea:33 Descripcion:80 Importe:80(oculta)");
    EXPECT_EQ(s(importe->DisplayFormat), "#,##0.00");
    EXPECT_EQ(s(g->Columns().Items(2)->Title.Caption), "Descripcion...");
    EXPECT_EQ(g->Columns().Items(2)->ButtonStyle, cbsEllipsis);

    // Fitting from the third column leaves the first two as they are.
    g->Columns().Items(3)->Visible = true;
    g->Columns().Changed();
    TModuloDatos::RedimensionarDBGrid(g, "ColumnaInicial:2");
    EXPECT_EQ(g->Columns().Items(0)->Width, 80);
    EXPECT_EQ(g->Columns().Items(1)->Width, 33);
    EXPECT_GT(g->Columns().Items(2)->Width, 80);

    OcultarColumnaDBGrid("NumeroLinea", g);
    EXPECT_FALSE(g->Columns().Items(1)->Visible);
    g->SetOptions(g->Options() & ~dgIndicator);
    int suma = 0;
    for (int i = 0; i < g->Columns().Count(); ++i)
        if (g->Columns().Items(i)->Visible)
            suma += g->Columns().Items(i)->Width + 1;
    EXPECT_EQ(TModuloDatos::GeTQZLDBGridColumnsSize(g), suma);
}

TEST_P(GridLayoutsTest, InstructionMemosReadAndWriteOneLine)
{
    run("INSERT INTO PERSONAL (CodigoOperario, Nombre, Instrucciones) VALUES (7, 'Ana', "
        "'EMailEnvioPedido=a@b.es' + CHAR(13) + CHAR(10) + 'Idioma=ES' + CHAR(13) + CHAR(10))");
    EXPECT_EQ(s(m().GetValorInstruccionTabla("PERSONAL", "7", "Idioma")), "ES");
    EXPECT_EQ(s(m().GetValorInstruccionTabla("PERSONAL", "7", "Otro")), "");
    m().SetValorInstruccionTabla("PERSONAL", "7", "EMailEnvioPedido", "c@d.es");
    EXPECT_EQ(s(sql("SELECT Instrucciones FROM PERSONAL WHERE CodigoOperario = 7", "Database")),
              "EMailEnvioPedido=c@d.es\r\nIdioma=ES\r\n");
    m().SetValorInstruccionTabla("PERSONAL", "7", "Idioma", "");
    EXPECT_EQ(s(m().GetValorInstruccionTabla("PERSONAL", "7", "Idioma")), "");
    EXPECT_EQ(s(m().GetValorInstruccionTabla("PERSONAL", "7", "EMailEnvioPedido")), "c@d.es");

    // The key is a value: a key that tries to widen the condition changes nothing.
    m().SetValorInstruccionTabla("PERSONAL", "7 OR 1 = 1", "Idioma", "FR");
    EXPECT_EQ(s(m().GetValorInstruccionTabla("PERSONAL", "7", "Idioma")), "");

    // A memo that cannot be read is not overwritten with the new line alone:
    // the reading's warning and its statement, and no statement after it.
    const size_t antes = user().messages.size();
    m().SetValorInstruccionTabla("TABLAQUENOEXISTE", "7", "Idioma", "FR");
    QStringList dichos;
    for (size_t i = antes; i < user().messages.size(); ++i)
        dichos << user().messages[i].kind;
    EXPECT_EQ(s(dichos.join(",")), "A,M");
    for (const MessageRequest& r : user().messages)
        EXPECT_FALSE(r.text.contains("UPDATE")) << s(r.text);
}

VOSKELT_STARTUP_BACKENDS(GridLayoutsTest);
