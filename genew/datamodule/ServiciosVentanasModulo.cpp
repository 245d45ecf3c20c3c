// The general data module's answers to the framework's window conventions:
// rights, the user's configuration, stored formats, the program log and
// the opening of program windows by form name.
#include "genew/datamodule/ServiciosModulo.h"

#include "components/QZLTable.h"
#include "genew/datamodule/ServiciosImpresion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/TfGENEINIC_DocumentosWeb.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/widgets/ModalWindow.h"

#include <QFontDialog>

namespace {

// This function and the four after it each keep one callback in a local static. It is constructed
// on first use, so a unit that registers itself during start-up finds a ready object whatever the
// order of initialisation. The Registrar functions write through the returned reference and the
// service class reads through it; an unregistered callback is empty and tests false.
std::function<void(QWidget*)>& conmutacionDictado()
{
    static std::function<void(QWidget*)> conmutar;
    return conmutar;
}

std::function<void(const QString&, const QString&, const QStringList&)>& preparacionAlmacenIA()
{
    static std::function<void(const QString&, const QString&, const QStringList&)> preparar;
    return preparar;
}

std::function<void(const QString&)>& aperturaInformes()
{
    static std::function<void(const QString&)> apertura;
    return apertura;
}

std::function<void(const QString&, const QString&)>& aperturaGraficos()
{
    static std::function<void(const QString&, const QString&)> apertura;
    return apertura;
}

std::function<void(const QString&)>& aperturaConsultas()
{
    static std::function<void(const QString&)> apertura;
    return apertura;
}

// Keeps no state of its own: calls that need a module instance test the global ModuloDatos each
// time, so one object serves before the module exists, while it lives and after it is gone. Static
// functions of TModuloDatos are called without that test.
class TServiciosVentanasModuloDatos final : public ServiciosVentanas {
public:
    // Already true while the module is being built, because its constructor sets the global before
    // creating the components; it does not promise that any table is open.
    bool ModuloDatosDisponible() override { return ModuloDatos != nullptr; }
    QString GetTablaBusqueda(const QString& NombreControl) override
    {
        return TModuloDatos::GetTablaBusqueda(NombreControl);
    }
    void SetTablaBusqueda(const QString& NombreControl, const QString& NombreTabla) override
    {
        TModuloDatos::SetTablaBusqueda(NombreControl, NombreTabla);
    }
    QString TipoAccesoPrograma(const QString& CodUsuario, const QString& TituloPrograma, const QString& Opciones) override
    {
        // The base class answers while there is no module. The qualified name matters: an
        // unqualified call would dispatch back to this override and recurse without end.
        return ModuloDatos ? ModuloDatos->TipoAccesoPrograma(CodUsuario, TituloPrograma, Opciones)
                           : ServiciosVentanas::TipoAccesoPrograma(CodUsuario, TituloPrograma, Opciones);
    }
    bool AccesoProgramaAutorizado(const QString& CodUsuario, const QString& TituloPrograma,
                                  const QString& Opciones) override
    {
        return ModuloDatos ? ModuloDatos->AccesoProgramaAutorizado(CodUsuario, TituloPrograma, Opciones) : false;
    }
    bool EsUsuarioConfigurador(const QString& CodUsuario) override
    {
        return ModuloDatos && ModuloDatos->EsUsuarioConfigurador(CodUsuario);
    }
    QString LeerConfiguracionUsuario(const QString& CodUsuario, const QString& Nombre, const QString& Defecto) override
    {
        return ModuloDatos ? ModuloDatos->LeerConfiguracionUsuario(CodUsuario, Nombre, Defecto) : Defecto;
    }
    // Without a module the value is dropped and the caller is not told, whereas reading in that
    // state gives back the caller's default.
    void GrabarConfiguracionUsuario(const QString& CodUsuario, const QString& Nombre, const QString& Valor) override
    {
        if (ModuloDatos)
            ModuloDatos->GrabarConfiguracionUsuario(CodUsuario, Nombre, Valor);
    }
    QString GetFormatosPersonalizados(const QString& CodUsuario, const QString& Aplicacion, const QString& Tipo) override
    {
        return TModuloDatos::GetFormatosPersonalizados(CodUsuario, Aplicacion, Tipo);
    }
    void RegistrarAccesoAPrograma(QWidget* Form, const QString& Accion) override
    {
        if (ModuloDatos)
            ModuloDatos->RegistrarAccesoAPrograma(Form, Accion);
    }
    QString ExtraerCaptiondeArbol(QObject* Item) override { return TModuloDatos::ExtraerCaptiondeArbol(Item); }
    QWidget* LlamarPrograma(const QString& NombreForm, const QString& Opciones) override
    {
        // ClaseVentana yields a factory for the form name; when it is empty, nothing is opened and
        // the caller gets null.
        const std::function<QWidget*()> clase = ClaseVentana(NombreForm);
        if (!clase)
            return nullptr;
        // Passed by reference and filled in by the call. It starts null, so reuse of an open
        // window rests on NombreForm, not on a pointer kept here.
        QWidget* w = nullptr;
        TModuloDatos::LlamarPrograma(clase, w, NombreForm, Opciones);
        return w;
    }
    void AbrirConfiguracionImpresos(const QString& Codigo) override { AbrirConfiguracionImpresosEnContexto(Codigo); }
    // Ctrl+T: the text block stored under the code typed (a template asks
    // its values; an unknown code lets the user pick one).
    QString GetTextoFromTEXTO(const QString& Codigo) override
    {
        return ModuloDatos ? ModuloDatos->GetTextoFromTEXTO(Codigo) : QString();
    }
    // "Configurar Favoritos": the framework's list-exchange dialog; list B
    // comes back as the user left it, or as it was when cancelled.
    QStringList IntercambiarListas(const QString& Opciones, const QStringList& ListaA, const QStringList& ListaB) override
    {
        if (!fGENEINIC)
            return ListaB;
        // The dialog works on texts with one item per line: the items A and B travel as A, CR LF,
        // B. An item must not contain CR LF itself, or it would come back as two.
        QString a = ListaA.join(QStringLiteral("\r\n"));
        QString b = ListaB.join(QStringLiteral("\r\n"));
        fGENEINIC->IntercambiarListas(Opciones, a, b);
        // Splitting an empty text would give a list with one empty item, so an emptied list B is
        // returned as a list without items.
        return b.isEmpty() ? QStringList() : b.split(QStringLiteral("\r\n"));
    }
    // The menu search (Alt+F11, the side menu's search icon): the framework's
    // search-and-choose window over the menu's paths.
    QString BuscarYSeleccionarOpcion(const QString& Opciones, const QStringList& Lista) override
    {
        return fGENEINIC ? fGENEINIC->BuscarYSeleccionarOpcion(Opciones, Lista.join(QStringLiteral("\r\n"))) : QString();
    }
    void CopiarRegistroAlBuffer(TDataSet* DataSet) override
    {
        if (ModuloDatos)
            ModuloDatos->CopiarRegistroAlBuffer(DataSet);
    }
    void PegarRegistroDelBuffer(TDataSet* DataSet, const QString& Opciones) override
    {
        if (ModuloDatos)
            ModuloDatos->PegarRegistroDelBuffer(DataSet, Opciones);
    }
    void InicializaCampoControl(QWidget* Control) override { TModuloDatos::InicializaCampoControl(Control); }
    bool DialogoFuente(QFont& Fuente) override
    {
        bool aceptado = false;
        // getFont returns the starting font when the user cancels, so the flag is what tells the
        // outcomes apart; Fuente is written on acceptance alone.
        const QFont elegida = QFontDialog::getFont(&aceptado, Fuente, WindowInFront());
        if (aceptado)
            Fuente = elegida;
        return aceptado;
    }
    QString GetMainSQLTable(const QString& SentenciaSQL) override { return TModuloDatos::GetMainSQLTable(SentenciaSQL); }
    // Ctrl+M: the internal messaging program, without parameters.
    void AccesoMensajeriaInterna() override { ::AccesoMensajeriaInterna(QString()); }
    QString ConfiguracionIA() override
    {
        // Three states give an empty text: no module, a module still without its parameter table
        // (the global is set before the components are created), and a closed table. The order
        // matters, as each test guards the next pointer access.
        if (!ModuloDatos || !ModuloDatos->ParamGenerales || !ModuloDatos->ParamGenerales->Active())
            return QString();
        TField* f = ModuloDatos->ParamGenerales->FindField(QStringLiteral("CfgIAG"));
        return f ? f->AsString() : QString();
    }
    void ConmutarDictado(QWidget* Control) override
    {
        // Calling an empty std::function throws bad_function_call; with this test the request does
        // nothing until a handler is registered. The other callbacks below are guarded alike.
        if (conmutacionDictado())
            conmutacionDictado()(Control);
    }
    void PrepararAlmacenIA(const QString& ClaveAPI, const QString& Modelo, const QStringList& Archivos) override
    {
        if (preparacionAlmacenIA())
            preparacionAlmacenIA()(ClaveAPI, Modelo, Archivos);
    }
    void EjecutarInformePersonalizado(const QString& Descripcion) override
    {
        if (aperturaInformes())
            aperturaInformes()(Descripcion);
    }
    void VisualizarGrafico(const QString& ParametrosGrafico, const QString& DatosGrafico) override
    {
        if (aperturaGraficos())
            aperturaGraficos()(ParametrosGrafico, DatosGrafico);
    }
    void EjecutarConsultaSQL(const QString& Descripcion) override
    {
        if (aperturaConsultas())
            aperturaConsultas()(Descripcion);
    }
};

}  // namespace

// Replaces whatever was registered before: one callback is kept, the last one wins, and an empty
// function switches the feature off again. The other registration functions follow the same rule.
void RegistrarAperturaInformes(std::function<void(const QString&)> Apertura)
{
    aperturaInformes() = std::move(Apertura);
}

void RegistrarAperturaGraficos(std::function<void(const QString&, const QString&)> Apertura)
{
    aperturaGraficos() = std::move(Apertura);
}

void RegistrarDictado(std::function<void(QWidget*)> Conmutar)
{
    conmutacionDictado() = std::move(Conmutar);
}

void RegistrarPreparacionAlmacenIA(std::function<void(const QString&, const QString&, const QStringList&)> Preparar)
{
    preparacionAlmacenIA() = std::move(Preparar);
}

void RegistrarAperturaConsultas(std::function<void(const QString&)> Apertura)
{
    aperturaConsultas() = std::move(Apertura);
}

void InstalarServiciosVentanas()
{
    // Lives until the program ends, since install receives its address.
    static TServiciosVentanasModuloDatos servicios;
    Seam<ServiciosVentanas>::install(&servicios);
}
