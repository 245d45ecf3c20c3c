/*
 * Adapters through which the framework reaches the record tools: three classes implement its
 * service interfaces and pass most calls straight on to a free function or a window.
 * InstalarServiciosRegistros makes one static object of each class and hands its address to the
 * matching Seam. The adapters have no fields; what they share are program globals such as
 * ModuloDatos, fGENEINIC, fGENECOPI and fGENEDOCE, usually tested for null before use. Where they
 * do more than forward, they translate: a condition is split out of the options, the rows of a
 * field viewer go into a grid and back, and a session is prepared before its window opens.
 */
#include "genew/records/ServiciosRegistros.h"

#include "components/QZLTable.h"
#include "genew/datamodule/ListadoProgramable.h"
#include "components/QZLDatabase.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/dialogs/TfGENERESP.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/VentanasRegistro.h"
#include "genew/framework/DialogosEjecucion.h"
#include "genew/framework/ServiciosMantenimiento.h"
#include "genew/records/Duplicacion.h"
#include "genew/records/EditorRegistroINI.h"
#include "genew/records/EliminacionRegistros.h"
#include "genew/records/EntradasBusqueda.h"
#include "genew/records/TfGENEDOCE.h"
#include "genew/records/Ventanas.h"
#include "genew/records/Visores.h"
#include "genew/records/VisorCampos.h"
#include "platform/core/Interaction.h"
#include "platform/widgets/ModalWindow.h"
#include "platform/core/Seam.h"

#include <QTableWidget>

namespace {

// Takes "CondicionSQL=" and its value (the rest of its line) out of an option
// text and answers the value.
QString SepararCondicion(QString& Opciones)
{
    // The key is looked for anywhere in the text and with exact case. Without it the answer is a
    // null string and the options stay as they were.
    const int i = Opciones.indexOf(QLatin1String("CondicionSQL="));
    if (i < 0)
        return QString();
    int fin = Opciones.indexOf(QLatin1Char('\n'), i);
    if (fin < 0)
        fin = int(Opciones.size());
    // 13 is the length of "CondicionSQL=". With the key at 4 and the line feed at 20, the value is
    // the 3 characters from 17 on.
    QString condicion = Opciones.mid(i + 13, fin - i - 13);
    if (condicion.endsWith(QLatin1Char('\r')))
        condicion.chop(1);
    // The removal stops before the line feed, so an empty line stays where the condition was and
    // the lines around it do not run together.
    Opciones.remove(i, fin - i);
    return condicion;
}

class TServiciosRegistrosRecords final : public ServiciosRegistros {
public:
    void MostrarDetalle(const QString& Texto, const QString& Titulo, const QString& Opciones) override
    {
        ::MostrarDetalle(Texto, Titulo, Opciones);
    }
    // Any record may have documents, files, groups or relations attached.
    bool TieneRegistrosAsociados(TQZLTable*) override { return true; }
    bool EliminarRegistrosAsociados(TQZLTable* Tabla) override { return eliminacion::EliminarRegistrosAsociados(Tabla); }
    // The caller's condition rides in the options as "CondicionSQL=", up to
    // the end of its line; the rest are the search entries' own options.
    void BuscarDatos(const QString& NombreTabla, const QString& IndiceBusqueda, const QString& Opciones,
                     QVariant& Resultado) override
    {
        // A copy is needed because SepararCondicion cuts the condition out of the text it is
        // given. An index that is not a number becomes 0 through toInt.
        QString opciones = Opciones;
        const QString filtro = SepararCondicion(opciones);
        ::BuscarDatosFiltrados(NombreTabla, IndiceBusqueda.toInt(), filtro, opciones, Resultado);
    }
    void BuscarDatosPorDefecto(const QString& NombreTabla, const QString& IndiceBusqueda, const QString& Filtro,
                               QVariant& Resultado, const QString& Opciones, const QString& PorDefecto) override
    {
        ::BuscarDatosPorDefecto(NombreTabla, IndiceBusqueda.toInt(), Filtro, PorDefecto, Opciones, Resultado);
    }
    QVariant SeleccionarEmpresasAConsolidar() override
    {
        // Made at the first request and kept in the global, so later calls use the same window.
        if (!fGENECOPI)
            fGENECOPI = new TfGENECOPI;
        return fGENECOPI->SeleccionarEmpresasAConsolidar();
    }
    // The from/to choice of a WHERE clause: the service form's dialog.
    QString SeleccionDesdeHasta(const QString& Parametros, const QString& Valores) override
    {
        // Before the service form exists, the answer is that of the base class.
        return fGENEINIC ? fGENEINIC->SeleccionDesdeHasta(Parametros, Valores)
                         : ServiciosRegistros::SeleccionDesdeHasta(Parametros, Valores);
    }
    void DuplicarValorUltimoRegistro(TDataSet* DataSet, const QString& Campo) override
    {
        // A data set that is not a TQZLTable gives null here and nothing is copied; the same
        // happens without the data module.
        auto* t = qobject_cast<TQZLTable*>(DataSet);
        if (ModuloDatos && t)
            duplicacion::DuplicarValorCampo(t, Campo, ModuloDatos->PosicionUltima(t));
    }
};

// The windows the record dialogs and views of the framework show.
class TVentanasRegistroRecords final : public VentanasRegistro {
public:
    // Row 0 of Visor.Filas holds the two column titles, so grid row n stands for Filas[n + 1]. The
    // fixed rows and the copy back both depend on that shift.
    int VisorCampos(TVisorCampos& Visor) override
    {
        ModoVisorCampos() = Visor.Modo;
        TfGENEVLIS ventana(WindowInFront());
        ventana.Opciones = Visor.Opciones;
        ventana.ListaTablasConexion = Visor.ListaTablasConexion;
        ventana.TablasBusqueda = Visor.TablasBusqueda;
        ventana.ListaCamposMemo = Visor.ListaCamposMemo.join(QStringLiteral("\r\n"));
        QStringList lineas;
        for (int i = 1; i < Visor.Filas.size(); ++i)
            lineas << Visor.Filas[i].value(0) + QLatin1Char('=') + Visor.Filas[i].value(1);
        const QStringList titulos = Visor.Filas.value(0);
        ventana.Llenar(lineas, titulos.value(0, QStringLiteral("Campo")), titulos.value(1, QStringLiteral("Valor")));
        // FilasFijas counts the title row too: with 3, grid rows 0 and 1 lose their editable flag
        // and the rest can be changed.
        for (int fila = 0; fila + 1 < Visor.FilasFijas && fila < ventana.StringGrid->rowCount(); ++fila)
            if (QTableWidgetItem* valor = ventana.StringGrid->item(fila, 1))
                valor->setFlags(Qt::ItemIsEnabled);
        if (!Visor.Caption.isEmpty())
            ventana.setWindowTitle(Visor.Caption);
        // Leaving here on cancel keeps the caller's rows as they came, since values are copied
        // back only below.
        if (Interaction().execDialog(ventana) != QDialog::Accepted)
            return mrCancelDialogo;
        for (int fila = 0; fila < ventana.StringGrid->rowCount() && fila + 1 < Visor.Filas.size(); ++fila)
            if (QTableWidgetItem* valor = ventana.StringGrid->item(fila, 1)) {
                QStringList& destino = Visor.Filas[fila + 1];
                // A row may have come with fewer than two cells; it is filled up so that index 1
                // exists.
                while (destino.size() < 2)
                    destino << QString();
                destino[1] = valor->text();
            }
        return mrOkDialogo;
    }
    QString EditarRegistroINI(const QString& LineasPorDefecto, const QString& Lineas, const QString& Titulo,
                              const QString& TituloColumnas, const QString& OpcionesLineas,
                              const QString& Parametros) override
    {
        return ::EditarRegistroINI(LineasPorDefecto, Lineas, Titulo, TituloColumnas, OpcionesLineas, Parametros);
    }
    void ResponsabilidadDocumental(const QString& NombreTabla, const QString& ClaveTabla) override
    {
        // Without the service form, its database or an open handle there is nothing to work on,
        // and the call ends in silence.
        db::Connection* c = fGENEINIC && fGENEINIC->Database ? fGENEINIC->Database->Handle() : nullptr;
        if (!c)
            return;
        const QString tabla = TModuloDatos::NombreTablaOriginal(NombreTabla);
        responsabilidad::Sesion sesion(*c, tabla, ClaveTabla, fGENEINIC->CodigoUsuarioActual, QDate::currentDate());
        try {
            // The session is prepared before the window is built. A false answer ends the call
            // without a message, while an exception is shown to the user.
            if (!sesion.Preparar())
                return;
        } catch (const std::exception& e) {
            MensajeError(QString::fromUtf8(e.what()));
            return;
        }
        // The operator search answers the chosen record's key values.
        auto elegir = [](const QString& condicion) -> std::optional<int> {
            // A null answer means no operator. Otherwise the first key value is read as text and
            // converted: "12" gives 12, "AB" gives no value rather than 0.
            const QVariant r = ::BuscarDatos(QStringLiteral("OPERARIO"), QString(), condicion);
            if (r.isNull())
                return std::nullopt;
            bool ok = false;
            const int codigo = r.toList().value(0).toString().toInt(&ok);
            return ok ? std::optional<int>(codigo) : std::nullopt;
        };
        // The window is declared after the session and the search function it uses, so it is
        // destroyed before them.
        TfGENERESP ventana(sesion, *c, elegir, tabla, ClaveTabla, WindowInFront());
        Interaction().execDialog(ventana);
    }
    void DocumentacionElectronica(const QString& NombreTabla, const QString& ClaveTabla) override
    {
        // The pointer is tested after this call, because the window may still not exist. Its table
        // and key must be set before the list is shown.
        TModuloDatos::LlamarPrograma(fGENEDOCE, QStringLiteral("fGENEDOCE"));
        if (!fGENEDOCE)
            return;
        fGENEDOCE->NombreTabla = NombreTabla;
        fGENEDOCE->ClaveTabla = ClaveTabla;
        fGENEDOCE->MostrarListaDocumentos();
    }
    void ListadoProgramableDataSet(TDataSet* DataSet, const QString& NombreForm, const QString& Titulo) override
    {
        Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(DataSet, NombreForm, Titulo);
    }
};

// The record tools of the maintenance windows.
class TServiciosMantenimientoRecords final : public ServiciosMantenimiento {
public:
    bool ExisteRegistro(TQZLTable* Tabla, const QString& Posicion) override
    {
        return ModuloDatos && ModuloDatos->ExisteRegistro(Tabla, Posicion);
    }
    void BuscarRegistro(TQZLTable* Tabla, int IndiceBusqueda) override
    {
        // The search needs somewhere to put its result, but this service has no use for it and
        // drops it.
        QVariant resultado;
        ::BuscarRegistro(Tabla, IndiceBusqueda, QString(), resultado);
    }
    void FiltrarRegistros(TQZLTable* Tabla) override { VentanaFiltro().FiltrarRegistros(Tabla); }
    void EliminacionMultiple(TQZLTable* Tabla) override { eliminacion::EliminacionMultipleRegistros(Tabla); }
    void CopiarRegistrosAOtrasEmpresas(TQZLTable* Tabla) override
    {
        VentanaCopia().CopiarRegistrosAOtrasEmpresas(Tabla);
    }
    void ListadoProgramable(TQZLTable* Tabla) override
    {
        Seam<ServicioListadoProgramable>::get().ListadoProgramableTabla(Tabla);
    }
};

}  // namespace

// The objects are static because the Seam receives their addresses: they must outlive this
// function. A second call installs the same objects again.
void InstalarServiciosRegistros()
{
    static TServiciosMantenimientoRecords mantenimiento;
    Seam<ServiciosMantenimiento>::install(&mantenimiento);
    static TServiciosRegistrosRecords servicios;
    Seam<ServiciosRegistros>::install(&servicios);
    static TVentanasRegistroRecords ventanas;
    Seam<VentanasRegistro>::install(&ventanas);
}
