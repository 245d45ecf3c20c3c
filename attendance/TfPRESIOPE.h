#pragma once
// "Intercambio de Códigos de Operarios": a table of equivalences pairs old
// operator codes with new ones; on confirmation every stored reference to
// each old code is changed (operators merge when the new code exists), each
// pair in a transaction of its own. intercambio:: holds the work.
#include "platform/core/Seam.h"

#include <QSize>
#include <QStringList>
#include <QWidget>

class QMenu;
class QPushButton;
class TDBGrid;
class TDataSet;
class TDataSource;
class TQZLTable;
class TStatusBar;

// The filter editor of the import of operators (the records to import).
// Plain: the record filter window of the record tools.
class FiltroOperarios {
public:
    virtual ~FiltroOperarios() = default;
    virtual void FiltrarRegistros(TDataSet* Operario);
};

class TfPRESIOPE : public QWidget {
    Q_OBJECT
public:
    explicit TfPRESIOPE(QWidget* parent = nullptr);
    ~TfPRESIOPE() override;

    TQZLTable *Temporal = nullptr, *Operario = nullptr;
    TDataSource* DataSource1 = nullptr;
    TDBGrid* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QPushButton *pbConforme = nullptr, *pbSalir = nullptr;
    QWidget* PanelControl = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    bool Procesando = false, EstaImportando = false;
    QStringList ListaIncidencias;

    static QString DefinicionTemporal();
    bool CrearTablaTemporal();
    bool ValidarEquivalencia();
    void MostrarEstado(const QString& Texto);
    // The separator of the text files (general parameter CaracterSeparadorASCII).
    QString Separador() const;
    // A pair added to the table without the check; false when it could not be saved.
    bool AgregarPar(const QString& Origen, const QString& Destino);
    QString NombreOperario(const QString& Origen) const;
    // As wide as the codes, the name and a scroll bar, as it opens in the
    // program's area or on its own: Enter moves on from the destination to
    // the name, and a grid narrower than its columns would scroll the pair
    // and its titles out of sight right before the run, which cannot be
    // undone.
    QSize sizeHint() const override;

public slots:
    void InicializarTabla();
    void ImportarOperarios();
    void ImportarTexto();
    void ExportarTexto();
    void IntercambiarOrigenDestino();
    void AgregarCifra();
    void EliminarCifra();
    void pbConformeClick();
    void pbSalirClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void DesplazarDestinos(bool Sumar);
    void TemporalBeforePost(TDataSet*);
    // Reads the pairs again when a row was added or given another origin
    // since the last reading: only then can one stand out of order.
    void Ordenar();
    QString m_estructura;
    bool EnBloque = false;        // rows saved one after another, put in order at the end
    bool m_fueraDeOrden = false;  // a row saved since the last reading may be out of order
};

extern TfPRESIOPE* fPRESIOPE;
