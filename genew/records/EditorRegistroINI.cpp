/*
 * Edits a text of "name=value" lines in a two-column dialog and returns the edited text.
 * EditarRegistroINI merges the defaults with the current values, fills one grid row per line, runs
 * the dialog and rebuilds the text from the grid. The option line of a row's name decides how its
 * value is edited: a list of choices puts a combo box in the cell, while an ELLIPSIS option makes
 * a double click pass the value through AccionBoton. The value cell's item holds the result in
 * every case, and the size of the dialog passes from one call to the next through file-level
 * variables.
 */
#include "genew/records/EditorRegistroINI.h"

#include "genew/helpers/Letras.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Textos.h"
#include "genew/records/GruposAnalisis.h"
#include "platform/core/Interaction.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Splits at CR LF or LF and drops empty lines at the end only, so an empty text gives an empty
// list, while an empty line in the middle stays as an entry.
QStringList Lineas(const QString& t)
{
    QStringList r = t.split(QRegularExpression(QStringLiteral("\r\n|\n")));
    while (!r.isEmpty() && r.last().isEmpty())
        r.removeLast();
    return r;
}

// The remembered geometry of the editor while the program runs: the size the
// user last gave it, and a place only while the editor "Formato" placed is
// open (the next one opens where an editor opens by design). 0: as designed.
int g_left = 0, g_top = 0, g_width = 0, g_height = 0;
}  // namespace

namespace editorini {

// The defaults fix which names appear and in what order; the current text only supplies values.
// Names match without regard to case, the first match wins, and even an empty current value
// replaces the default. Defaults "A=1", "B=2" with current "b=5", "C=9" give "A=1", "B=5": C is
// dropped and the default's spelling of B is kept.
QString MezclarLineas(const QString& PorDefecto, const QString& Actuales)
{
    const QStringList actuales = Lineas(Actuales);
    QStringList r;
    for (const QString& l : Lineas(PorDefecto)) {
        const QString nombre = l.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first "=", so a value may contain that sign: "X=a=b" gives
        // "a=b".
        QString valor = l.section(QLatin1Char('='), 1);
        for (const QString& a : actuales)
            if (a.section(QLatin1Char('='), 0, 0).compare(nombre, Qt::CaseInsensitive) == 0) {
                valor = a.section(QLatin1Char('='), 1);
                break;
            }
        r << nombre + QLatin1Char('=') + valor;
    }
    return r.join(CRLF);
}

// Returns the new text for the cell. The kind of action is searched for anywhere in the option,
// and an option of no known kind gives the value back unchanged.
QString AccionBoton(const QString& Nombre, const QString& Opcion, const QString& Valor)
{
    if (Opcion.contains(QLatin1String("ELLIPSIS_RANGO"))) {
        // "10..20" splits into "10" and "20"; a value without ".." counts as the lower bound and
        // leaves the upper one empty. The result has the ".." in either case.
        const int p = Valor.indexOf(QStringLiteral(".."));
        QString desde = p >= 0 ? Valor.left(p) : Valor;
        QString hasta = p >= 0 ? Valor.mid(p + 2) : QString();
        MensajePregunta(QStringLiteral("Introduzca el valor Desde para ") + Nombre, desde);
        MensajePregunta(QStringLiteral("Introduzca el valor Hasta para ") + Nombre, hasta);
        return desde + QStringLiteral("..") + hasta;
    }
    if (Opcion.contains(QLatin1String("ELLIPSIS_GA"))) {
        const QString perfil = Opcion.section(QLatin1Char(':'), 1);
        // The cell holds line breaks as "·", because a real one would split the entry in two when
        // the text is next read line by line. They are restored for the selection and replaced
        // again in its result.
        const QString r = gruposanalisis::SeleccionGruposAnalisis(perfil, QString(Valor).replace(QStringLiteral("·"), CRLF));
        return QString(r).replace(CRLF, QStringLiteral("·"));
    }
    if (Opcion.contains(QLatin1String("ELLIPSIS_VALORES"))) {
        const QStringList actuales = Valor.split(QLatin1Char(','));
        QStringList valores;
        for (const QString& v : Opcion.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            valores << (actuales.contains(v) ? v + QLatin1Char('*') : v);
        const QString r = fGENEINIC->SeleccionOpciones(QStringLiteral("Titulo=Seleccione los valores") + CRLF
                                                           + QStringLiteral("Formato=0,0,300,0") + CRLF
                                                           + QStringLiteral("Modo=Multiple") + CRLF
                                                           + QStringLiteral("Opciones=AccionCancelarON"),
                                                       valores.join(CRLF));
        if (r.startsWith(QLatin1String("Cancelar")))
            return Valor;
        return Lineas(r).join(QLatin1Char(','));
    }
    return Valor;
}

}  // namespace editorini

TfGENERINI::TfGENERINI(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENERINI"));
    auto* v = new QVBoxLayout(this);
    Descripcion = new QLabel(this);
    Descripcion->setWordWrap(true);
    v->addWidget(Descripcion);
    StringGrid = new QTableWidget(this);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->setColumnCount(2);
    StringGrid->horizontalHeader()->setStretchLastSection(true);
    StringGrid->verticalHeader()->hide();
    v->addWidget(StringGrid, 1);
    auto* botones = new QHBoxLayout;
    auto* aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("pbAceptar"));
    aceptar->setToolTip(QStringLiteral("Aceptar los datos"));
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("pbCancelar"));
    cancelar->setToolTip(QStringLiteral("Abandonar sin aceptar los datos"));
    botones->addStretch();
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    botones->addStretch();
    v->addLayout(botones);
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The column is ignored, so a double click on the name works as well as one on the value.
    connect(StringGrid, &QTableWidget::cellDoubleClicked, this, [this](int f, int) { BotonFila(f); });
}

// Looks the row up by the raw name kept in the first cell's user data, not by the text shown, so
// that cell must be filled before the call. Without a matching option line the result is empty.
QString TfGENERINI::OpcionFila(int Fila) const
{
    const QString nombre = StringGrid->item(Fila, 0) ? StringGrid->item(Fila, 0)->data(Qt::UserRole).toString() : QString();
    for (const QString& l : OpcionesLineas)
        if (l.section(QLatin1Char('='), 0, 0).compare(nombre, Qt::CaseInsensitive) == 0)
            return l.section(QLatin1Char('='), 1);
    return QString();
}

void TfGENERINI::BotonFila(int Fila)
{
    const QString opcion = OpcionFila(Fila);
    // Rows with a plain list of choices, or with no option, stop here; they are edited in the cell
    // itself.
    if (!opcion.contains(QLatin1String("ELLIPSIS")) || !StringGrid->item(Fila, 1))
        return;
    const QString nombre = StringGrid->item(Fila, 0)->data(Qt::UserRole).toString();
    StringGrid->item(Fila, 1)->setText(editorini::AccionBoton(nombre, opcion, StringGrid->item(Fila, 1)->text()));
}

// When accepted, returns each row as "name=value" followed by CR LF. When cancelled, returns the
// merged text, not the text passed in, or "Cancelada" plus CR LF if Parametros has
// "Accion=CancelacionEfectiva".
QString EditarRegistroINI(const QString& LineasRegistroINIPorDefecto, const QString& LineasRegistroINI,
                          const QString& Titulo, const QString& TituloColumnas, const QString& OpcionesLineas,
                          const QString& Parametros)
{
    const QString mezcla = editorini::MezclarLineas(LineasRegistroINIPorDefecto, LineasRegistroINI);
    QString formato, descripcion, accion;
    for (const QString& l : Lineas(Parametros)) {
        const QString n = l.section(QLatin1Char('='), 0, 0), v = l.section(QLatin1Char('='), 1);
        if (n.compare(QLatin1String("Formato"), Qt::CaseInsensitive) == 0 && formato.isEmpty())
            formato = v;
        else if (n.compare(QLatin1String("Descripcion"), Qt::CaseInsensitive) == 0 && descripcion.isEmpty())
            descripcion = v;
        else if (n.compare(QLatin1String("Accion"), Qt::CaseInsensitive) == 0 && accion.isEmpty())
            accion = v;
    }
    if (!formato.isEmpty()) {
        // a 0 keeps what is remembered
        const QStringList f = formato.split(QLatin1Char(','));
        int* const valores[] = {&g_left, &g_top, &g_width, &g_height};
        // Order is left, top, width, height; missing or non-numeric parts read as 0. "0,0,640"
        // therefore changes just the width, to 640.
        for (int i = 0; i < 4; ++i)
            if (const int v = f.value(i).trimmed().toInt(); v != 0)
                *valores[i] = v;
    }
    TfGENERINI f;
    if (g_width > 0 || g_height > 0)
        f.resize(g_width > 0 ? g_width : f.width(), g_height > 0 ? g_height : f.height());
    if (g_left != 0 || g_top != 0)
        f.move(g_left, g_top);
    f.setWindowTitle(Titulo.isEmpty() ? QStringLiteral("Editor de Registro INI") : Titulo);
    f.Descripcion->setText(descripcion);
    f.Descripcion->setVisible(!descripcion.isEmpty());
    f.StringGrid->setHorizontalHeaderLabels({TituloColumnas.section(QLatin1Char(';'), 0, 0),
                                             TituloColumnas.section(QLatin1Char(';'), 1, 1)});
    f.OpcionesLineas = Lineas(OpcionesLineas);
    const QStringList filas = Lineas(mezcla);
    f.StringGrid->setRowCount(filas.size());
    for (int i = 0; i < filas.size(); ++i) {
        const QString nombre = filas[i].section(QLatin1Char('='), 0, 0);
        auto* clave = new QTableWidgetItem(SepararPalabras(nombre));
        // The cell shows the name split into words, so the exact name is kept here for the option
        // lookup and for the result.
        clave->setData(Qt::UserRole, nombre);
        clave->setFlags(Qt::ItemIsEnabled);
        f.StringGrid->setItem(i, 0, clave);
        auto* valor = new QTableWidgetItem(filas[i].section(QLatin1Char('='), 1));
        // A name containing "(*)" makes its value cell disabled and not editable, yet its value
        // still goes into the result.
        if (nombre.contains(QLatin1String("(*)")))
            valor->setFlags(Qt::NoItemFlags);
        f.StringGrid->setItem(i, 1, valor);
        const QString opcion = f.OpcionFila(i);
        if (!opcion.isEmpty() && !opcion.contains(QLatin1String("ELLIPSIS"))) {
            auto* lista = new QComboBox(&f);
            lista->setEditable(true);
            lista->addItems(opcion.split(QLatin1Char(',')));
            lista->setCurrentText(valor->text());
            // Connected only after the combo box is filled: adding the first items selects one of
            // them, and that change would overwrite the row's value before it is shown. From here
            // on, chosen or typed text is copied to the item, which is what the result is read
            // from.
            QObject::connect(lista, &QComboBox::currentTextChanged, &f,
                             [valor](const QString& t) { valor->setText(t); });
            f.StringGrid->setCellWidget(i, 1, lista);
        }
    }
    f.StringGrid->resizeColumnToContents(0);
    const int r = Interaction().execDialog(f);
    // The size is kept after a cancel too.
    g_width = f.width();
    g_height = f.height();
    g_left = 0;
    g_top = 0;
    if (r != QDialog::Accepted)
        return accion == QLatin1String("CancelacionEfectiva") ? QStringLiteral("Cancelada") + CRLF : mezcla;
    QString resultado;
    for (int i = 0; i < f.StringGrid->rowCount(); ++i)
        resultado += f.StringGrid->item(i, 0)->data(Qt::UserRole).toString() + QLatin1Char('=')
                     + f.StringGrid->item(i, 1)->text() + CRLF;
    return resultado;
}
