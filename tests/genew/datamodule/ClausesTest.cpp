// The WHERE clause of a from/to choice on a real table, both backends: each
// field compares by its type, so a range selects what it names.
#include "tests/genew/datamodule/DataModuleFixture.h"

namespace {

using namespace datamoduletest;

class ClausesTest : public CreatedModuleTest {
protected:
    void SetUp() override
    {
        CreatedModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Orders whose numbers sort otherwise as texts, amounts with
        // decimals, texts in mixed case and times of day.
        for (const char* fila : {"(1, 1, 'a', 1.5, '1899-12-30 08:00:00')", "(2, 1, 'b', 10, '1899-12-30 09:30:00')",
                                 "(10, 1, 'C', 2.25, '1899-12-30 12:00:00')", "(12, 1, 'd', 9, '1899-12-30 13:00:00')",
                                 "(100, 1, 'O''Neil', 100, '1899-12-30 23:15:00')"})
            run(QString("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Importe, HoraInicio) VALUES ") + fila);
        for (const char* fila : {"(1, '2024-03-09')", "(2, '2024-03-10 10:30:00')", "(3, '2024-03-31 18:00:00')",
                                 "(4, '2024-04-01')", "(5, '2023-12-31')"})
            run(QString("INSERT INTO MARCAPRB (CodigoOperario, Fecha) VALUES ") + fila);
    }

    // The clause of the values given (field=from|to lines) and the first
    // key field of the rows it selects, in order.
    QString elegidos(const QString& tabla, const QString& valores, QString* clausula = nullptr)
    {
        QString v = valores;
        const QString c = TModuloDatos::GetClausulaWHERETabla(tabla, v, QString(), "SinInterfaz,FormatoINI");
        if (clausula)
            *clausula = c;
        if (c == "Cancelar")
            return c;
        const QString clave = tabla == "LINEAPRB" ? "NumeroOrden" : "CodigoOperario";
        return sql("SELECT " + clave + " FROM " + tabla + " " + c + " ORDER BY " + clave).replace("\r\n", ",");
    }
};

TEST_P(ClausesTest, EachFieldComparesByItsType)
{
    struct Case {
        const char* tabla;
        const char* valores;
        const char* filas;
    };
    const Case cases[] = {
        // Numbers as numbers, never as texts ("10" lies between "1" and "2").
        {"LINEAPRB", "NumeroOrden=1|2", "1,2"},
        {"LINEAPRB", "NumeroOrden=10|", "10,12,100"},
        {"LINEAPRB", "NumeroOrden=|9", "1,2"},
        {"LINEAPRB", "NumeroOrden=12|12", "12"},
        // Amounts in the program's format or as SQL writes them.
        {"LINEAPRB", "Importe=1,5|2,25", "1,10"},
        {"LINEAPRB", "Importe=9.5|", "2,100"},
        // Texts as texts, without regard to case; a quote is part of the value.
        {"LINEAPRB", "Descripcion=B|c", "2,10"},
        {"LINEAPRB", "Descripcion=O'Neil|", "100"},
        // Times of day, both bounds included.
        {"LINEAPRB", "HoraInicio=09:00|12:00", "2,10"},
        // Dates as dates; a date alone as the upper bound takes in its day.
        {"MARCAPRB", "Fecha=10/03/2024|31/03/2024", "2,3"},
        {"MARCAPRB", "Fecha=|09/03/2024", "1,5"},
        {"MARCAPRB", "Fecha=01/04/2024|", "4"},
        {"MARCAPRB", "Fecha=10/03/2024 10:30|31/03/2024 12:00", "2"},
        // Several fields join their conditions.
        {"MARCAPRB", "CodigoOperario=2|5\r\nFecha=|31/03/2024", "2,3,5"},
    };
    for (const Case& c : cases) {
        QString clausula;
        EXPECT_EQ(s(elegidos(c.tabla, c.valores, &clausula)), c.filas) << c.valores << "\n" << s(clausula);
    }
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

// A value that is not of its field's type selects nothing: the user is told,
// the choice ends as cancelled and keeps its values for the next try.
TEST_P(ClausesTest, AValueOfAnotherTypeIsRefused)
{
    struct Case {
        const char* tabla;
        const char* valores;
        const char* aviso;
    };
    const Case cases[] = {
        {"LINEAPRB", "NumeroOrden=1|x", "A: ¡El valor de Hasta NumeroOrden es incorrecto! Repita por favor."},
        {"LINEAPRB", "Importe=1 OR 1=1|", "A: ¡El valor de Desde Importe es incorrecto! Repita por favor."},
        {"MARCAPRB", "Fecha=31/02/2024|", "A: ¡La fecha de Desde Fecha es incorrecta! Repita por favor."},
    };
    for (const Case& c : cases) {
        user().messages.clear();
        QString valores = c.valores;
        EXPECT_EQ(s(TModuloDatos::GetClausulaWHERETabla(c.tabla, valores, QString(), "SinInterfaz,FormatoINI")),
                  "Cancelar")
            << c.valores;
        EXPECT_EQ(s(valores), c.valores);
        EXPECT_EQ(s(warnings().join("\n")), c.aviso);
    }
}

VOSKELT_DATAMODULE_BACKENDS(ClausesTest);

}  // namespace
