/*
 * Asks the company database how much of an order line has been sent, and passes list and choice
 * requests on to the service form. A query clears UltimoError before it starts and adds the
 * message of an exception it catches, so the caller reads the number first and then the error
 * text. The dialog methods keep no state and are virtual, so a subclass can answer in place of the
 * form.
 */
#include "warehouse/TFuncionesSQL.h"

#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/data/ADODB.h"

#include <memory>

double TFuncionesSQL::CantidadEnviadaPedido(int NumeroRegistro, int Linea)
{
    // Zero stands for no row, a value that is not a number and a failed query alike; a non-empty
    // UltimoError marks the failure.
    AnadirError(QString());
    auto q = std::make_unique<TADOQuery>();
    try {
        q->SetConnection(ConexionADO);
        q->SQL.SetText(QStringLiteral("SELECT dbo.fnKessar_CantidadEnviadaPedido(:NumeroRegistro, :Linea)"));
        q->Parameters().ParseSQL(q->SQL.Text());
        q->Parameters().ParamByName(QStringLiteral("NumeroRegistro")).Value = NumeroRegistro;
        q->Parameters().ParamByName(QStringLiteral("Linea")).Value = Linea;
        q->Open();
        if (q->IsEmpty())
            return 0;
        bool ok = false;
        const double v = q->Fields(0)->Value().toDouble(&ok);
        return ok ? v : 0.0;
    } catch (const Exception& e) {
        AnadirError(e.Message);
        return 0;
    }
}

void TFuncionesSQL::AnadirError(const QString& Texto)
{
    if (Texto.isEmpty())
        UltimoError.clear();
    else
        UltimoError += (UltimoError.isEmpty() ? QString() : QStringLiteral("\r\n")) + Texto;
}

QString DialogosAlmacen::MantenimientoLista(const QString& Parametros, const QString& Datos)
{
    // Without a service form the answer is an empty string and nothing is shown.
    return fGENEINIC ? fGENEINIC->MantenimientoLista(Parametros, Datos) : QString();
}

QString DialogosAlmacen::MantenimientoLista(const QString& Parametros, const QList<QVariantList>& Filas)
{
    return fGENEINIC ? fGENEINIC->MantenimientoLista(Parametros, Filas) : QString();
}

QString DialogosAlmacen::SeleccionOpciones(const QString& Parametros, const QString& Datos)
{
    return fGENEINIC ? fGENEINIC->SeleccionOpciones(Parametros, Datos) : QString();
}
