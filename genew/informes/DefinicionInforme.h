#pragma once
// A custom report as a value: the seven lists that make its statement, its
// groups and its sums, the layout and the two placement values; the texts it
// is stored as (the option text, the statement, the transfer file) and the
// check of a definition by a trial run with neutral values. No windows: the
// designer and the runner drive it.
#include <QByteArray>
#include <QString>
#include <QStringList>

// The FILTRO rows of the custom reports carry this table name.
inline const QString kNombreTablaInformes = QStringLiteral("GeneradorInformes");

struct TDefinicionInforme {
    QStringList Tablas;
    QStringList Columnas;
    QStringList Restricciones;
    QStringList Ordenacion;
    QStringList Vinculos;
    QStringList Grupos;
    QStringList Sumatorios;
    QString FormatoColumnas;  // "|"-ended widths, one per column, or empty
    QString Opciones;         // the page flags, each followed by ","
    QString UsuariosAutorizados;
    QString AplicacionesContenedoras;

    // The option text: all eleven keys in their order, CR LF between lines.
    QString GenerarInstrucciones() const;
    // Reads an option text by key names (a missing key is an empty value).
    static TDefinicionInforme LeerInstrucciones(const QString& Instrucciones);

    // The builder's input: Tablas, Campos, Restricciones, Ordenacion,
    // Vinculos, every item followed by its separator.
    QString TextoGenerador() const;
    QString SentenciaSQL() const;

    // False when the first order items are not the groups (compared up to
    // their first blank).
    bool OrdenCoincideConGrupos() const;
    // Puts the groups at the top of the order and drops the repeats they
    // make (one later item of the same text before " AS " per item).
    void CorregirOrdenacion();

    // The designer's edits. Removing a table removes every item that names
    // it (links and restrictions on either side); removing a column removes
    // the order, group and sum items of the same column.
    void EliminarTabla(const QString& Tabla);
    void EliminarColumna(int Indice);
    // Titles a column item: an expression keeps its expression; a table
    // column stays untitled when the title is empty, its default title or
    // its field name. The order, group and sum items follow the new item.
    void TitularColumna(int Indice, const QString& Titulo);
    // The first " DESC" removed, or " DESC" appended.
    void AlternarDescendente(int Indice);
    // True when the column item (itself, or as an expression) is a group.
    bool EsGrupo(const QString& Columna) const;
};

// The title a table column gets when none is written: its field name
// abbreviated to one letter per leading word ("Cod.Operario").
QString TituloPorDefecto(const QString& Columna);
// The heading of a column item: its title without quotes, or the default.
QString TituloDeColumna(const QString& Columna);
// Fits the printed widths (not -1) to Anchura millimetres.
QList<int> AjustarColumnas(QList<int> Anchos, int AnchuraMm, int PixelesPorMilimetro);

// The page options, read.
struct TOpcionesInforme {
    bool Ficha = false;
    int ColumnasFicha = 1;
    int LineasMemoFicha = 3;
    bool Apaisada = false;
    bool SepararPorPaginas = false;
    static TOpcionesInforme Leer(const QString& Opciones);
    QString Texto() const;
};

// The statement of a builder input text.
QString GenerarSentenciaSQL(const QString& Definicion);
// The distinct variables (mark and name) grouped by mark ":#", ":&", ":$",
// ":*", each line followed by CR LF.
QString ExtraerVariablesSentencia(const QString& Sentencia);
// The distinct column titles as quoted literals, each line followed by CR LF.
QString ExtraerTitulosSentencia(const QString& Sentencia);
// The statement tried by the check: one line, TOP 1, neutral variable values.
QString SentenciaPruebaInforme(const QString& Sentencia);
// The statement as it runs: an empty list, two double quotes, becomes NULL,
// which matches no row on every backend (two double quotes are an empty
// name to PostgreSQL).
QString ListasVaciasComoNulo(const QString& Sentencia);
// The HTML the check shows for a failing trial run (font size: the
// magnified 2).
QString HtmlSentenciaIncorrecta(const QString& Resultado, int TamanoLetra);

// Checks a definition: the order question (the definition is corrected on
// any answer but "NO"), then the trial run on the company database. The
// trial run's result text, beginning with "Error" on failure. Without
// "Silenciosa" the outcome is shown.
QString ValidarInforme(TDefinicionInforme& Definicion, const QString& Opciones);

// Column items.
QString TituloEntrecomillado(const QString& Titulo);  // 'O''Brien'
QString ColumnaTitulada(const QString& Columna, const QString& Titulo);
QString ColumnaExpresion(const QString& Expresion, const QString& Titulo);
QString ColumnaGrupoAnalisis(const QString& Tabla, const QStringList& CamposClave, const QString& Categoria);
// The item of the order, group and sum lists for a column item.
QString ItemDeColumna(const QString& Columna);
// The restriction with a constant value, as a quoted literal.
QString RestriccionConstante(const QString& Campo, const QString& Relacion, const QString& Valor);
// The restriction with a constant list, for IN and NOT IN.
QString RestriccionListaConstante(const QString& Campo, const QString& Relacion, const QString& Lista);

// Column widths: a stored percentage in grid pixels (halves to the even
// pixel) and back.
int AnchoEnPixeles(double Porcentaje, bool Apaisada, int PixelesPorMilimetro);
double AnchoEnPorcentaje(int Pixeles, bool Apaisada, int PixelesPorMilimetro);
// "25|-1|37,5|": each width in the number format, "-1" for hidden ones.
QString TextoFormatoColumnas(const QList<double>& Porcentajes);

// The transfer file: Windows-1252 bytes, lines NombreTabla, Descripcion,
// Filtro and Instrucciones (empty ones left out, CR LF inside written "·").
QByteArray TextoTransferencia(const QString& Descripcion, const QString& Filtro, const QString& Instrucciones);
struct TInformeTransferido {
    QString Descripcion;
    QString Filtro;
    QString Instrucciones;
};
// Reads the file's bytes: Windows-1252, or UTF-8/UTF-16 with a byte-order mark.
TInformeTransferido LeerTransferencia(const QByteArray& Bytes);
