#pragma once
// The keyed table of every window and data module: a table-style dataset
// (open a table, move in index order, ranges, key search, filters, master and
// detail) over one database table, which underneath is only a query. It never
// reads a whole table unless it must: it generates SELECT TOP statements that
// fetch one block of rows in index order and fetches the neighbouring block
// when the cursor runs off either end of the rows it holds.
//
// The dataset's navigation reaches the table's blocks through its fetch hook
// (FetchRows): Open, First, Last, Next, Prior, Bof/Eof and bookmarks are the
// dataset's own, so code that holds the table as a plain TDataSet (data-aware
// controls, the grid model) moves through the whole table. A move that reads
// rows runs BeforeScroll and AfterScroll once, as a move inside the rows held
// does: a window that shows what depends on the current record follows it
// whatever blocks the move read. What means something else here overrides
// the dataset's virtual members: Post (a second attempt on a fresh copy),
// Delete, Append, Locate (a search on the server), Refresh (the statement
// again) and the filter text (a SQL condition). Ranges and key searches
// (SetRange, FindKey, FindNearest) are the table's; a key search is one move
// too.
//
// Life: create it with its owner (the window or data module), set its
// properties and handlers (OnNewRecord, AfterDelete), then call Loaded() as
// form streaming would; Loaded installs the table's own new-record and
// after-delete hooks in front of the handlers the owner assigned.
#include "platform/data/ADODB.h"
#include "platform/data/DataSource.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <optional>

class TQZLDataSource;
class TDBGrid;
class TQZLTable;

// Whether a table is the data set of a report band of its owner (such tables
// read their whole result). The report layer installs its answer
// (Seam<InformesTabla>, platform/core/Seam.h); the plain one says no.
class InformesTabla {
public:
    virtual ~InformesTabla() = default;
    virtual bool EsDataSetDeInforme(const TQZLTable* tabla)
    {
        Q_UNUSED(tabla);
        return false;
    }
};

class TQZLTable : public TADOQuery {
    Q_OBJECT
public:
    explicit TQZLTable(QObject* owner = nullptr);
    ~TQZLTable() override;

    // Completes the set-up after the owner assigned its handlers.
    virtual void Loaded();

    // ------------------------------------------------------------ properties
    const QString& DatabaseName() const { return fDatabaseName; }
    // Finds the connection by name among the service form's connections.
    void SetDatabaseName(const QString& value);
    bool Exclusive() const { return fExclusive; }
    void SetExclusive(bool value) { fExclusive = value; }
    const QString& IndexFieldNames() const { return fIndexFieldNames; }
    void SetIndexFieldNames(const QString& value);
    const QString& IndexName() const { return fIndexName; }
    void SetIndexName(const QString& value);
    TDataSource* MasterSource() const { return fMasterSource; }
    void SetMasterSource(TDataSource* value);
    const QString& MasterFields() const { return fMasterFields; }
    void SetMasterFields(const QString& value) { fMasterFields = value; }
    const QString& TableName() const { return fTableName; }
    void SetTableName(const QString& value);
    // "TQZLTable" followed by the current key text; writing it goes back to that key.
    QString BookMark() const;
    void SetBookMark(const QString& value);
    // The SQL condition of the statements while Filtered is on (the rows held
    // are not filtered by it).
    const QString& Filter() const override { return fFilter; }
    void SetFilter(const QString& value) override;
    void SetFiltered(bool value) override;
    const QString& FiltroWHERE() const { return fFiltroWHERE; }
    void SetFiltroWHERE(const QString& value);
    // Conditions evaluated on each row (never in the SQL): "Campo >= 'x' AND ...".
    const QString& FiltroCalculado() const { return fFiltroCalculado; }
    void SetFiltroCalculado(const QString& value);
    // The user's condition of the filter window.
    const QString& FiltroUsuario() const { return fFiltroUsuario; }
    void SetFiltroUsuario(const QString& value);
    const QString& DescendingFields() const { return fDescendingFields; }
    void SetDescendingFields(const QString& value);
    // The owner's filter handler (the table's own record filter stays installed).
    const TFilterRecordEvent& OnFilterRecord() const override { return FExtOnFilterRecord; }
    void SetOnFilterRecord(TFilterRecordEvent handler) override;

    // Runs the statement of the rows held again and goes back to the current key.
    void Refresh() override;

    // ------------------------------------------------------------ ranges and searches
    // Restricts the table to the rows whose leading index fields lie between
    // the start and end values (equal values give equality conditions).
    void SetRange(const QVariantList& startValues, const QVariantList& endValues);
    void CancelRange();
    // Key values in index order (fewer values match the leading fields).
    bool FindKey(const QVariantList& keyValues);
    void FindNearest(const QVariantList& keyValues);
    // Among the rows held first, then on the server (the index fields: FindKey).
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = 0) override;

    // ------------------------------------------------------------ editing
    void Post() override;
    // Whether the post under way gave this field its null default (a null
    // number became 0, a null text empty) and it still holds it: the form's
    // before-post handler then sees the value the user left out, not one the
    // user typed nor one a check worked out since.
    bool RellenadoPorDefectoNulo(const TField* Campo) const;
    // Shown empty by the controls while the record is being edited.
    bool HoldsPostFill(const TField* field) const override;
    void Append() override;
    void Delete() override;
    void DeleteTable();
    void EmptyTable();

    // ------------------------------------------------------------ index and statements
    // The combined range and filter condition; empty when none.
    QString CalculaRangoFiltro() const;
    int IndexFieldCount() const { return int(NombresCamposIndice.size()); }
    // The current index: field names in key order, their SQL Server type
    // names, and whether it identifies one row.
    const QStringList& CamposIndice() const { return NombresCamposIndice; }
    const QStringList& TiposIndice() const { return TiposCamposIndice; }
    bool IndiceUnico() const { return EsIndiceUnico; }
    // The index catalogue: "INDEX=Field1|Field2" lines.
    const QStringList& IndicesTabla() const { return ListaCamposIndices; }
    // The TOP argument of the statement last built ("50", "1000", "1",
    // "100 PERCENT", "0 PERCENT" ...).
    const QString& BloqueActual() const { return NumRegistrosBloque; }
    // The current range condition.
    const QString& RangoActual() const { return Range; }

    void CargarIndicesTabla();
    QStringList CargarCamposIndice(const QString& tabla, const QString& indice);
    void CalcularIndiceUnico(const QString& tabla, const QString& indice, const QString& campos);
    QStringList ObtenerTiposCampos(const QString& tabla, const QStringList& campos);
    // Modes "first", "last", "next", "prior", "range", "findkey", "findnearest";
    // key value texts for "findkey" and "findnearest"; an explicit TOP text.
    // Builds and applies: BloqueActual becomes the TOP of the statement.
    QString ConstruirSentenciaSQL(const QString& modo, const QStringList* valores = nullptr,
                                  const QString& top = QString());
    // A statement to read and the TOP argument it reads with.
    struct Sentencia {
        QString texto;
        QString bloque;
    };
    enum class ModoSentencia { Primero, Ultimo, Siguiente, Anterior, Rango, BuscarClave, BuscarCercano, Sonda };
    // Builds the statement of a mode without changing the table: `valores`
    // are the key texts of the key searches; `top`, when given, is the TOP
    // argument (a probe reads one row after or before the current key:
    // Sonda with `haciaDelante`).
    Sentencia Construir(ModoSentencia modo, const QStringList& valores = {}, const QString& top = QString(),
                        bool haciaDelante = true) const;
    // The current row's index field values: as text, one a line; as values.
    QString TextoClaveActual() const;
    QVariantList ValoresClaveActual() const;
    // Probes: no row before (after) the current one; the current row lies in
    // the first (last) block.
    bool EsPrimerRegistro();
    bool EsUltimoRegistro();
    bool EnPrimerBloque();
    bool EnUltimoBloque();
    QString CondicionRango(int k, const QVariantList& valores, const QString& sentido) const;
    QString CondicionCampoValor(const QString& campo, const QVariant& valor) const;

    // ------------------------------------------------------------ public state
    QPointer<TQZLDataSource> MyDataSource;  // the data source whose data set this table is
    bool AplicandoMasterDetail = false;     // a master-detail range is being applied
    bool Mostrar100Percent = false;         // every statement fetches the whole result
    bool Mostrar0Percent = false;           // every statement fetches no rows
    QString NumRegistrosBloqueInicial = QStringLiteral("50");

protected:
    void InternalOpen() override;
    bool PrepareOpen() override;
    void CursorOpened() override;
    bool PrepareClose() override;
    bool FetchRows(TFetchEdge edge) override;
    bool CanFetchRows() const override;
    void EndEditBeforeMove() override;
    void ReadOnlyChanged() override;
    void PrepareModify() override;
    bool ResolveBof() override;
    QList<TField*> BookmarkKeyFields() const override;
    bool GotoKeyNotHeld(const QList<TField*>& keys, const QVariantList& values) override;

private:
    friend class TQZLDataSource;

    // Hooks installed by Loaded.
    void NuevoRegistroMaestro(TDataSet* dataSet);
    void DespuesDeBorrar(TDataSet* dataSet);
    void FiltrarRegistro(TDataSet* dataSet, bool& accept);
    bool EvaluarFiltroCalculado(bool accept);
    void ValoresPorDefectoNulos();
    // A check refused the row: the fields the post filled and nothing wrote
    // since are empty again.
    void DevolverValoresPorDefectoNulos();

    // The block reads of navigation.
    bool LeerPrimerBloque();
    bool LeerUltimoBloque();
    bool LeerBloqueSiguiente();
    bool LeerBloqueAnterior();
    bool LeerMasFilas();
    void MarcarFinSiIncompleto();

    // Rows.
    bool WholeResult() const { return NumRegistrosBloque == QLatin1String("100 PERCENT"); }
    TRecordSetPtr LeerFilas(const QString& sql);
    void CargarFilas(TRecordSetPtr rows, const QString& sql, int recNo);
    void CargarDesdeConsultaAux(TRecordSetPtr rows, const QString& sql, int recNo = 1);
    void EjecutarYCargar(const QString& sql, int recNo = 1);
    void SincronizarAux();
    QString ConsultaTexto(const QString& sql);
    void GuardarPropiedadesCampos();
    void RestaurarPropiedadesCampos();
    void ResolverIndice();
    void ReabrirSiFiltrada();
    bool EsOrigenLookup() const;
    bool LeeEnBloques() const;
    TDBGrid* Grid() const;
    bool GridVisible() const;
    int FilasVisiblesGrid() const;
    QString Literal(int i, const QString& texto) const;
    QString CampoIndice(int i) const { return NombresCamposIndice.value(i); }
    bool FindKeyTextos(const QStringList& textos);
    bool BordesTrasBusqueda(bool inmediato);
    bool PrimeroDeLaBusqueda();
    bool SinFilasAntes();
    bool SinMasFilas() const;
    void FijarSinFilasAntes(bool valor);
    void FijarSinMasFilas(bool valor);
    void ResolverSondas();
    bool ConflictoDeEdicion();
    QList<QPair<TQZLTable*, QStringList>> ListaTablasDetalle() const;
    static void RestaurarTablasDetalle(const QList<QPair<TQZLTable*, QStringList>>& detalles);

    TDataSetNotifyEvent FOldOnNewRecord;
    TDataSetNotifyEvent FOldAfterDelete;
    QString fFiltroWHERE;
    QString fFiltroCalculado;
    QString fFiltroUsuario;
    QString fDatabaseName;
    bool fExclusive = false;
    QString fIndexFieldNames;
    QString fIndexName;
    QPointer<TDataSource> fMasterSource;
    QString fMasterFields;
    QString fTableName;
    QString fDescendingFields;
    TFilterRecordEvent FExtOnFilterRecord;
    QString fFilter;
    QString Range;
    QStringList NombresCamposIndice;
    QStringList TiposCamposIndice;
    QString NumRegistrosBloque;
    // Tag, display width and read-only mark of each field, kept across a
    // change of rows, with the table they belong to.
    struct PropiedadesCampo {
        QString nombre;
        int tag = 0;
        int ancho = 0;
        bool soloLectura = false;
        // How the field is shown and typed, as the window and the framework
        // set it: a table read again shows its values as before.
        QString etiqueta;
        bool visible = true;
        Qt::Alignment alineacion;
        QString mascara, formato, formatoEdicion;
        TFieldGetTextEvent alObtenerTexto;
        TFieldSetTextEvent alFijarTexto;
        TFieldNotifyEvent alCambiar, alValidar;
    };
    QString PropiedadesTabla;
    QList<PropiedadesCampo> PropiedadesTFields;
    bool EsIndiceUnico = false;
    bool SegundoIntentoFindKey = false;
    QStringList ListaCamposIndices;
    TADOQuery* ADOQueryAux = nullptr;
    bool Eliminando = false;
    bool m_loaded = false;
    // The statement that produced the rows held (Refresh re-runs it).
    QString m_rowsStatement;
    // Rows a closed table opens with (a block read on a closed table).
    TRecordSetPtr m_pendingRows;
    // No row of the result lies before (follows) the rows held, as far as the
    // reads tell; every install of rows forgets it until a read tells again.
    bool m_sinFilasAntes = false;
    bool m_sinMasFilas = false;
    // A key search on a table without a grid leaves its probes of the rows
    // around the row found (the first record held) until their answer is
    // wanted: most searches only read the row.
    struct SondasPendientes {
        bool antes = false;          // m_sinFilasAntes awaits the probe before
        bool despues = false;        // m_sinMasFilas awaits the probe after
        std::optional<bool> primero; // the probe before, once run
    };
    mutable SondasPendientes m_sondas;
    // During a post only: the fields it filled, by name (a second attempt
    // reads the table anew, whose fields are new ones), each with the value
    // it got; none while the post itself writes the field.
    QHash<QString, QVariant> m_rellenadosPorDefecto;
};
