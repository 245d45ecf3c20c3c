// The text handlers of hour, date and integer fields, initial values and
// notices, on an in-memory dataset.
#include "genew/datamodule/TModuloDatos.h"
#include "platform/core/TDateTime.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>


// Checks the static helpers that turn field values into text and back, and those that reset fields
// and pick out a notice. The field helpers work on one record of an in-memory dataset, so no
// database or module is needed. The record is first filled while being appended, then posted,
// because the reset helper has to be seen reopening it for editing.
TEST(FieldHelpers, HourDateAndIntegerTexts)
{
    TClientDataSet t;
    t.MutableFieldDefs() << TFieldDef{"HoraInicio", ftDateTime} << TFieldDef{"Fecha", ftDateTime}
                         << TFieldDef{"Numero", ftInteger} << TFieldDef{"Nombre", ftString, 20};
    t.CreateDataSet();
    t.Append();
    TField* hora = t.FieldByName("HoraInicio");
    // Both fields have the same type, so it is the field name that makes one an hour field.
    EXPECT_TRUE(TModuloDatos::EsCampoHora(hora));
    EXPECT_FALSE(TModuloDatos::EsCampoHora(t.FieldByName("Fecha")));
    struct Case {
        const char* typed;
        QString shown;
    };
    // Expected texts come from TimeToStr, so they follow the time format in force; a lone 9 means
    // nine o'clock.
    const Case cases[] = {{"9", TimeToStr(EncodeTime(9, 0, 0, 0))},
                          {"10:30", TimeToStr(EncodeTime(10, 30, 0, 0))},
                          {"", ""}};
    for (const Case& c : cases) {
        TModuloDatos::SetTextHora(hora, c.typed);
        QString text;
        TModuloDatos::GetTextHora(hora, text, true);
        EXPECT_EQ(s(text), s(c.shown)) << c.typed;
    }
    // A time without a date shows nothing as a date and only the time as an hour.
    TField* fecha = t.FieldByName("Fecha");
    // The whole part of a TDateTime is the day and the fraction is the time: 8:15 is 0.34375 of
    // day 0, which must not appear as a date.
    fecha->SetAsDateTime(EncodeTime(8, 15, 0, 0));
    QString text;
    TModuloDatos::GetTextFecha(fecha, text, true);
    EXPECT_EQ(s(text), "");
    TModuloDatos::GetTextHora(fecha, text, true);
    EXPECT_EQ(s(text), s(TimeToStr(EncodeTime(8, 15, 0, 0))));
    fecha->SetAsDateTime(EncodeDate(2025, 3, 4));
    TModuloDatos::GetTextFecha(fecha, text, true);
    EXPECT_EQ(s(text), "04/03/2025");

    TField* numero = t.FieldByName("Numero");
    numero->SetAsInteger(0);
    TModuloDatos::GetTextInteger(numero, text, true);
    EXPECT_EQ(s(text), "");
    numero->SetAsInteger(7);
    TModuloDatos::GetTextInteger(numero, text, true);
    EXPECT_EQ(s(text), "7");

    // Initial values: numbers and dates 0, texts empty.
    t.FieldByName("Nombre")->SetAsString("x");
    // Ends the append, so the reset below finds the record in browse state and has to put it into
    // edit state itself.
    t.Post();
    TModuloDatos::InicializaValorCampo(numero);
    EXPECT_EQ(t.State(), dsEdit);
    TModuloDatos::InicializaValorCampo(fecha);
    TModuloDatos::InicializaValorCampo(t.FieldByName("Nombre"));
    EXPECT_EQ(numero->AsInteger(), 0);
    EXPECT_EQ(double(fecha->AsDateTime()), 0);
    EXPECT_EQ(s(t.FieldByName("Nombre")->AsString()), "");
}

TEST(FieldHelpers, NoticeSections)
{
    // A section runs from the line after its heading to the next heading, or to the end of the
    // text. The spaces around the first notice show that the result is trimmed.
    const QString aviso = "Aviso por Defecto:\r\n  Llamar antes  \r\nAviso de Pedidos:\r\nSin stock\r\nObservaciones de Cobro:\r\nx";
    struct Case {
        const char* tipo;
        const char* esperado;
    };
    const Case cases[] = {{"Aviso por Defecto:", "Llamar antes"},
                          {"Aviso de Pedidos:", "Sin stock"},
                          {"Ninguno:", "Aviso por Defecto:\r\n  Llamar antes"},  // no line names it: up to the first heading
                          {"Observaciones de Cobro:", "x"}};
    for (const Case& c : cases)
        EXPECT_EQ(s(TModuloDatos::ExtraerAviso(c.tipo, aviso)), c.esperado) << c.tipo;
    // With no matching heading, the free text before the first one is the answer.
    EXPECT_EQ(s(TModuloDatos::ExtraerAviso("Ninguno:", "Texto libre\r\nAviso de X:\r\ny")), "Texto libre");
    // A blank notice gives an empty text, even for the default heading.
    EXPECT_EQ(s(TModuloDatos::ExtraerAviso("Aviso por Defecto:", "   ")), "");
}
