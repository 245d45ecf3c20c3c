#pragma once
// The run-time dialogs of the service form: the option text every dialog is
// described by, and the windows they show, reached through the seam
// VentanasDialogos (platform/core/Seam.h) that the dialogs library installs
// (InstalarVentanasDialogos, genew/dialogs/VentanasDialogos.h).
//
// Option text: name=value lines; a key is found without regard to case, the
// first line of that name counts, a missing key is empty.
#include "platform/core/Seam.h"
#include "platform/data/BookmarkList.h"

#include <QMap>
#include <QString>
#include <QStringList>

class TQZLTable;

enum TModalResultDialogo { mrNoneDialogo = 0, mrOkDialogo = 1, mrCancelDialogo = 2 };

// The value of a key of an option text.
QString ValorOpcionDialogo(const QString& Parametros, const QString& Clave);
// The field definitions of "DefinicionCampos": one list of items (by
// position, empty items kept) per definition.
QList<QStringList> DefinicionesCampos(const QString& Parametros);

// Window geometry of a dialog ("Formato").
struct TGeometriaDialogo {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    // "left,top,width,height" (a trailing ";" allowed): every item that is
    // not an integer counts as 0.
    static TGeometriaDialogo Leer(const QString& Formato);
    // Only the items that are integers replace the values in force.
    void Actualizar(const QString& Formato);
    // "width,height": only the integer items replace the values in force.
    void ActualizarTamano(const QString& Formato);
};

// What the list window is given and gives back.
struct TDialogoLista {
    QString Titulo;
    TGeometriaDialogo Geometria;
    TQZLTable* Temporal = nullptr;  // open, filled; owned by the opener
    QString TipoInterfaz;           // "SeleccionDesdeHasta" in range mode
    QStringList ListaReglasCalculo;   // field ":" rule
    QStringList ListaTablasConexion;  // table ">" field
    QStringList ListaCampos;          // range mode: the definition of each row
    QStringList ListaValoresLimite;   // range mode: "from|to" limits of each row
    QString CamposTotalizadores;
    bool OpcionNoRedimensionarDBGrid = false;
    bool PermitirInsercion = true;
    bool SoloLectura = false;
    bool SeleccionFilas = false;
    bool MultiSeleccion = false;
    bool OcultarRestablecer = false;
    bool ActivarKeyPad = false;
    QString CaptionAceptar;  // empty: the window's own
    QString HintAceptar;     // null: the window's own
    QString HintCancelar;
    QMap<QString, int> AnchosColumna;  // pixels by field name
    QStringList ColumnasOcultas;
    // Answer: the rows chosen in a multiple selection.
    QList<TBookmark> FilasElegidas;
};

struct TDialogoOpciones {
    QString Titulo;
    QString Descripcion;
    TGeometriaDialogo Geometria;  // the window writes back where it was left
    bool Multiple = false;
    bool SinMenu = false;
    bool FuenteNormal = false;
    QStringList Opciones;
    QList<int> Seleccionadas;  // in: the initial choice; out: the chosen options
};

struct TDialogoTexto {
    QString Titulo;
    TGeometriaDialogo Geometria;
    QString Texto;  // in and out
};

struct TDialogoListas {
    QString Titulo, TituloListaA, TituloListaB;
    int Width = 0, Height = 0;
    QStringList ListaA, ListaB;  // in and out
};

struct TDialogoBusqueda {
    QString Titulo;
    int Width = 0, Height = 0;
    QStringList Lista;
    QString Resultado;
};

// The windows of the run-time dialogs. Plain (no dialogs library): every
// window is cancelled and the calculator gives its value back.
class VentanasDialogos {
public:
    virtual ~VentanasDialogos() = default;
    virtual int MantenimientoLista(TDialogoLista&) { return mrCancelDialogo; }
    virtual int SeleccionOpciones(TDialogoOpciones&) { return mrCancelDialogo; }
    virtual int EditarTexto(TDialogoTexto&) { return mrCancelDialogo; }
    virtual int IntercambiarListas(TDialogoListas&) { return mrCancelDialogo; }
    virtual int BuscarYSeleccionarOpcion(TDialogoBusqueda&) { return mrCancelDialogo; }
    virtual double Calculadora(double ValorPorDefecto) { return ValorPorDefecto; }
};
