/*
 * Carries out the framework's run-time dialogs. All the methods but Calculadora build a window
 * from the caller's data, run it through Interaction().execDialog and copy the window's state back
 * into that same data. The copying happens whatever the result, so a caller needs the returned
 * code to tell acceptance from cancelling. InstalarVentanasDialogos connects these windows to the
 * framework's seams.
 */
#include "genew/dialogs/VentanasDialogos.h"

#include "components/QZLDBGrid.h"
#include "genew/dialogs/Dictado.h"
#include "genew/dialogs/PreparacionAlmacenIA.h"
#include "genew/dialogs/DialogosMenores.h"
#include "genew/dialogs/TfGENECALC.h"
#include "genew/dialogs/TfGENECIAG.h"
#include "genew/dialogs/TfGENEMLIS.h"
#include "genew/dialogs/TfGENEPROG.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/dialogs/TfGENESELE.h"
#include "platform/core/Interaction.h"

#include <QListWidget>
#include <QPlainTextEdit>

int TVentanasDialogos::MantenimientoLista(TDialogoLista& d)
{
    TfGENEMLIS w(d);
    if (d.ActivarKeyPad && fGENEINIC)
        fGENEINIC->ActivarKeyPad(&w, QStringLiteral("Posicion=Derecha"));
    const int r = Interaction().execDialog(w);
    // Emptied first so that rows chosen in an earlier call with the same data do not remain.
    d.FilasElegidas.clear();
    for (int i = 0; i < w.DBGrid1->SelectedRows().Count(); ++i)
        d.FilasElegidas << w.DBGrid1->SelectedRows().Items(i);
    return r;
}

int TVentanasDialogos::SeleccionOpciones(TDialogoOpciones& d)
{
    TfGENESELE w(d);
    const int r = Interaction().execDialog(w);
    d.Seleccionadas = w.Seleccionadas();
    // The window reopens where the user left it.
    d.Geometria = {w.x(), w.y(), w.width(), w.height()};
    return r;
}

int TVentanasDialogos::EditarTexto(TDialogoTexto& d)
{
    TfGENETEXT w(d);
    const int r = Interaction().execDialog(w);
    d.Texto = w.Memo1->toPlainText();
    return r;
}

int TVentanasDialogos::IntercambiarListas(TDialogoListas& d)
{
    TfGENEXLIS w(d);
    const int r = Interaction().execDialog(w);
    d.ListaA = TfGENEXLIS::Elementos(w.ListaA);
    d.ListaB = TfGENEXLIS::Elementos(w.ListaB);
    return r;
}

int TVentanasDialogos::BuscarYSeleccionarOpcion(TDialogoBusqueda& d)
{
    TfGENEBOPC w(d);
    const int r = Interaction().execDialog(w);
    d.Resultado = w.Resultado;
    return r;
}

double TVentanasDialogos::Calculadora(double ValorPorDefecto)
{
    // One calculator is created on first use and kept, so Iniciar must run before each showing to
    // load the new starting value.
    if (!fGENECALC)
        fGENECALC = new TfGENECALC;
    fGENECALC->Iniciar(ValorPorDefecto);
    Interaction().execDialog(*fGENECALC);
    return fGENECALC->Resultado;
}

namespace {

// The progress window and the assistant's window of this library; a provider
// installed before keeps the assistant's window (tests script it there).
class TVentanaProgreso final : public ServiciosDialogos {
public:
    ServiciosDialogos* anterior = nullptr;
    // Nothing here keeps the new window, which has no parent, so its release is up to the caller.
    QWidget* CrearVentanaProgreso() override { return new TfGENEPROG; }
    QString AbrirVentanaIA(const QString& ArchivoAdjunto, const QString& Params, bool Modal) override
    {
        return anterior ? anterior->AbrirVentanaIA(ArchivoAdjunto, Params, Modal)
                        : AbrirVentanaConsultaIA(ArchivoAdjunto, Params, Modal);
    }
};

}  // namespace

void InstalarVentanasDialogos()
{
    // Static because the seam holds the pointer after this function returns.
    static TVentanasDialogos ventanas;
    Seam<VentanasDialogos>::install(&ventanas);
    InstalarDictado();
    InstalarPreparacionAlmacenIA();
    static TVentanaProgreso progreso;
    // Guards against a repeated call: progreso would become its own anterior and AbrirVentanaIA
    // would call itself without end.
    if (Seam<ServiciosDialogos>::installed() != &progreso) {
        progreso.anterior = Seam<ServiciosDialogos>::installed();
        Seam<ServiciosDialogos>::install(&progreso);
    }
}
