/*
 * Keeps a list of origin and destination operator codes in a temporary table and renumbers the
 * operators pair by pair. Rows come from the grid, the operator table, a text file or a swap of
 * the two columns, and pass through the table's BeforePost and AfterPost handlers. Three flags
 * steer those handlers: EstaImportando and Procesando skip both the check and the reordering,
 * EnBloque skips only the reordering. The run hands each pair to intercambio::TIntercambio in a
 * transaction of its own, which also marks the row "Terminado". Problems gather in
 * ListaIncidencias and are offered to the user at the end.
 */
#include "attendance/TfPRESIOPE.h"

#include "attendance/IntercambioOperarios.h"
#include "components/QZLDBGrid.h"
#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/framework/VentanasPrograma.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Proveedores.h"
#include "genew/datamodule/ProcesosLargos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/records/Ventanas.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Graphics.h"
#include "platform/core/Interaction.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/widgets/TStatusBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QStringDecoder>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

TfPRESIOPE* fPRESIOPE = nullptr;

namespace {
// These names are spelled out again in the text of DefinicionTemporal and in the grid's column
// table, so a rename has to reach all of them.
const QString kDatoOrigen = QStringLiteral("DatoOrigen");
const QString kDatoDestino = QStringLiteral("DatoDestino");
const QString kSituacion = QStringLiteral("Situacion");

// A text file's lines: its BOM (UTF-8, UTF-16) decides the encoding, else
// the ANSI code page.
QStringList LineasArchivo(const QByteArray& datos)
{
    QString texto;
    if (datos.startsWith("\xEF\xBB\xBF"))
        texto = QString::fromUtf8(datos.mid(3));
    else if (datos.startsWith("\xFF\xFE"))
        texto = QStringDecoder(QStringDecoder::Utf16LE).decode(datos.mid(2));
    else if (datos.startsWith("\xFE\xFF"))
        texto = QStringDecoder(QStringDecoder::Utf16BE).decode(datos.mid(2));
    else
        texto = Cp1252::decode(datos);
    // Accepts both Windows and Unix line ends. A file that ends in a line break yields one empty
    // piece after it, so "12;40\r\n" splits into "12;40" and "", and the last piece is dropped.
    // Only one is dropped: blank lines before it stay in the list.
    QStringList lineas = texto.split(QRegularExpression(QStringLiteral("\r?\n")));
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    return lineas;
}
// A row already interchanged is written in grey, a pending one in the
// window-text colour of the active style.
class DibujoSituacion : public QStyledItemDelegate {
public:
    DibujoSituacion(TDataSet* d, QObject* parent) : QStyledItemDelegate(parent), m_d(d) {}
    // The colour integer carries red in its lowest byte, then green, then blue: 0x0000FF becomes
    // QColor(255, 0, 0).
    static QColor qcolor(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override
    {
        QStyledItemDelegate::initStyleOption(o, i);
        // The state is read straight from the recordset by row number, so painting does not move
        // the table's current record, which a walk or an edit may be using. This relies on grid
        // row i being recordset row i. Without a recordset or the column, or for a row beyond the
        // data, the cell keeps its normal style.
        const TRecordSetPtr filas = m_d->Recordset();
        const int col = filas ? filas->columnIndex(kSituacion) : -1;
        if (col < 0 || i.row() < 0 || i.row() >= int(filas->rows.size()))
            return;
        const bool pendiente = filas->rows.value(size_t(i.row()), col).toString() == QLatin1String("Pendiente");
        // Grey is 128 in each of the three bytes. With fGENEINIC present, the active style
        // supplies the window-text colour and may adjust the grey.
        int color = pendiente ? clWindowText : (128 | (128 << 8) | (128 << 16));
        if (fGENEINIC)
            color = pendiente ? fGENEINIC->GetStyleSystemColor(clWindowText) : fGENEINIC->GetBetterColor(color);
        // A finished row whose adjusted colour comes out as 0, which would be black, falls back to
        // plain grey so that it still differs from a pending one.
        o->palette.setColor(QPalette::Text, pendiente || color != 0 ? qcolor(ColorToRGB(color)) : QColor(128, 128, 128));
    }

private:
    TDataSet* m_d;
};

}  // namespace

// Builds the window in an order that matters: the tables exist before AbrirTablasForm runs, the
// calculated field is added before the temporary table is created, and the handlers are in place
// before the grid can post a row.
TfPRESIOPE::TfPRESIOPE(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fPRESIOPE"));
    setWindowTitle(QStringLiteral("Intercambio de Códigos de Operarios"));
    // Closing destroys the window, and the destructor then drops the temporary table; closeEvent
    // therefore has to hold the window open during a run.
    setAttribute(Qt::WA_DeleteOnClose);
    fPRESIOPE = this;

    Operario = new TQZLTable(this);
    Operario->setObjectName(QStringLiteral("Operario"));
    Operario->SetTableName(QStringLiteral("dbo.OPERARIO"));
    Operario->Loaded();
    Temporal = new TQZLTable(this);
    Temporal->setObjectName(QStringLiteral("Temporal"));
    Temporal->Mostrar100Percent = true;
    DataSource1 = new TDataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));

    auto* raiz = new QVBoxLayout(this);
    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    raiz->addWidget(DBGrid1);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(QStringLiteral("I&nicializar tabla de equivalencias"), this, &TfPRESIOPE::InicializarTabla);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Importar &Operarios"), this, &TfPRESIOPE::ImportarOperarios);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("&Importar desde Archivo de Texto..."), this, &TfPRESIOPE::ImportarTexto);
    PopupMenu1->addAction(QStringLiteral("&Exportar a Archivo de Texto..."), this, &TfPRESIOPE::ExportarTexto);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("In&tercambiar Origen por Destino"), this, &TfPRESIOPE::IntercambiarOrigenDestino);
    PopupMenu1->addAction(QStringLiteral("&Agregar una cifra en Destino..."), this, &TfPRESIOPE::AgregarCifra);
    PopupMenu1->addAction(QStringLiteral("E&liminar una cifra en Destino..."), this, &TfPRESIOPE::EliminarCifra);
    TMenuEmergenteRejilla::Instalar(DBGrid1, PopupMenu1);

    PanelControl = new QWidget(this);
    PanelControl->setObjectName(QStringLiteral("PanelControl"));
    auto* control = new QVBoxLayout(PanelControl);
    auto* botones = new QHBoxLayout;
    pbConforme = new QPushButton(QStringLiteral("&Conforme"), PanelControl);
    pbConforme->setObjectName(QStringLiteral("pbConforme"));
    pbSalir = new QPushButton(QStringLiteral("&Salir"), PanelControl);
    pbSalir->setObjectName(QStringLiteral("pbSalir"));
    connect(pbConforme, &QPushButton::clicked, this, &TfPRESIOPE::pbConformeClick);
    connect(pbSalir, &QPushButton::clicked, this, &TfPRESIOPE::pbSalirClick);
    botones->addWidget(pbConforme);
    botones->addStretch();
    botones->addWidget(pbSalir);
    control->addLayout(botones);
    StatusBar1 = new TStatusBar(PanelControl);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    control->addWidget(StatusBar1);
    raiz->addWidget(PanelControl);

    // Creation.
    if (fGENEINIC) {
        fGENEINIC->AbrirTablasForm(this);
        m_estructura = fGENEINIC->GetArchivoCfgPorDefecto();
    }
    auto* nombre = new TStringField(Temporal);
    nombre->setObjectName(QStringLiteral("TemporalNombre"));
    nombre->SetFieldName(QStringLiteral("Nombre"));
    nombre->SetSize(40);
    // The name is calculated for display and is not part of DefinicionTemporal, so it is neither
    // stored nor exported.
    nombre->SetFieldKind(fkCalculated);
    nombre->SetDataSet(Temporal);
    // A bulk load walks Operario itself: looking names up would move it.
    Temporal->OnCalcFields = [this](TDataSet* d) {
        if (!EstaImportando)
            d->FieldByName(QStringLiteral("Nombre"))->SetAsString(NombreOperario(d->FieldByName(kDatoOrigen)->AsString()));
    };
    CrearTablaTemporal();
    Temporal->OnNewRecord = [](TDataSet* d) { d->FieldByName(kSituacion)->SetAsString(QStringLiteral("Pendiente")); };
    Temporal->BeforePost = [this](TDataSet* d) {
        // The check comes first: when it aborts the post, the out-of-order flag is left as it was.
        // The flag is raised also during imports and block loads, which is how the single Ordenar
        // at their end knows there is something to reread.
        TemporalBeforePost(d);
        m_fueraDeOrden = m_fueraDeOrden || d->State() == dsInsert
                         || d->FieldByName(kDatoOrigen)->Value() != d->FieldByName(kDatoOrigen)->OldValue();
    };
    // The table holds a row it saved where it was added; the pairs are
    // worked through in the order of the origin as text (the grid, the
    // export, the swap, the shift, the run): with chained pairs (12 > 40,
    // 40 > 50) that order decides which code an operator ends on, and a run
    // cannot be undone. Only a row added or given another origin can stand
    // out of order; a bulk load or the swap reads the rows again once, at
    // its end.
    Temporal->AfterPost = [this](TDataSet*) {
        if (!EstaImportando && !Procesando && !EnBloque)
            Ordenar();
    };
    DataSource1->SetDataSet(Temporal);
    DBGrid1->SetDataSource(DataSource1);
    DBGrid1->Columns().Clear();
    const struct {
        const char *titulo, *campo;
        int ancho;
    } columnas[] = {{"Operario Origen", "DatoOrigen", 120}, {"Operario Destino", "DatoDestino", 131}, {"Nombre", "Nombre", 0}};
    for (const auto& c : columnas) {
        TColumn* col = DBGrid1->Columns().Add();
        col->FieldName = QLatin1String(c.campo);
        col->Title.Caption = QString::fromUtf8(c.titulo);
        // A width of 0 in the table above means that the column keeps its default width.
        if (c.ancho > 0)
            col->Width = c.ancho;
    }
    // Applied as they are: a rebuild would put back one column per field.
    DBGrid1->Columns().Changed();
    DBGrid1->setItemDelegate(new DibujoSituacion(Temporal, DBGrid1));
    DBGrid1->installEventFilter(this);
    // Must follow the column setup, because sizeHint adds up the widths of the grid's columns.
    resize(std::max(300, sizeHint().width()), 400);
    // The suite's window conventions and standard keys.
    if (fGENEINIC)
        fGENEINIC->ConfigurarForm(this);
}

// The temporary table lives as long as the window. It is closed before it is deleted, and failures
// are swallowed because an exception must not leave a destructor. The global pointer is cleared
// only if it still refers to this window, since a later one may have taken it over.
TfPRESIOPE::~TfPRESIOPE()
{
    try {
        Temporal->Close();
        Temporal->DeleteTable();
    } catch (...) {
    }
    if (fPRESIOPE == this)
        fPRESIOPE = nullptr;
}

// Describes the temporary table: three text fields and a primary index on DatoOrigen. As the
// origin is text, the order is that of characters, not of numbers: "100" comes before "20".
// pbConformeClick also relies on this key to find each row again by its origin.
QString TfPRESIOPE::DefinicionTemporal()
{
    return QStringLiteral("Tabla Temporal\r\n/C/1/DatoOrigen/ftString/20/*\r\n/C/2/DatoDestino/ftString/20/\r\n"
                          "/C/3/Situacion/ftString/15/\r\n/I/1/<Primary>/DatoOrigen");
}

// Gives false when there is no fGENEINIC, and the table is then not created; true means that it
// was created and is open.
bool TfPRESIOPE::CrearTablaTemporal()
{
    return fGENEINIC && fGENEINIC->CreacionTablaOK(Temporal, DefinicionTemporal(), -1) && Temporal->Active();
}

// Turns the origin into a number before the search, so " 0012" finds operator 12. Text that is not
// a number, a closed table or an unknown code gives an empty name. A search that succeeds leaves
// Operario on the row found, so this must not be called while something else is walking that
// table.
QString TfPRESIOPE::NombreOperario(const QString& Origen) const
{
    bool ok = false;
    const int codigo = Origen.trimmed().toInt(&ok);
    if (!ok || !Operario->Active() || !Operario->FindKey({codigo}))
        return QString();
    return Operario->FieldByName(QStringLiteral("Nombre"))->AsString();
}

// Checks the current row of Temporal and talks to the user on the way. An invalid pair stops at
// once. A missing origin is reported and makes the result false, but the destination is still
// examined. For 12 → 40 with 40 already in the table, answering NO refuses the pair; any other
// answer warns that 12 will disappear into 40 and goes on.
bool TfPRESIOPE::ValidarEquivalencia()
{
    const QString origen = Temporal->FieldByName(kDatoOrigen)->AsString().trimmed();
    const QString destino = Temporal->FieldByName(kDatoDestino)->AsString().trimmed();
    QString motivo;
    int o = 0, d = 0;
    if (!intercambio::ParValido(origen, destino, &o, &d, &motivo)) {
        MensajeAdvertencia(QStringLiteral("¡El par ") + origen + QStringLiteral(" → ") + destino
                           + QStringLiteral(" no es válido: ") + motivo + QStringLiteral("!"));
        return false;
    }
    bool ok = true;
    if (!Operario->Active() || !Operario->FindKey({o})) {
        MensajeAdvertencia(QStringLiteral("¡No existe el Origen ") + origen + QStringLiteral("!"));
        ok = false;
    }
    if (Operario->Active() && Operario->FindKey({d})) {
        QString r;
        MensajeConfirmacion(QStringLiteral("¡Ya existe el Destino ") + destino + QStringLiteral("!. ¿Desea continuar?"),
                            QStringLiteral("NO"), r);
        if (r == QLatin1String("NO"))
            return false;
        MensajeAdvertencia(QStringLiteral("El Origen desaparecerá y prevalecerá el Destino."));
    }
    return ok;
}

void TfPRESIOPE::TemporalBeforePost(TDataSet*)
{
    // Imports post unchecked, so that a long load does not ask about row after row, and the run
    // posts only the new state of a row. Block loads set EnBloque instead, and their rows are
    // checked here.
    if (EstaImportando || Procesando)
        return;
    if (!ValidarEquivalencia())
        Abort();
}

// Runs the event loop so that the text appears during a long run. User events are therefore
// handled in the middle of pbConformeClick, which is why that method and closeEvent test
// Procesando. Errors are swallowed because the run calls this while working on a pair, and a
// failed message must not undo that pair.
void TfPRESIOPE::MostrarEstado(const QString& Texto)
{
    try {
        if (fGENEINIC)
            fGENEINIC->MensajeStatusBar(StatusBar1, Texto);
        else
            StatusBar1->SetSimpleText(Texto);
        StatusBar1->repaint();
        QCoreApplication::processEvents();
    } catch (...) {
    }
}

QString TfPRESIOPE::Separador() const
{
    QString s;
    if (ModuloDatos && ModuloDatos->ParamGenerales && ModuloDatos->ParamGenerales->Active()
        && !ModuloDatos->ParamGenerales->IsEmpty())
        if (TField* f = ModuloDatos->ParamGenerales->FindField(QStringLiteral("CaracterSeparadorASCII")))
            s = f->AsString();
    // A parameter never set: the suite's usual separator.
    return s.isEmpty() ? QStringLiteral(";") : s;
}

void TfPRESIOPE::Ordenar()
{
    // The flag is read and cleared in one step, so the table is reread once per batch of changes
    // and not at all when no row was added or given another origin.
    if (std::exchange(m_fueraDeOrden, false))
        Temporal->Refresh();
}

// Adds one row through the normal post, with its handlers, and reports whether it was accepted.
// After a failure the table may still be inserting; cancelling brings it back to browsing so that
// the next call can append. Callers in this window ignore the result, so a refused pair is simply
// left out.
bool TfPRESIOPE::AgregarPar(const QString& Origen, const QString& Destino)
{
    try {
        Temporal->Append();
        Temporal->FieldByName(kDatoOrigen)->SetAsString(Origen);
        Temporal->FieldByName(kDatoDestino)->SetAsString(Destino);
        Temporal->Post();
        return true;
    } catch (const std::exception&) {
        if (Temporal->State() != dsBrowse)
            Temporal->Cancel();
        return false;
    }
}

void TfPRESIOPE::InicializarTabla()
{
    if (Temporal->Active())
        Temporal->EmptyTable();
    Temporal->Refresh();
}

void FiltroOperarios::FiltrarRegistros(TDataSet* Operario) { VentanaFiltro().FiltrarRegistros(Operario); }

void TfPRESIOPE::ImportarOperarios()
{
    // While this is set, posting a row neither looks up its name, nor checks it, nor reorders the
    // table. The loop below needs all three: a name lookup or a check would search Operario and
    // move the very cursor that the loop advances.
    EstaImportando = true;
    QString r;
    MensajeConfirmacion(QStringLiteral("¿Desea filtrar los registros a importar?"), QStringLiteral("NO"), r);
    if (r == QLatin1String("SI")) {
        Seam<FiltroOperarios>::get().FiltrarRegistros(Operario);
    } else {
        // Removes any filter still set on the table, so that the loop covers all operators.
        Operario->SetFilter(QString());
        Operario->SetFiltered(false);
    }
    for (Operario->First(); !Operario->Eof(); Operario->Next()) {
        const QString codigo = Operario->FieldByName(QStringLiteral("Codigo"))->AsString();
        // Each operator starts paired with itself, for example 25 → 25, leaving the destination to
        // be changed by hand or with the shift commands.
        AgregarPar(codigo, codigo);
    }
    // Lowered before Ordenar, so that names can be looked up again when the rows are reread.
    EstaImportando = false;
    Ordenar();
    Temporal->First();
}

void TfPRESIOPE::ImportarTexto()
{
    EstaImportando = true;
    FileRequest pedido;
    pedido.kind = FileRequest::Open;
    pedido.caption = QStringLiteral("Importar desde un Archivo de Texto");
    pedido.filter = QStringLiteral("Archivos de Texto (*.TXT)|*.TXT|Todos los Archivos (*.*)|*.*");
    const QString archivo = Interaction().chooseFile(pedido);
    if (!archivo.isEmpty()) {
        QFile f(archivo);
        if (!f.open(QIODevice::ReadOnly)) {
            MensajeAdvertencia(QStringLiteral("No se puede leer el archivo ") + archivo);
        } else {
            const QString sep = Separador();
            int sinSeparador = 0;
            for (const QString& linea : LineasArchivo(f.readAll())) {
                // Blank lines are not counted, as they say nothing about which separator the file
                // uses.
                if (!linea.trimmed().isEmpty() && !linea.contains(sep))
                    ++sinSeparador;
                AgregarPar(ExtraerToken(0, linea, sep), ExtraerToken(1, linea, sep));
            }
            // A file written with another separator loads each whole line as
            // an origin without destination: the user is told which one the
            // lines must use.
            if (sinSeparador > 0)
                MensajeAdvertencia(
                    (sinSeparador == 1 ? QStringLiteral("¡1 línea del archivo no tiene")
                                       : QStringLiteral("¡") + QString::number(sinSeparador) +
                                             QStringLiteral(" líneas del archivo no tienen")) +
                    QStringLiteral(" el separador «") + sep +
                    QStringLiteral("» (Carácter Separador ASCII de los Parámetros Globales) entre el Operario Origen y "
                                   "el Operario Destino!"));
        }
    }
    EstaImportando = false;
    Ordenar();
    Temporal->First();
}

void TfPRESIOPE::ExportarTexto()
{
    FileRequest pedido;
    pedido.kind = FileRequest::Save;
    pedido.caption = QStringLiteral("Exportar a un Archivo de Texto");
    pedido.filter = QStringLiteral("Archivos de Texto (*.TXT)|*.TXT|Todos los Archivos (*.*)|*.*");
    const QString archivo = Interaction().chooseFile(pedido);
    if (archivo.isEmpty())
        return;
    // The whole text is built before the file is opened, so an error while reading the rows cannot
    // leave a truncated file. With ";" as separator, the pair 12 → 40 becomes the line "12;40".
    // The text has no BOM, so LineasArchivo reads it back with the same ANSI code page.
    QByteArray datos;
    const QString sep = Separador();
    for (Temporal->First(); !Temporal->Eof(); Temporal->Next())
        datos += Cp1252::encode(Temporal->FieldByName(kDatoOrigen)->AsString() + sep
                                + Temporal->FieldByName(kDatoDestino)->AsString() + QStringLiteral("\r\n"));
    QFile f(archivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(datos) != datos.size())
        MensajeAdvertencia(QStringLiteral("No se puede grabar el archivo ") + archivo);
}

void TfPRESIOPE::IntercambiarOrigenDestino()
{
    // The pairs are carried as pairs: a code typed with a "," stays one code
    // (and its check refuses it) instead of making up another pair.
    QList<QPair<QString, QString>> pares;
    // Everything is copied, destination first, before the table is emptied: the row 12 → 40 comes
    // back as 40 → 12. The rows are added as new ones, so each starts again as "Pendiente".
    for (Temporal->First(); !Temporal->Eof(); Temporal->Next())
        pares.append({Temporal->FieldByName(kDatoDestino)->AsString(), Temporal->FieldByName(kDatoOrigen)->AsString()});
    InicializarTabla();
    {
        // Rereading the table after each added row is put off until the block ends, but the check
        // still runs, so the user may be asked about individual pairs. The guard resets the flag
        // even if an exception leaves the block, and does so before Ordenar.
        const QScopedValueRollback<bool> alFinal(EnBloque, true);
        for (const auto& p : std::as_const(pares))
            AgregarPar(p.first, p.second);
    }
    Ordenar();
    Temporal->First();
}

void TfPRESIOPE::AgregarCifra() { DesplazarDestinos(true); }
void TfPRESIOPE::EliminarCifra() { DesplazarDestinos(false); }

// Adds or subtracts an amount; it does not append or strip a digit. With 100, the destination 40
// becomes 140 when adding, and 140 becomes 40 when subtracting. An empty answer or one that is not
// an integer changes nothing.
void TfPRESIOPE::DesplazarDestinos(bool Sumar)
{
    QString r;
    MensajePregunta(Sumar ? QStringLiteral("Introduzca la cifra que desea agregar a los datos de Destino")
                          : QStringLiteral("Introduzca la cifra que desea eliminar en los datos de Destino"),
                    r);
    if (r.isEmpty())
        return;
    if (!ValidarEntero(r, QStringLiteral("Cifra")))
        return;
    const int cifra = TextoAEntero(r);
    for (Temporal->First(); !Temporal->Eof(); Temporal->Next()) {
        bool ok = false;
        const int destino = Temporal->FieldByName(kDatoDestino)->AsString().trimmed().toInt(&ok);
        // A destination that is empty or not a number is left untouched.
        if (!ok)
            continue;
        try {
            Temporal->Edit();
            Temporal->FieldByName(kDatoDestino)->SetAsString(QString::number(Sumar ? destino + cifra : destino - cifra));
            // Each post goes through the check, with its questions. The origin does not change, so
            // this post does not mark the table as out of order, and the walk keeps its place. If
            // the post fails, the row is cancelled and keeps its old destination.
            Temporal->Post();
        } catch (const std::exception&) {
            if (Temporal->State() != dsBrowse)
                Temporal->Cancel();
        }
    }
    Temporal->First();
}

void TfPRESIOPE::pbConformeClick()
{
    // A second click can arrive during the run, because MostrarEstado handles pending events.
    if (Procesando)
        return;
    ListaIncidencias.clear();
    // This checks the row the table stands on, with its messages and questions. The other pairs
    // are tested with ParValido as their turn comes, without dialogs: their problems go to the
    // list of incidents.
    if (!ValidarEquivalencia())
        return;
    MensajeAdvertencia(QStringLiteral(
        "Este proceso es irreversible. Haga una COPIA DE SEGURIDAD previa de los datos con el objeto de volver a una situación "
        "anterior si fuera necesario. ¡Cierre todas las ventanas de la aplicación, incluidas las de otros usuarios!"));
    QString r;
    MensajeConfirmacion(QStringLiteral("El proceso de Intercambio va a comenzar. ¿Está seguro de querer continuar?"),
                        QStringLiteral("NO"), r);
    if (r == QLatin1String("NO"))
        return;
    // From here until it is lowered, posts skip the check and the reordering, and the window
    // refuses to close.
    Procesando = true;
    repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    intercambio::TIntercambio trabajo(m_estructura);
    trabajo.MostrarEstado = [this](const QString& t) { MostrarEstado(t); };
    // The pairs to run, read first: each one's own row is updated as it ends.
    QStringList origenes;
    for (Temporal->First(); !Temporal->Eof(); Temporal->Next())
        origenes << Temporal->FieldByName(kDatoOrigen)->AsString();
    TProcesoLargo marca(windowTitle(), QString::number(origenes.size()) + QStringLiteral(" pares de códigos"));
    int hechos = 0;
    for (const QString& clave : origenes) {
        // The row is found again by its origin because the Refresh at the end of each turn rereads
        // the table. An origin that is no longer there is skipped.
        if (!Temporal->FindKey({clave}))
            continue;
        const QString destino = Temporal->FieldByName(kDatoDestino)->AsString();
        int o = 0, d = 0;
        QString motivo;
        if (!intercambio::ParValido(clave, destino, &o, &d, &motivo)) {
            ListaIncidencias << QStringLiteral("El par ") + clave + QStringLiteral(" → ") + destino
                                    + QStringLiteral(" no se ha procesado: ") + motivo + QStringLiteral(".");
            continue;
        }
        // Cleared for each pair, since its incidents are copied to ListaIncidencias at the end of
        // the turn and would otherwise be listed again with the next pair.
        trabajo.Incidencias.clear();
        try {
            bool procesado = false;
            const bool confirmado = EnTransaccion(QStringLiteral("Database"), [&]() -> bool {
                trabajo.Incidencias.clear();
                procesado = trabajo.ProcesarEquivalencia(o, d);
                if (!procesado)
                    return false;
                // Marked inside the transaction, so that the renumbering and the "Terminado" of
                // its row are confirmed or undone together.
                Temporal->Edit();
                Temporal->FieldByName(kSituacion)->SetAsString(QStringLiteral("Terminado"));
                Temporal->Post();
                return true;
            }, {TFalloTransaccion::Propagar, 0});  // the list's row is part of the work: not run again
            // Covers only the case where the work succeeded and the commit did not. When
            // ProcesarEquivalencia itself returns false, what is reported is whatever it left in
            // trabajo.Incidencias.
            if (procesado && !confirmado)
                ListaIncidencias << QStringLiteral("El par ") + clave + QStringLiteral(" → ") + destino
                                        + QStringLiteral(" no se ha podido confirmar.");
            if (procesado && confirmado)
                ++hechos;
        } catch (const std::exception& e) {
            // An error between Edit and Post leaves the row in edit mode; it is cancelled so that
            // the refresh and the next search start from a browsing table. The loop then goes on,
            // so one failed pair does not stop the rest.
            if (Temporal->State() != dsBrowse)
                Temporal->Cancel();
            ListaIncidencias << ExceptionMessage(e);
        }
        ListaIncidencias << trabajo.Incidencias;
        // A rolled-back pair leaves its row as the database has it again.
        Temporal->Refresh();
    }
    QApplication::restoreOverrideCursor();
    MostrarEstado(QString());
    Procesando = false;
    // The operators were renumbered: the window reads them again, so that a
    // pair checked next meets the codes as they are now, not the rows it held.
    if (Operario->Active())
        Operario->Refresh();
    Temporal->First();
    // Only pairs both processed and confirmed are counted: with five origins of which two failed,
    // the text begins "3 de 5 pares intercambiados" and ends by mentioning incidents.
    marca.Terminar(QString::number(hechos) + QStringLiteral(" de ") + QString::number(origenes.size())
                   + QStringLiteral(" pares intercambiados")
                   + (ListaIncidencias.isEmpty() ? QStringLiteral(".") : QStringLiteral(", con incidencias.")));
    if (!ListaIncidencias.isEmpty()) {
        MensajeConfirmacion(QStringLiteral("Se han producido incidencias en el proceso. ¿Desea ver los detalles?"),
                            QStringLiteral("NO"), r);
        if (r == QLatin1String("SI"))
            Seam<ServiciosRegistros>::get().MostrarDetalle(ListaIncidencias.join(QStringLiteral("\r\n")),
                                                         QStringLiteral("Incidencias producidas en ") + windowTitle(), QString());
    }
}

void TfPRESIOPE::pbSalirClick() { CerrarVentanaPrograma(this); }

// Widens the layout's own hint to what the grid needs to show its columns whole: margins, both
// frame edges, the row header, the total column length and room for a vertical scroll bar. The
// larger width wins; the height is left to the layout.
QSize TfPRESIOPE::sizeHint() const
{
    const QMargins margenes = layout()->contentsMargins();
    const int ancho = margenes.left() + margenes.right() + 2 * DBGrid1->frameWidth() +
                      DBGrid1->verticalHeader()->sizeHint().width() + DBGrid1->horizontalHeader()->length() +
                      DBGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DBGrid1);
    const QSize segunDiseno = QWidget::sizeHint();
    return {std::max(segunDiseno.width(), ancho), segunDiseno.height()};
}

void TfPRESIOPE::closeEvent(QCloseEvent* e)
{
    // The run handles events while it works, and closing would destroy the window and its
    // temporary table under the loop.
    if (Procesando) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

bool TfPRESIOPE::eventFilter(QObject* o, QEvent* e)
{
    // Enter in the grid moves on as Tab does.
    if (o == DBGrid1 && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            // The Tab sent here passes through this same filter, but it is not Enter, so it goes
            // on to the grid. Returning true consumes the original key.
            QCoreApplication::sendEvent(DBGrid1, &tab);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void TfPRESIOPE::keyPressEvent(QKeyEvent* e)
{
    // Enter that reaches the window itself moves the focus to the next control and is not passed
    // on to the base class.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QWidget::keyPressEvent(e);
}
