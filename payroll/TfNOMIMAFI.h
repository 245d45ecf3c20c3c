#pragma once
// "Sistema RED Afiliación (AFI)": the movement to communicate, its codes, the
// period, the employee range and the presentation data; the accept button
// builds the affiliation file (TFicheroAfiliacion) and saves it.
#include "platform/core/Seam.h"

#include <QString>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class TFicheroAfiliacion;

// Shows a saved text file in the desktop's text editor. NoAbierto runs, then
// or later, when no program took it. Plain: the desktop's program for plain
// text.
class EditorArchivosTexto {
public:
    virtual ~EditorArchivosTexto() = default;
    virtual void Abrir(const QString& Ruta, const std::function<void()>& NoAbierto);
};

class TfNOMIMAFI : public QWidget {
    Q_OBJECT
public:
    // Set by the opener before it creates the window; read once at creation.
    struct Presets {
        QString DesdeFecha, HastaFecha;  // date texts of the current format
        int DesdeOperario = 0, HastaOperario = 0;
        QString Comunicacion;  // "Inicio Contrato", "Fin Contrato", "Inicio Huelga", "Fin Huelga",
                               // "Comunicacion Reduccion" or empty; cleared once read
    };
    static Presets Preset;
    // Where the save dialog proposes "PRUEBA.AFI".
    static QString CarpetaPropuesta();

    explicit TfNOMIMAFI(QWidget* parent = nullptr);
    ~TfNOMIMAFI() override;

    QLineEdit *DesdeOperario = nullptr, *HastaOperario = nullptr, *DesdeFecha = nullptr, *HastaFecha = nullptr,
              *FechaPresentacion = nullptr, *HoraPresentacion = nullptr, *EditPeculiaridades = nullptr,
              *EditNumeroConcepto = nullptr, *EditEntidadGestora = nullptr, *PorcentajeActividad = nullptr;
    QComboBox *IndicadorPrueba = nullptr, *IndicadorImpresion = nullptr, *EditAccion = nullptr, *EditSituacion = nullptr,
              *EditTipoInactividad = nullptr, *EditTipoInactividad2 = nullptr, *EditSituacionAdicional = nullptr;
    QRadioButton *TipoContratoNormal = nullptr, *TipoContratoAprendizaje = nullptr, *TipoContratoParcial = nullptr,
                 *rbNinguna = nullptr, *rbERE = nullptr, *rbHuelga = nullptr, *rbReduccionCuotas = nullptr,
                 *rbTotal = nullptr, *rbParcial = nullptr, *rbInicio = nullptr, *rbFin = nullptr;
    QWidget *PanelTotal = nullptr, *PanelInicio = nullptr, *PanelPorcentaje = nullptr;
    QLabel *LabelNumeroConcepto = nullptr, *LabelEntidadGestora = nullptr;
    QPushButton *pbConforme = nullptr, *pbSalir = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    // The generator; its lines are the window's file lines.
    TFicheroAfiliacion* Fichero = nullptr;
    const QStringList& ListaFichero() const;
    // The employee the window stands on (the preset one, else the first).
    int OperarioActual = 0;

    // Reads the options into the generator and builds the lines.
    void GenerarFicheroAFI();
    // The file the chosen name becomes: ".AFI" taken out of the name (not
    // the folders) and put at its end.
    static QString NombreArchivoAFI(const QString& Elegido);

    // The texts of the lists, in their order.
    static QStringList Acciones();
    static QStringList Situaciones();
    static QStringList TiposInactividad();
    static QStringList TiposInactividad2();
    static QStringList Peculiaridades();

public slots:
    void pbConformeClick();
    void pbSalirClick();
    void EditAccionChange();
    void EditPeculiaridadesClick();
    void rbNingunaClick();
    void rbEREClick();
    void rbHuelgaClick();
    void rbReduccionCuotasClick();
    void rbTotalClick();
    void rbParcialClick();
    void rbInicioClick();
    void rbFinClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void LeerOpciones();
    void Poner(QComboBox* Lista, const QString& Texto);
    void MostrarConceptoEntidad(bool Visible);
    void Estado(const QString& Texto);
    bool cambiandoAccion = false;
};

extern TfNOMIMAFI* fNOMIMAFI;
