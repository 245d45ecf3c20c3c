#pragma once
// The programmable listing designer without its window: the fields a table
// offers (and its analysis-group columns), the chosen fields, from-to ranges
// and filter lines, the statement of a database table or the filter of the
// caller's own table, the sorting copy of that table, the named formats kept
// per table in FORMLIST, and the run of the listing report or the workbook
// export. The window TfGENECPRO only feeds it its controls.
#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TDataSet;
class TField;
class TQZLQuery;
class TQZLTable;

class TDisenoListado {
public:
    // Where the listed rows come from: a statement over the database table,
    // or the caller's table as it stands (its own range and filter).
    enum class Origen { TablaFisica, TablaLogica };

    TDisenoListado();
    ~TDisenoListado();
    TDisenoListado(const TDisenoListado&) = delete;
    TDisenoListado& operator=(const TDisenoListado&) = delete;

    // Opens the designer's tables on Tabla; false (after the warning
    // "¡No ha sido posible abrir las tablas!") when a table cannot be opened.
    // "CamposOrdenadosOFF" in Opciones keeps the table's field order.
    bool Abrir(TQZLTable* Tabla, const QString& NombreTablaAlt, const QString& TituloListado, const QString& Opciones);
    // Gives the caller's table back its filters and drops the sorting copy.
    void Cerrar();

    // Fills the field lists and the current format (the standard one when
    // asked, or when the table has no format).
    void CargarFormato(bool Estandar = false);
    // The formats of the table, by name; moving among them loads the one reached.
    QStringList NombresFormatos() const;
    QString NombreFormatoActual() const;
    bool IrAFormato(const QString& Nombre);
    enum class Movimiento { Primero, Anterior, Siguiente, Ultimo };
    void MoverFormato(Movimiento m);
    // Saves into the current format; false (warned) when there is none or it fails.
    bool Guardar();
    // Saves as a new format of the name asked; false when cancelled or the
    // name is taken ("¡Ya existe el formato!").
    bool GuardarComo();
    // Deletes the current format after the question (default "NO").
    void Eliminar();

    // Adds a filter line for Campo; false when no line was added.
    bool AgregarFiltro(const QString& Campo, const QString& Operador, const QString& Valor);
    // The conditions of the from-to ranges on stored and on calculated fields.
    QString CondicionDesdeHasta() const;
    QString CondicionCamposCalculados() const;
    // The statement of the physical mode, as run.
    QString SentenciaListado() const;
    // Physical mode: runs the statement into Query1 (warned on failure).
    bool EjecutarConsultaListado();
    // The date-time columns of the physical mode's answer as the grid shows
    // them: a field named with "HORA" as a time of day, any other as a date,
    // both 10 characters wide.
    static void FormatosFechaHora(TDataSet* DataSet);
    // Logical mode: the ranges and filters become the caller table's filter
    // and calculated-field filter.
    bool AplicarFiltrosTablaLogica();
    // Logical mode: the structure of the sorting copy of a dataset, and the
    // copy of the caller's table itself.
    QString EstructuraClasificacion(TDataSet* DataSet) const;
    bool ClasificarTablaLogica();
    // The fields of the grid's dataset in the grid's order: the chosen ones
    // in their chosen order, then the others in the dataset's order.
    QList<TField*> CamposEnOrdenRejilla(TDataSet* DataSet) const;

    // The dataset the grid shows and the listing reads.
    TDataSet* DatosListado() const;
    // "Conforme": the listing (or the workbook export) of the current design.
    void Listar();

    // ------------------------------------------------------------ state
    Origen origen = Origen::TablaFisica;
    bool CamposOrdenados = true;
    QString Titulo;
    QStringList Disponibles;   // the available list, as shown
    QStringList Seleccionados; // the chosen fields in listing order
    QStringList CamposFiltro;  // fields offered for filter lines
    QString MemoFiltros;
    QStringList Desde, Hasta;  // from-to values, parallel to ListaCampos
    bool FormatoFicha = false;
    int NumeroColumnasFicha = 1;
    bool SepararPorPaginas = false;
    int NumeroLineasMemoFicha = 3;
    bool Apaisado = false;
    QString Tamanio = QStringLiteral("A4");
    bool VisualizacionPrevia = true;
    bool Clasificado = true;
    bool LimitarPalabras = false;
    bool ExportarExcel = false;
    std::optional<QFont> Letra;

    QStringList ListaCampos;       // available fields, then the analysis-group columns
    QStringList ListaTiposCampo;   // "name=type name"
    QStringList ListaClasesCampo;  // "Calculado" or "Data", parallel to ListaCampos
    QStringList Categorias;        // analysis-group categories offered as columns
    QString NombreTablaGA;
    QString NombreTablaAlternativo;
    QString TituloListadoPorDefecto;

    TQZLTable* TablaOrigen = nullptr;
    std::unique_ptr<TQZLTable> LaTabla;
    std::unique_ptr<TQZLTable> Formato;
    std::unique_ptr<TQZLQuery> Query1;
    std::unique_ptr<TQZLTable> Temporal;
    bool UsaTemporal = false;  // the listing reads the sorting copy

    QString Prefijo() const;
    QString NombreTablaPlano() const;

private:
    QString TipoCampo(const QString& Campo) const;
    QString FechaEnModo(const QString& Texto, bool& ok) const;
    QString Condicion(bool Calculados) const;
    void GuardarFiltrosAnteriores();
    void DescartarTemporal();

    QString m_filtrosAnteriores;
    QString m_filtrosAnterioresCalculados;
    bool m_filteredAnterior = false;
    bool m_filtrosGuardados = false;
    QObject* m_propietario;
};
