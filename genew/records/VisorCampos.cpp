/*
 * Shows a list of "name=value" lines in a two-column grid, lets the user fill in the values, and
 * gives the lines back. A mode string shared by the whole program decides whether the values can
 * be edited, which lookup a row opens, and whether saving checks them; it is read again at each
 * step, so it has to be set before the grid is filled and stay put until the window closes. Saving
 * runs the checks first and accepts only without warnings. Any closing passes through done, which
 * keeps the geometry that the next viewer's constructor restores.
 */
#include "genew/records/VisorCampos.h"

#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Letras.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Textos.h"
#include "platform/core/Seam.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Parts the field name from its text in each line of ListaCamposMemo.
const QChar kSeparadorMemo = QChar(0x00FF);

// The geometry the last viewer was left with, for the next one.
QRect& GeometriaRecordada()
{
    static QRect g;
    return g;
}
}  // namespace

// Returned by reference, so callers assign the mode through it. It starts empty, which matches
// none of the modes tested here: the values are then editable and nothing is validated.
QString& ModoVisorCampos()
{
    static QString modo;
    return modo;
}

TfGENEVLIS::TfGENEVLIS(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENEVLIS"));
    setWindowTitle(QStringLiteral("Visor de Campos"));
    auto* v = new QVBoxLayout(this);
    StringGrid = new QTableWidget(this);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->setColumnCount(2);
    StringGrid->verticalHeader()->hide();
    StringGrid->horizontalHeader()->setStretchLastSection(true);
    StringGrid->setColumnWidth(0, 150);
    v->addWidget(StringGrid, 1);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelBotones"));
    auto* botones = new QHBoxLayout(panel);
    auto* grabar = new QPushButton(QStringLiteral("&Grabar"), panel);
    grabar->setObjectName(QStringLiteral("pbGrabar"));
    grabar->setToolTip(QStringLiteral("Grabar los datos"));
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), panel);
    cancelar->setObjectName(QStringLiteral("pbCancelar"));
    cancelar->setToolTip(QStringLiteral("Abandonar sin grabar los datos"));
    botones->addStretch();
    botones->addWidget(grabar);
    botones->addWidget(cancelar);
    botones->addStretch();
    v->addWidget(panel);
    connect(grabar, &QPushButton::clicked, this, &TfGENEVLIS::pbGrabarClick);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(StringGrid, &QTableWidget::cellDoubleClicked, this, [this](int f, int) { DobleClickFila(f); });
    // A default QRect is not valid, so the first viewer of the run keeps the placement Qt gives
    // it.
    if (GeometriaRecordada().isValid())
        setGeometry(GeometriaRecordada());
}

// Opciones and the mode are read while the rows are built, so both must be set before this call;
// changing them later does not alter rows already made.
void TfGENEVLIS::Llenar(const QStringList& Lineas, const QString& TituloCampo, const QString& TituloValor)
{
    StringGrid->setHorizontalHeaderLabels({QStringLiteral("      ") + TituloCampo.trimmed(), TituloValor});
    StringGrid->setRowCount(Lineas.size());
    const QString modo = ModoVisorCampos();
    for (int i = 0; i < Lineas.size(); ++i) {
        const QString nombre = Lineas[i].section(QLatin1Char('='), 0, 0);
        const QString mostrado = Opciones.contains(QLatin1String("RespetarNombresCampos")) ? nombre
                                 : modo == QLatin1String("VisorInstrucciones")             ? SepararPalabras(nombre)
                                                                                          : AbreviarTexto(nombre, 1);
        auto* clave = new QTableWidgetItem(mostrado);
        // The visible name may be split or shortened, so the raw one is kept here. The lookups,
        // the checks and Lineas all use this copy; without it they would not match their tables.
        clave->setData(Qt::UserRole, nombre);
        clave->setFlags(Qt::ItemIsEnabled);
        StringGrid->setItem(i, 0, clave);
        // Takes everything after the first "=", so "Nota=a=b" gives the name "Nota" and the value
        // "a=b".
        auto* valor = new QTableWidgetItem(Lineas[i].section(QLatin1Char('='), 1));
        // Tested before the mode, so a name marked "(*)" has its value disabled in every mode.
        // Values that meet neither condition keep the item's default flags, which allow editing.
        if (nombre.contains(QLatin1String("(*)")))
            valor->setFlags(Qt::NoItemFlags);
        else if (modo == QLatin1String("VisorCampos"))
            valor->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        StringGrid->setItem(i, 1, valor);
    }
}

// Rebuilds the lines in row order from the raw names and the current values. It relies on Llenar
// having put an item in both cells of each row.
QStringList TfGENEVLIS::Lineas() const
{
    QStringList r;
    for (int i = 0; i < StringGrid->rowCount(); ++i)
        r << StringGrid->item(i, 0)->data(Qt::UserRole).toString() + QLatin1Char('=') + StringGrid->item(i, 1)->text();
    return r;
}

void TfGENEVLIS::showEvent(QShowEvent* e)
{
    const QString modo = ModoVisorCampos();
    // Found by the object name given in the constructor, so the two strings must stay equal. Modes
    // without a title of their own below keep the one already set.
    findChild<QWidget*>(QStringLiteral("PanelBotones"))->setVisible(modo != QLatin1String("VisorCampos"));
    if (modo == QLatin1String("VisorCampos"))
        setWindowTitle(QStringLiteral("Visor de Campos"));
    else if (modo == QLatin1String("VisorCamposUsuario"))
        setWindowTitle(QStringLiteral("Introducción de Campos de Usuario"));
    StringGrid->setFocus();
    QDialog::showEvent(e);
}

void TfGENEVLIS::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F2 && !(e->modifiers() & Qt::ShiftModifier)) {
        DobleClickFila(StringGrid->currentRow());
        return;
    }
    const QString modo = ModoVisorCampos();
    // The closing key depends on the mode: Ctrl+Z when only viewing, Ctrl with the keypad's plus
    // otherwise. Both end as a cancel.
    if ((modo == QLatin1String("VisorCampos") && e->key() == Qt::Key_Z && (e->modifiers() & Qt::ControlModifier))
        || (modo != QLatin1String("VisorCampos") && e->key() == Qt::Key_Plus && (e->modifiers() & Qt::ControlModifier)
            && (e->modifiers() & Qt::KeypadModifier))) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfGENEVLIS::DobleClickFila(int Fila)
{
    // F2 passes currentRow, which is -1 when no cell is current.
    if (Fila < 0 || Fila >= StringGrid->rowCount())
        return;
    const QString N = StringGrid->item(Fila, 0)->data(Qt::UserRole).toString();
    QTableWidgetItem* valor = StringGrid->item(Fila, 1);
    const QString modo = ModoVisorCampos();
    try {
        if (modo == QLatin1String("VisorCamposUsuario")) {
            // The user field's own search table; its first key value is the value.
            const QString tabla = TablasBusqueda.value(Fila).trimmed();
            if (!tabla.isEmpty()) {
                QVariant r;
                Seam<ServiciosRegistros>::get().BuscarDatos(tabla, QString(), QString(), r);
                if (!r.isNull())
                    valor->setText(r.toList().value(0).toString());
            }
        } else if (modo == QLatin1String("VisorAgregarDatos")) {
            // Each line reads table>field>choices>options, and the first one whose field equals
            // the raw name decides. With "?>Color>Rojo/Verde" the "?" asks for a choice between
            // Rojo and Verde; any other table opens its search.
            for (const QString& l : ListaTablasConexion) {
                if (l.section(QLatin1Char('>'), 1, 1) != N)
                    continue;
                const QString tabla = l.section(QLatin1Char('>'), 0, 0);
                if (tabla.contains(QLatin1Char('?'))) {
                    const QString r = fGENEINIC->SeleccionOpciones(QStringLiteral("Titulo=Selección de ") + SepararPalabras(N)
                                                                       + CRLF + QStringLiteral("Modo=Normal"),
                                                                   l.section(QLatin1Char('>'), 2, 2).replace(QLatin1Char('/'), CRLF));
                    // A cancelled or empty answer leaves the cell as it was; otherwise only the
                    // first line of the answer is used.
                    if (!r.startsWith(QLatin1String("Cancelar")) && !r.isEmpty())
                        valor->setText(r.section(CRLF, 0, 0));
                } else {
                    QVariant r;
                    Seam<ServiciosRegistros>::get().BuscarDatos(tabla, QString(), QString(), r);
                    if (!r.isNull()) {
                        const QString primero = r.toList().value(0).toString();
                        // With "Multiseleccion" each search adds to the list: a cell holding "A"
                        // becomes "A,B" after choosing B. An empty cell takes the value alone,
                        // without a leading comma.
                        if (l.section(QLatin1Char('>'), 3).contains(QLatin1String("Multiseleccion")) && !valor->text().isEmpty())
                            valor->setText(valor->text() + QLatin1Char(',') + primero);
                        else
                            valor->setText(primero);
                    }
                }
                break;
            }
        }
    } catch (const std::exception&) {
    }
    // Runs after the lookup in any mode, even when that lookup ended in an exception.
    for (const QString& l : ListaCamposMemo.split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts)) {
        if (l.section(kSeparadorMemo, 0, 0) != N)
            continue;
        // A memo is held on one line with "·" for each line break; they are turned into real
        // breaks for the editor and back again for the cell.
        const QString texto = l.section(kSeparadorMemo, 1).replace(QStringLiteral("·"), CRLF);
        const QString r = fGENEINIC->EditarTexto(QStringLiteral("Titulo=Contenido del Campo: ") + AbreviarTexto(N, 1) + CRLF
                                                     + QStringLiteral("Formato=0,0,400,500"),
                                                 texto);
        valor->setText(QString(r).replace(CRLF, QStringLiteral("·")));
        break;
    }
}

// Returns one warning at most per row, and an empty list in modes other than "VisorAgregarDatos".
// It can also change a cell, by trimming a trailing comma.
QStringList TfGENEVLIS::ComprobarValores()
{
    QStringList avisos;
    if (ModoVisorCampos() != QLatin1String("VisorAgregarDatos"))
        return avisos;
    for (int i = 0; i < StringGrid->rowCount(); ++i) {
        const QString N = StringGrid->item(i, 0)->data(Qt::UserRole).toString();
        QTableWidgetItem* valor = StringGrid->item(i, 1);
        for (const QString& l : ListaTablasConexion) {
            if (l.section(QLatin1Char('>'), 1, 1) != N)
                continue;
            const QString tabla = l.section(QLatin1Char('>'), 0, 0);
            const QString opciones = l.section(QLatin1Char('>'), 3);
            if (tabla.contains(QLatin1Char('?'))) {
                bool ok = false;
                // The comparison ignores case, so "rojo" passes for "Rojo/Verde", while an empty
                // cell fails unless the choices include an empty one.
                for (const QString& v : l.section(QLatin1Char('>'), 2, 2).split(QLatin1Char('/')))
                    ok = ok || v.compare(valor->text(), Qt::CaseInsensitive) == 0;
                if (!ok)
                    avisos << QStringLiteral("¡El valor para el campo ") + SepararPalabras(N) + QStringLiteral(" es incorrecto!");
            } else {
                QString texto = valor->text();
                // Done before the "NoValidar" test, so the comma is dropped from unvalidated
                // fields too: "A,B," is stored as "A,B".
                if (opciones.contains(QLatin1String("Multiseleccion")) && texto.endsWith(QLatin1Char(','))) {
                    texto.chop(1);
                    valor->setText(texto);
                }
                // Leaves the search through the connection lines, so the row ends without a
                // warning. The same happens when there is no data module to ask.
                if (opciones.contains(QLatin1String("NoValidar")) || !ModuloDatos)
                    break;
                // Each value of the list is looked up separately, and the first one not found
                // gives the row's single warning.
                for (const QString& v : texto.split(QLatin1Char(',')))
                    if (!ModuloDatos->ExisteRegistroSinTabla(tabla, v)) {
                        avisos << QStringLiteral("¡No existe el valor para el campo ") + SepararPalabras(N + QLatin1Char('!'));
                        break;
                    }
            }
            break;
        }
    }
    return avisos;
}

void TfGENEVLIS::pbGrabarClick()
{
    const QStringList avisos = ComprobarValores();
    for (const QString& a : avisos)
        MensajeAdvertencia(a);
    // All the warnings have been shown by now; with any of them the window stays open for
    // correction.
    if (avisos.isEmpty())
        accept();
}

void TfGENEVLIS::done(int Resultado)
{
    // However the viewer is closed ("&Grabar", "&Cancelar", Esc, Ctrl+Z or
    // the window's own close), the next one opens where this one was left.
    if (isVisible())
        GeometriaRecordada() = geometry();
    // Comes after the geometry is read because it hides the window, and the isVisible test would
    // then fail.
    QDialog::done(Resultado);
}
