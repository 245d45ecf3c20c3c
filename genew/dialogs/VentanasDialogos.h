#pragma once
// The dialogs library's windows for the framework's run-time dialogs
// (Seam<VentanasDialogos>, genew/framework/DialogosEjecucion.h). Every window
// is shown through the user-interaction seam, so tests drive it.
#include "genew/framework/DialogosEjecucion.h"

class TVentanasDialogos : public VentanasDialogos {
public:
    int MantenimientoLista(TDialogoLista& d) override;
    int SeleccionOpciones(TDialogoOpciones& d) override;
    int EditarTexto(TDialogoTexto& d) override;
    int IntercambiarListas(TDialogoListas& d) override;
    int BuscarYSeleccionarOpcion(TDialogoBusqueda& d) override;
    double Calculadora(double ValorPorDefecto) override;
};

// Installs the windows for the run (the program entry and the test support).
void InstalarVentanasDialogos();
