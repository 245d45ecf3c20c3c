#pragma once
// The programmable listing report: the fields of whatever dataset it is
// given, as columns (captions, values, group and final sums of the number
// columns) or as cards, under the title and the company name, with the page
// number and the printing date; an optional group header names the group's
// values. The layout is built again on every run of the report. Records
// may carry their own print instructions in a last field
// "InstruccionesListado" ("Negrita" on the first line: bold; "Campo=JR":
// that value right-aligned). It also provides the programmable listing
// service.
#include "genew/datamodule/ListadoProgramable.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class TField;
class TDataSet;
namespace qr {
class TQuickRep;
class TQRBand;
class TQRPrintable;
class TQRMemo;
}  // namespace qr

// What a listing's column needs, in report pixels with the gap to the next
// column.
struct AnchoColumna {
    double relativo = 0;  // its share of the page: a display width or an item of a column format
    double valores = 0;   // its widest value or sum, whole at its size; below 0, its share whatever (a picture)
    double cabecera = 0;  // its caption whole
    double inicial = 0;   // its caption's first letter and "…"
    double puntos = 0;    // "…" alone
};

// The widths of a listing's columns across W: the page shared by the
// relative widths, where no value is given less room than its share but
// where it needs less; that room goes to each caption's "…", to the
// captions' first letters, to the values that need more, then to whole
// captions; what is left, in the relative widths' proportions.
QList<int> RepartirAnchos(const QList<AnchoColumna>& columnas, double W);

class TfGENELPRO {
public:
    TfGENELPRO();
    ~TfGENELPRO();
    TfGENELPRO(const TfGENELPRO&) = delete;
    TfGENELPRO& operator=(const TfGENELPRO&) = delete;

    // The report: the caller sets its dataset (SetDataSet), its title
    // (SetTitulo) and its orientation.
    std::unique_ptr<qr::TQuickRep> QuickReport;

    // Public fields of the callers.
    std::optional<QFont> LBFont;  // captions and values; the detail band's font when unset
    bool TieneWordWrap = false;
    bool EsFormatoFicha = false;
    bool SepararPorPaginas = false;
    int NumeroColumnasFicha = 0;
    int NumeroLineasMemoFicha = 0;
    QString FormatoColumnas;      // "|" list of relative widths by field position; display widths when empty
    QString ColumnasConTotales;   // "Todas", names separated by ",", or empty: no totals band
    QString GroupExpression;      // field names joined by "+"; empty: no groups
    bool ListarSoloTotales = false;
    QString TamanioPagina;        // "A4" (also when empty) or "A3"
    QString CamposNoVisibles;     // a field whose name occurs in it is not shown
    QStringList OrdenCampos;      // these fields first, in this order; the others follow in the dataset's order

    void SetDataSet(TDataSet* d);
    void SetTitulo(const QString& t);
    void SetApaisado(bool apaisado);

    // The report's before-print: the keyed table read whole, the paper, the
    // layout. Public so that a caller can look at the layout without running
    // the report.
    void PrepararListado();

    // The layout as built, for the callers that look at it.
    double AnchoImprimible() const;
    QList<int> AnchosColumnas() const;   // column widths of the shown fields, in order
    qr::TQRPrintable* Cabecera(int n) const;   // caption of shown position n
    qr::TQRPrintable* Detalle(int n) const;    // value label or picture of shown position n
    qr::TQRPrintable* PieGrupo(int n) const;
    qr::TQRPrintable* Totales(int n) const;
    bool TieneInstruccionesListado() const { return m_tieneInstrucciones; }
    qr::TQRBand* BandaDetalle() const { return m_detalle; }
    // The line of the listing's restrictions in the page header (none until
    // a window's restrictions or the general parameter ask for it).
    qr::TQRMemo* MemoRestricciones() const { return m_memoRestricciones; }

    // What the group header paints for the current record: each hidden field
    // of the group expression as its caption and ":" and then its value.
    struct TextoCabeceraGrupo {
        QString texto;
        double x = 0;
        bool etiqueta = false;  // the caption (navy), else the value
    };
    std::vector<TextoCabeceraGrupo> TextosCabeceraGrupo() const;

private:
    struct Campo {
        TField* campo = nullptr;
        int posicion = 0;  // among the shown fields
        qr::TQRPrintable* cabecera = nullptr;
        qr::TQRPrintable* detalle = nullptr;
        qr::TQRPrintable* pieGrupo = nullptr;
        qr::TQRPrintable* totales = nullptr;
    };
    QList<TField*> CamposListados() const;
    // The width each field's values and sums take, whole, as the listing
    // prints them over its records (with the gap to the next column).
    QList<double> AnchosValores(const QList<TField*>& campos) const;
    void AsignarTags();
    void BorrarControles();
    QFont LetraValores() const;
    void ColocarCabeceraListado(double W);
    void ConstruirColumnas(double W);
    void ConstruirFicha(double W);
    void AntesDetalle();
    void ImprimirValor(const Campo& c, QString& texto);
    void AntesSumas(qr::TQRBand& banda);
    void PintarCabeceraGrupo(qr::TQRBand& banda);
    QString Instruccion(const QString& campo) const;
    void GuardarPosicionesCabecera();
    void InstalarCabeceraRestricciones();
    void ConstruirRestricciones();
    void AntesCabecera(qr::TQRBand& banda);

    TDataSet* m_dataset = nullptr;
    qr::TQRBand* m_cabecera = nullptr;
    qr::TQRBand* m_cabeceraGrupo = nullptr;
    qr::TQRBand* m_detalle = nullptr;
    qr::TQRBand* m_pieGrupo = nullptr;
    qr::TQRBand* m_totales = nullptr;
    qr::TQRBand* m_pie = nullptr;
    std::vector<Campo> m_campos;
    bool m_tieneInstrucciones = false;
    QStringList m_listaColumnasConTotales;
    QStringList m_listaInstrucciones;
    qr::TQRMemo* m_memoRestricciones = nullptr;
    double m_alturaCabecera = 0;
    std::vector<std::pair<QString, double>> m_posicionesCabecera;
};

// Installs the provider for the life of the process (the program's start).
void InstalarListadoProgramable();

// The provider of the service: the listing designer on a keyed table (as
// it stands in logical mode), or on a temporary copy of any dataset.
class ListadoProgramableRegistros : public ServicioListadoProgramable {
public:
    void ListadoProgramableTabla(TDataSet* DataSet) override;
    void ListadoProgramableTablaLogica(TQZLTable* Tabla, const QString& NombreTablaAlt) override;
    void ListadoProgramableDataSet(TDataSet* DataSet, const QString& NombreTablaAlt,
                                   const QString& TituloListado) override;
    // The structure text of the temporary copy of a dataset.
    static QString EstructuraCopia(TDataSet* DataSet);
};
