/*
 * Builds a one-sheet .xlsx workbook from cell texts and reports trouble at the end.
 * CrearDocumentoMasivo opens the workbook, the cell calls turn each text into a number, date, time
 * or string, and CerrarDocumentoMasivo writes the file and frees the workbook. Before creation and
 * after closing there is no sheet, so width and cell calls do nothing. A failed write does not
 * stop the export: the first error is kept and handed over at closing.
 */
#include "components/ExcelMasivo.h"

#include <QDate>
#include <QFile>
#include <QTime>
#include <xlsxwriter.h>

// The sheet and both formats belong to the workbook and are freed with it by workbook_close.
struct TbcExcel::Impl {
    lxw_workbook* libro = nullptr;
    lxw_worksheet* hoja = nullptr;
    lxw_format* formatoFecha = nullptr;
    lxw_format* formatoHora = nullptr;
    QString error;  // the first write that failed
    void anotar(lxw_error e)
    {
        if (e != LXW_NO_ERROR && error.isEmpty())
            error = QString::fromUtf8(lxw_strerror(e));
    }
};

TbcExcel::TbcExcel() : d(std::make_unique<Impl>()) {}

TbcExcel::~TbcExcel()
{
    // A workbook never closed is still freed (and its file written, as the
    // library only frees through close).
    if (d->libro)
        workbook_close(d->libro);
}

bool TbcExcel::CrearDocumentoMasivo(const QString& NombreArchivo, QString& msgError)
{
    // The library only writes at close: try the file now so that a folder
    // that does not exist or a file that is locked fails here.
    QFile prueba(NombreArchivo);
    // Opening for append creates a missing file but leaves an existing one's content alone, so the
    // trial file is removed just when it was not there before.
    const bool existia = prueba.exists();
    if (!prueba.open(QIODevice::WriteOnly | QIODevice::Append)) {
        msgError = prueba.errorString();
        return false;
    }
    prueba.close();
    if (!existia)
        prueba.remove();
    // Constant memory holds one row at a time: rows must be written in ascending order, as an
    // earlier one cannot be reached again.
    lxw_workbook_options opciones{};
    opciones.constant_memory = LXW_TRUE;
    d->libro = workbook_new_opt(QFile::encodeName(NombreArchivo).constData(), &opciones);
    if (!d->libro) {
        msgError = QStringLiteral("No se pudo crear el libro");
        return false;
    }
    d->hoja = workbook_add_worksheet(d->libro, nullptr);
    d->formatoFecha = workbook_add_format(d->libro);
    format_set_num_format(d->formatoFecha, "dd/mm/yyyy");
    d->formatoHora = workbook_add_format(d->libro);
    format_set_num_format(d->formatoHora, "hh:mm:ss");
    return true;
}

// The section and row calls write nothing, since each cell call carries its own row and column.
void TbcExcel::IniciarDatosColumnas() {}

void TbcExcel::AsignarAnchoColumnaMasivo(int IndiceColumna, int Ancho)
{
    // Indexes count from 1 here and from 0 in the library: column 1 becomes 0.
    if (d->hoja)
        d->anotar(worksheet_set_column(d->hoja, lxw_col_t(IndiceColumna - 1), lxw_col_t(IndiceColumna - 1), Ancho,
                                       nullptr));
}

void TbcExcel::CerrarDatosColumnas() {}
void TbcExcel::IniciarDatosHoja() {}
void TbcExcel::IniciarFilaMasivo(int) {}

void TbcExcel::AsignarValorCeldaStringMasivo(int IndiceFila, int IndiceColumna, const QString& Valor)
{
    if (d->hoja)
        d->anotar(worksheet_write_string(d->hoja, lxw_row_t(IndiceFila - 1), lxw_col_t(IndiceColumna - 1),
                                         Valor.toUtf8().constData(), nullptr));
}

void TbcExcel::AsignarValorCeldaIntegerMasivo(int IndiceFila, int IndiceColumna, const QString& Valor)
{
    bool ok = false;
    const qlonglong n = Valor.trimmed().toLongLong(&ok);
    // A text that is no whole number, an empty one included, goes on as text.
    if (!ok)
        return AsignarValorCeldaStringMasivo(IndiceFila, IndiceColumna, Valor);
    if (d->hoja)
        d->anotar(worksheet_write_number(d->hoja, lxw_row_t(IndiceFila - 1), lxw_col_t(IndiceColumna - 1), double(n),
                                         nullptr));
}

void TbcExcel::AsignarValorCeldaDecimalMasivo(int IndiceFila, int IndiceColumna, const QString& Valor)
{
    bool ok = false;
    QString t = Valor.trimmed();
    // Blanks inside go too: "1 234.5" becomes 1234.5, while "1,5" does not parse and stays text.
    t.remove(QLatin1Char(' '));
    const double n = t.toDouble(&ok);
    if (!ok)
        return AsignarValorCeldaStringMasivo(IndiceFila, IndiceColumna, Valor);
    if (d->hoja)
        d->anotar(worksheet_write_number(d->hoja, lxw_row_t(IndiceFila - 1), lxw_col_t(IndiceColumna - 1), n, nullptr));
}

void TbcExcel::AsignarValorCeldaFechaMasivo(int IndiceFila, int IndiceColumna, const QString& Valor)
{
    const QDate f = QDate::fromString(Valor, QStringLiteral("dd/MM/yyyy"));
    if (!f.isValid())
        return AsignarValorCeldaStringMasivo(IndiceFila, IndiceColumna, Valor);
    lxw_datetime dt{f.year(), f.month(), f.day(), 0, 0, 0};
    if (d->hoja)
        d->anotar(worksheet_write_datetime(d->hoja, lxw_row_t(IndiceFila - 1), lxw_col_t(IndiceColumna - 1), &dt,
                                           d->formatoFecha));
}

void TbcExcel::AsignarValorCeldaHoraMasivo(int IndiceFila, int IndiceColumna, const QString& Valor)
{
    const QTime h = QTime::fromString(Valor, QStringLiteral("hh:mm:ss"));
    if (!h.isValid())
        return AsignarValorCeldaStringMasivo(IndiceFila, IndiceColumna, Valor);
    // Excel holds a time as a fraction of a day: 06:00:00 is 21600000 / 86400000 = 0.25.
    if (d->hoja)
        d->anotar(worksheet_write_number(d->hoja, lxw_row_t(IndiceFila - 1), lxw_col_t(IndiceColumna - 1),
                                         h.msecsSinceStartOfDay() / 86400000.0, d->formatoHora));
}

void TbcExcel::CerrarFilaMasivo() {}
void TbcExcel::CerrarDatosHoja() {}

bool TbcExcel::CerrarDocumentoMasivo(QString& msgError)
{
    if (!d->libro) {
        msgError = QStringLiteral("No hay ningún libro abierto");
        return false;
    }
    // The workbook is freed even when closing fails, so the pointer is cleared before the result
    // is looked at; otherwise the destructor would close it again.
    const lxw_error e = workbook_close(d->libro);
    d->libro = nullptr;
    d->hoja = nullptr;
    if (e != LXW_NO_ERROR) {
        msgError = QString::fromUtf8(lxw_strerror(e));
        return false;
    }
    // The file has been written by now, but a cell or width that failed still makes the result
    // false.
    if (!d->error.isEmpty()) {
        msgError = d->error;
        return false;
    }
    return true;
}
