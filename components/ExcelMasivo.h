#pragma once
// The workbook writer of the grid's export: the bulk calls of the suite's
// workbook component (a columns section, then a sheet section with one row
// section per row; rows and columns from 1, every value as text), written
// into an .xlsx file with libxlsxwriter.
#include <QString>
#include <memory>

class TbcExcel {
public:
    TbcExcel();
    ~TbcExcel();
    TbcExcel(const TbcExcel&) = delete;
    TbcExcel& operator=(const TbcExcel&) = delete;

    // False with the reason in msgError when the file cannot be created.
    bool CrearDocumentoMasivo(const QString& NombreArchivo, QString& msgError);
    void IniciarDatosColumnas();
    // Width in characters.
    void AsignarAnchoColumnaMasivo(int IndiceColumna, int Ancho);
    void CerrarDatosColumnas();
    void IniciarDatosHoja();
    void IniciarFilaMasivo(int IndiceFila);
    void AsignarValorCeldaStringMasivo(int IndiceFila, int IndiceColumna, const QString& Valor);
    void AsignarValorCeldaIntegerMasivo(int IndiceFila, int IndiceColumna, const QString& Valor);
    // The number with "." as decimal separator.
    void AsignarValorCeldaDecimalMasivo(int IndiceFila, int IndiceColumna, const QString& Valor);
    // "dd/mm/yyyy".
    void AsignarValorCeldaFechaMasivo(int IndiceFila, int IndiceColumna, const QString& Valor);
    // "hh:nn:ss".
    void AsignarValorCeldaHoraMasivo(int IndiceFila, int IndiceColumna, const QString& Valor);
    void CerrarFilaMasivo();
    void CerrarDatosHoja();
    // False with the reason in msgError when the workbook could not be saved.
    bool CerrarDocumentoMasivo(QString& msgError);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
