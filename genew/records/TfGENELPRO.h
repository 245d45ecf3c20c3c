#pragma once
// The programmable listing report: the fields of a dataset in columns (or
// cards) with the column captions, sums of the number columns, the title,
// the company name, the page number and the printing date; previewed or
// printed. It provides the programmable listing service.
#include "genew/datamodule/ListadoProgramable.h"

#include <QFont>
#include <QString>
#include <memory>

namespace qr {
class TQuickRep;
class TQRBand;
}  // namespace qr

class TfGENELPRO {
public:
    TfGENELPRO();
    ~TfGENELPRO();
    TfGENELPRO(const TfGENELPRO&) = delete;
    TfGENELPRO& operator=(const TfGENELPRO&) = delete;

    std::unique_ptr<qr::TQuickRep> QuickReport;
    // Public fields of the callers.
    QString CamposNoVisibles;             // names that are not listed (tested by containment)
    QString ColumnasConTotales = QStringLiteral("Todas");  // "Todas", names, or empty: no totals
    QString FormatoColumnas;              // column widths, "," list; the display widths when empty
    QString TamanioPagina = QStringLiteral("A4");
    bool Apaisado = false;
    bool ListarSoloTotales = false;
    bool TieneWordWrap = false;

    void SetDataSet(TDataSet* d);
    void SetTitulo(const QString& t);
    // Builds the column layout; done by the report's before-print.
    void ConstruirColumnas();
    // The column widths of the shown fields (report pixels).
    QList<int> AnchosColumnas() const;
    double AnchoImprimible() const;

private:
    TDataSet* m_dataset = nullptr;
    qr::TQRBand* m_cabecera = nullptr;
    qr::TQRBand* m_detalle = nullptr;
    qr::TQRBand* m_totales = nullptr;
    qr::TQRBand* m_pie = nullptr;
};

// Installs the provider for the life of the process (the program's start).
void InstalarListadoProgramable();

// The provider of the service: copies nothing, lists the dataset as it is,
// after the same checks (closed dataset, more than 1000 records).
class ListadoProgramableRegistros : public ServicioListadoProgramable {
public:
    void ListadoProgramableDataSet(TDataSet* DataSet, const QString& NombreTablaAlt,
                                   const QString& TituloListado) override;
    // Where the listing goes: preview (default), or a PDF file when set.
    QString ArchivoPDF;
};
