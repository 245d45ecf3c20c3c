// The keyboard every window shares: Enter moves on, the function keys run
// the window's standard actions by the names of its handlers, Ctrl
// combinations open the record tools.
#include "genew/helpers/Colores.h"
#include "platform/core/Graphics.h"
#include "genew/helpers/Sistema.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/ServiciosVentanas.h"
#include "platform/core/Exceptions.h"
#include "platform/data/DBControls.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <type_traits>

namespace {

// The Windows virtual-key code of a Qt key, for the typed-keys buffer and
// the keypad's decimal key; 0 for keys the buffer does not record.
int codigoVirtual(int key, bool teclado)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return teclado ? 96 + (key - Qt::Key_0) : key;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Period: return teclado ? 110 : 190;
    case Qt::Key_Comma: return teclado ? 110 : 188;
    case Qt::Key_Plus: return teclado ? 107 : 187;
    case Qt::Key_Asterisk: return teclado ? 106 : 0;
    case Qt::Key_Minus: return teclado ? 109 : 189;
    case Qt::Key_Slash: return teclado ? 111 : 191;
    default: return 0;
    }
}

TDataSet* datosDe(QWidget* control)
{
    TDataSource* ds = nullptr;
    if (auto* g = qobject_cast<TDBGrid*>(control))
        ds = g->DataSource();
    else if (auto* e = dynamic_cast<TDBFieldControl*>(control))
        ds = e->DataSource();
    return ds ? ds->DataSet() : nullptr;
}

TField* campoDe(QWidget* control)
{
    if (auto* g = qobject_cast<TDBGrid*>(control))
        return g->SelectedField();
    if (auto* e = dynamic_cast<TDBFieldControl*>(control))
        return e->Field();
    return nullptr;
}

bool editando(TDataSet* d)
{
    return d && (d->State() == TDataSetState::dsEdit || d->State() == TDataSetState::dsInsert
                 || d->State() == TDataSetState::dsSetKey);
}

TDataSet* datosVentana(QWidget* ventana)
{
    auto* ds = qobject_cast<TDataSource*>(BuscarComponente(ventana, QStringLiteral("DataSource1"), true));
    return ds ? ds->DataSet() : nullptr;
}

// The dataset when it holds a record to show (a stored one or one being
// typed in): a closed query, or one that found nothing, has none, and the
// keys that would show it stay the edit's own (the SQL console's statement
// box before anything was run).
TDataSet* conRegistro(TDataSet* d)
{
    return d && d->Active() && (!d->IsEmpty() || d->State() == TDataSetState::dsInsert) ? d : nullptr;
}

// False when the window has no such method.
bool ejecutar(QWidget* ventana, const char* metodo, QObject* sender = nullptr)
{
    const QString nombre = QString::fromLatin1(metodo);
    if (!ExisteMetodoPublicado(ventana, nombre))
        return false;
    if (sender)
        EjecutarMetodoPorNombre(ventana, nombre, sender);
    else
        EjecutarMetodoPublicado(ventana, nombre);
    return true;
}

QMenuBar* menuDe(QWidget* ventana)
{
    if (auto* mw = qobject_cast<QMainWindow*>(ventana))
        if (auto* b = qobject_cast<QMenuBar*>(mw->menuWidget()))
            return b;
    return ventana->findChild<QMenuBar*>();
}

// The grid a control lies in (the editor of a cell); none outside grids.
TDBGrid* rejillaDe(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* g = qobject_cast<TDBGrid*>(p))
            return g;
    return nullptr;
}

// The window a control belongs to: the child window of the main window that
// holds it, or its own top-level window.
QWidget* ventanaDe(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (p->isWindow() || qobject_cast<QMdiSubWindow*>(p->parentWidget()))
            return p;
    return nullptr;
}

bool esMemo(QWidget* w) { return qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w); }

QString textoControl(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return m->toPlainText();
    if (auto* m = qobject_cast<QTextEdit*>(w))
        return m->toPlainText();
    return QString();
}

void fijarTextoControl(QWidget* w, const QString& t)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(t);
    else if (auto* m = qobject_cast<QTextEdit*>(w))
        m->setPlainText(t);
}

}  // namespace

QString TfGENEINIC::AgregarTextoPredefinido(const QString& Texto, const QString& TextoActual)
{
    if (Texto.isEmpty())
        return TextoActual;
    QString r = TextoActual.isEmpty() ? Texto : TextoActual + QStringLiteral("\r\n") + Texto;
    if (r.endsWith(QLatin1String("\r\n")))
        r.chop(2);
    return r.trimmed();
}

bool TfGENEINIC::IrARegistroReferenciado(TField* Campo, QWidget* Ventana)
{
    if (!Campo || !Campo->DataSet())
        return false;
    TDataSet* origen = Campo->DataSet();
    QString tabla;
    if (auto* t = qobject_cast<TQZLTable*>(origen))
        tabla = t->TableName();
    else if (auto* q = qobject_cast<TQZLQuery*>(origen))
        tabla = ServiciosVentanasPrograma().GetMainSQLTable(q->SQL.Text());
    tabla = tabla.toUpper().remove(QLatin1String("DBO."));
    QString entrada = tabla.isEmpty() ? QString() : ListaProgramasClavesForaneas.Values(tabla + QLatin1Char('.') + Campo->FieldName());
    if (entrada.isEmpty())
        entrada = ListaProgramasClavesForaneas.Values(QStringLiteral("*.") + Campo->FieldName());
    const QString sinAcceso = QStringLiteral("No hay acceso al registro solicitado desde este contexto");
    if (entrada.isEmpty() || entrada.compare(QLatin1String("NIL"), Qt::CaseInsensitive) == 0) {
        MensajeInformacion(sinAcceso);
        return false;
    }
    const QString clase = entrada.section(QLatin1Char(':'), 0, 0).trimmed();
    const QString campoClave = entrada.section(QLatin1Char(':'), 1, 1).trimmed();
    // A window of that class already open is reused; the classes are
    // registered by form name, the class name without its leading "T".
    QWidget* destino = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (w != Ventana && QString::fromLatin1(w->metaObject()->className()) == clase) {
            destino = w;
            break;
        }
    bool nueva = false;
    if (!destino) {
        const auto crear = ClaseVentana(clase.startsWith(QLatin1Char('T')) ? clase.mid(1) : clase);
        destino = crear ? crear() : nullptr;
        nueva = destino != nullptr;
        if (destino)
            destino->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (!destino) {
        MensajeInformacion(sinAcceso);
        return false;
    }
    if (!ServiciosVentanasPrograma().AccesoProgramaAutorizado(CodigoUsuarioActual, destino->windowTitle(), QString())) {
        if (nueva)
            destino->deleteLater();
        return false;
    }
    // Inside the main window, as every window the program opens.
    QMdiArea* mdi = MainFormMdiArea();
    auto* marco = qobject_cast<QMdiSubWindow*>(destino->parentWidget());
    if (nueva && mdi) {
        marco = mdi->addSubWindow(destino);
        marco->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (marco) {
        marco->show();
        if (marco->mdiArea())
            marco->mdiArea()->setActiveSubWindow(marco);
    } else {
        destino->show();
    }
    auto cerrar = [&] {
        if (auto* m = qobject_cast<QMdiSubWindow*>(destino->parentWidget()))
            m->close();
        else
            destino->close();
    };
    auto* table1 = qobject_cast<TQZLTable*>(BuscarComponente(destino, QStringLiteral("Table1"), true));
    if (!table1) {
        cerrar();
        return false;
    }
    QVariantList clave;
    if (!campoClave.isEmpty()) {
        TField* k = origen->FindField(campoClave);
        if (!k) {
            cerrar();
            return false;
        }
        clave << k->AsString();
    }
    clave << Campo->AsString();
    if (!table1->FindKey(clave)) {
        MensajeInformacion(QStringLiteral("El registro solicitado no existe"));
        cerrar();
        return false;
    }
    return true;
}

bool TfGENEINIC::EjecutarShortCutMenu(QObject* Item, const QKeySequence& Atajo)
{
    QList<QAction*> hijos;
    if (auto* a = qobject_cast<QAction*>(Item)) {
        if (!a->isSeparator() && a->shortcut() == Atajo && a->isEnabled() && a->isVisible() && !a->menu()) {
            a->trigger();
            return true;
        }
        if (a->menu())
            hijos = a->menu()->actions();
    } else if (auto* w = qobject_cast<QWidget*>(Item)) {
        hijos = w->actions();
    }
    for (QAction* h : hijos)
        if (EjecutarShortCutMenu(h, Atajo))
            return true;
    return false;
}

void TfGENEINIC::FormKeyDownStandard(QWidget* Sender, int& Key, Qt::KeyboardModifiers Shift, const QString&,
                                     const QString&)
{
    if (!Sender)
        return;
    const bool teclado = Shift & Qt::KeypadModifier;
    const Qt::KeyboardModifiers mods = Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);

    // 1. The typed-keys buffer.
    const int vk = codigoVirtual(Key, teclado);
    if (mods == Qt::NoModifier && vk >= 40 && vk <= 122)
        BufferFormKeyDown += QChar(vk);
    else if (!BufferFormKeyDown.endsWith(QLatin1Char('|')))
        BufferFormKeyDown += QLatin1Char('|');
    if (BufferFormKeyDown.size() > 10000)
        BufferFormKeyDown.clear();
    UltimaTecla = vk ? vk : Key;

    QWidget* activo = Sender->focusWidget();
    auto* grid = qobject_cast<TDBGrid*>(activo);
    auto* dbedit = qobject_cast<TDBEdit*>(activo);

    // 2. Enter moves on, except in memos and on buttons (a dialog's buttons
    // press on Enter on this platform).
    const bool enter = Key == Qt::Key_Return || Key == Qt::Key_Enter;
    if (enter && mods == Qt::NoModifier && EnterComoTab && activo && !esMemo(activo)
        && !qobject_cast<QAbstractButton*>(activo)) {
        Key = Qt::Key_Tab;
        return;
    }

    auto es = [&](int k, Qt::KeyboardModifiers m) { return Key == k && mods == m; };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // A key a row acted on is used up: it does not go on to the control as
    // well (a "+" typed into the field after its user fields, Ctrl+Z undoing
    // the edit after the field list). A row that found nothing to act on
    // leaves the key to the control. An action that failed was started all
    // the same.
    bool usada = false;
    auto fila = [&](auto&& accion) {
        try {
            if constexpr (std::is_void_v<decltype(accion())>) {
                accion();
                usada = true;
            } else if (accion()) {
                usada = true;
            }
        } catch (const std::exception&) {
            usada = true;
        }
    };
    ServiciosVentanas& sv = ServiciosVentanasPrograma();

    if (es(Qt::Key_F5, ctrl))
        fila([&] {
            auto* agregar = qobject_cast<QAction*>(BuscarComponente(Sender, QStringLiteral("Agregar"), true));
            if (!agregar)
                return false;
            agregar->setCheckable(true);
            agregar->setChecked(!agregar->isChecked());
            agregar->setText(agregar->isChecked() ? QStringLiteral("&Agregar con Duplicación")
                                                  : QStringLiteral("&Agregar"));
            return true;
        });
    if (es(Qt::Key_F5, Qt::ShiftModifier) && grid && editando(datosDe(grid)))
        fila([&] {
            TField* f = grid->SelectedField();
            if (f)
                Seam<ServiciosRegistros>::get().DuplicarValorUltimoRegistro(datosDe(grid), f->FieldName());
            return f != nullptr;
        });
    if (es(Qt::Key_C, ctrl | Qt::AltModifier) && grid)
        fila([&] { sv.CopiarRegistroAlBuffer(datosDe(grid)); });
    if (es(Qt::Key_V, ctrl | Qt::AltModifier) && grid && editando(datosDe(grid)))
        fila([&] { sv.PegarRegistroDelBuffer(datosDe(grid), QStringLiteral("SinIndices")); });
    if (es(Qt::Key_L, ctrl) && (grid || qobject_cast<QTableWidget*>(activo) || esMemo(activo)
                                || qobject_cast<TDBMemo*>(activo)))
        fila([&] {
            QFont fuente = activo->font();
            if (!sv.DialogoFuente(fuente))
                return;
            if (grid) {
                // The titles keep the navy of the headings, adapted to the theme.
                grid->horizontalHeader()->setFont(fuente);
                QPalette p = grid->horizontalHeader()->palette();
                const TColor rgb = ColorToRGB(GetBetterColor(clNavy));
                p.setColor(QPalette::ButtonText, QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
                grid->horizontalHeader()->setPalette(p);
            }
            activo->setFont(fuente);
        });
    if (es(Qt::Key_Z, ctrl))
        fila([&] {
            TDataSet* d = conRegistro(grid ? datosDe(grid) : dbedit ? datosDe(dbedit) : datosVentana(Sender));
            if (d)
                sv.VisualizarCamposRegistro(d);
            return d != nullptr;
        });
    // The shortcut of the user fields, also on a record they are not shown
    // for (one being typed in): never a "+" typed into the field.
    if (Key == Qt::Key_Plus && teclado && mods == ctrl)
        fila([&] { CamposUsuarioClick(Sender); });
    if (es(Qt::Key_R, ctrl))
        fila([&] {
            TDataSet* d = grid ? datosDe(grid) : datosVentana(Sender);
            if (!d || (!grid && d->State() != TDataSetState::dsBrowse))
                return false;
            Seam<ServiciosRegistros>::get().VisualizarResponsabilidadDocumental(d);
            return true;
        });
    if (es(Qt::Key_G, ctrl) && grid)
        fila([&] { grid->resizeColumnsToContents(); });
    if (es(Qt::Key_H, ctrl) && grid)
        fila([&] { grid->Columns().RebuildColumns(); });
    if (es(Qt::Key_F2, Qt::NoModifier)) {
        // A number field gets the calculator's result; any other field, or a
        // read-only one, the control's search.
        auto calculadora = [&](TField* campo) {
            TDataSet* d = campo->DataSet();
            try {
                if (!editando(d))
                    d->Edit();
            } catch (const std::exception&) {
                MensajeAdvertencia(QStringLiteral("El registro está siendo bloqueado por otro usuario"));
                return;
            }
            campo->SetAsFloat(Calculadora(campo->AsFloat()));
        };
        fila([&] {
            if (grid) {
                TField* campo = grid->SelectedField();
                if (!campo || !qobject_cast<TFloatField*>(campo) || grid->ReadOnly() || !campo->DataSet()) {
                    // As the grid's double click, which also opens the
                    // cell (and a column's list of values): the key goes on.
                    QMetaObject::invokeMethod(grid, "doubleClicked", Q_ARG(QModelIndex, grid->currentIndex()));
                    return false;
                }
                calculadora(campo);
                return true;
            }
            if (dbedit) {
                TField* campo = dbedit->Field();
                if (!campo || !qobject_cast<TFloatField*>(campo) || dbedit->ReadOnly() || !campo->DataSet())
                    return ejecutar(Sender, "BuscarDatosDBEdit", dbedit);
                calculadora(campo);
                return true;
            }
            if (ExisteMetodoPublicado(Sender, QStringLiteral("BuscarDatosDBEdit"))) {
                EjecutarMetodoPorNombre(Sender, QStringLiteral("BuscarDatosDBEdit"), activo);
                return true;
            }
            if (auto* edit = qobject_cast<QLineEdit*>(activo); edit && edit->property("DobleClicEstandar").toBool()) {
                // The same search as the edit's double click.
                OnDblClick(edit);
                return true;
            }
            return false;
        });
    }
    if (es(Qt::Key_P, ctrl))
        fila([&] {
            auto* lookup = qobject_cast<TDBLookupComboBox*>(activo);
            if (!lookup || lookup->objectName() != QLatin1String("EditFormatoImpreso")
                || !sv.AccesoProgramaAutorizado(CodigoUsuarioActual, QStringLiteral("Configuración de Impresos"), QString()))
                return false;
            sv.AbrirConfiguracionImpresos(lookup->KeyValue().toString());
            // The forms as the window left them, the one chosen kept.
            if (TDataSet* lista = lookup->ListSource() ? lookup->ListSource()->DataSet() : nullptr)
                try {
                    if (lista->Active())
                        lista->Refresh();
                } catch (const std::exception&) {
                }
            return true;
        });
    if (es(Qt::Key_B, ctrl))
        fila([&] {
            auto* b = qobject_cast<QAbstractButton*>(
                BuscarComponente(Sender, QStringLiteral("pbBuscar_BusquedaEspecial"), true));
            if (b)
                b->click();
            return b != nullptr;
        });
    if (es(Qt::Key_I, ctrl) && activo)
        fila([&] { sv.InicializaCampoControl(activo); });
    if (es(Qt::Key_S, ctrl) && grid)
        fila([&] {
            grid->setSelectionMode(grid->selectionMode() == QAbstractItemView::MultiSelection
                                       ? QAbstractItemView::SingleSelection
                                       : QAbstractItemView::MultiSelection);
        });
    if (es(Qt::Key_T, ctrl)
        && (grid || dbedit || qobject_cast<TDBMemo*>(activo) || qobject_cast<QLineEdit*>(activo) || esMemo(activo))) {
        // The code is looked up (a code nobody stored is searched for).
        usada = true;
        try {
            QString codigo;
            if (grid) {
                const QStringList partes = BufferFormKeyDown.split(QLatin1Char('|'));
                codigo = partes.size() >= 2 ? partes[partes.size() - 2] : QString();
            } else {
                codigo = textoControl(activo);
            }
            const QString bloque = sv.GetTextoFromTEXTO(codigo);
            if (!bloque.isEmpty()) {
                TField* campo = campoDe(activo);
                if (TDataSet* d = datosDe(activo); d && campo) {
                    if (!editando(d))
                        d->Edit();
                    campo->SetAsString(AgregarTextoPredefinido(bloque, campo->AsString()));
                } else {
                    fijarTextoControl(activo, AgregarTextoPredefinido(bloque, textoControl(activo)));
                }
            }
        } catch (const std::exception& e) {
            MensajeAdvertencia(QStringLiteral("¡No ha sido posible asignar el texto! Motivo: ") + ExceptionMessage(e));
        }
    }
    if (es(Qt::Key_F8, Qt::NoModifier) && StartupSettings().ModoAdministradorActivado)
        fila([&] {
            // The main window's caption shows the hint of the control last
            // under the mouse: its form's name, "." and its name.
            const QString entrada = MainForm() ? MainForm()->windowTitle().section(QLatin1Char(' '), 0, 0) : QString();
            QObject* control = BuscarComponente(Sender, entrada.section(QLatin1Char('.'), 1, 1), true);
            if (entrada.isEmpty() || !control)
                return false;
            if (auto* g = qobject_cast<TDBGrid*>(control)) {
                QString r;
                MensajeConfirmacion(QStringLiteral("¿Desea agregar la rejilla completa a la lista de controles?"),
                                    QStringLiteral("NO"), r);
                if (r == QLatin1String("SI")) {
                    ListaControlesNoVisibles.Add(entrada);
                } else if (g->DataSource() && g->DataSource()->DataSet()
                           && g->DataSource()->DataSet()->FieldCount() > 0) {
                    if (TField* f = g->SelectedField())
                        ListaControlesNoVisibles.Add(entrada + QLatin1Char('.') + f->objectName());
                } else {
                    MensajeAdvertencia(QStringLiteral("¡No ha sido agregada la columna a la lista de controles!. "
                                                      "Intente activar los datos asociados a la rejilla."));
                }
            } else {
                ListaControlesNoVisibles.Add(entrada);
            }
            return true;
        });
    if (es(Qt::Key_F3, Qt::NoModifier))
        fila([&] {
            QWidget* b = qobject_cast<QWidget*>(BuscarComponente(Sender, QStringLiteral("pbAceptar"), true));
            if (!b)
                b = qobject_cast<QWidget*>(BuscarComponente(Sender, QStringLiteral("pbGrabar"), true));
            if (b)
                b->setFocus();
            return b != nullptr;
        });
    if (es(Qt::Key_F5, Qt::NoModifier))
        fila([&] { return ejecutar(Sender, "AgregarClick"); });
    if (es(Qt::Key_F6, Qt::NoModifier))
        fila([&] { return ejecutar(Sender, "Eliminar1Click"); });
    if (es(Qt::Key_F7, Qt::NoModifier))
        fila([&] { sv.ConmutarDictado(activo); });
    if (es(Qt::Key_F10, Qt::NoModifier))
        fila([&] {
            QMenuBar* menu = menuDe(Sender);
            return menu && EjecutarShortCutMenu(menu, QKeySequence(Qt::Key_F10));
        });
    if (es(Qt::Key_F11, Qt::NoModifier))
        fila([&] { return ejecutar(Sender, "Buscar1Click"); });
    if (es(Qt::Key_F12, Qt::NoModifier))
        fila([&] { return ejecutar(Sender, "FiltrarRegistros1Click"); });
    // Esc goes on whatever it ran: it also closes the cell being typed in
    // (a cell left open would write its text back into the record given up)
    // and the dialogs.
    if (es(Qt::Key_Escape, Qt::NoModifier))
        try {
            ejecutar(Sender, "pbCancelarClick");
        } catch (const std::exception&) {
        }
    if (enter && mods == ctrl && grid)
        fila([&] {
            return ejecutar(Sender, (grid->objectName() + QStringLiteral("EditButtonClick")).toLatin1().constData(), grid);
        });
    if (es(Qt::Key_M, ctrl))
        fila([&] { sv.AccesoMensajeriaInterna(); });
    if (Key == Qt::Key_Escape)
        CancelarProceso = true;
    if (es(Qt::Key_A, ctrl))
        fila([&] {
            TDataSet* d = conRegistro(grid ? datosDe(grid) : dbedit ? datosDe(dbedit) : datosVentana(Sender));
            return d && sv.VisualizarHistorialRegistroAccesos(d);
        });
    if (es(Qt::Key_Q, ctrl))
        fila([&] {
            // A cell being typed in is the grid's selected field.
            QWidget* control = grid || dbedit ? activo : rejillaDe(activo);
            TField* campo = control ? campoDe(control) : nullptr;
            if (!campo)
                return false;
            // The window of the field, which the key may reach through the
            // main window: only a window of its own (not a child of the main
            // window, nor the main window) is closed after the jump.
            QWidget* propia = ventanaDe(control);
            if (IrARegistroReferenciado(campo, propia) && propia && propia != MainForm()
                && !qobject_cast<QMdiSubWindow*>(propia->parentWidget()))
                propia->close();
            return true;
        });
    if (es(Qt::Key_D, ctrl))
        fila([&] {
            QObject* c = BuscarComponente(Sender, QStringLiteral("DocumentacionElectronica1"), true);
            return c && ejecutar(Sender, "DocumentacionElectronica1Click", c);
        });
    if (usada)
        Key = 0;
}

void TfGENEINIC::FormKeyPressStandard(QWidget* Sender, QChar& Key, bool KeypadDecimal, const QString&,
                                      const QString&)
{
    if (!Sender)
        return;
    QWidget* activo = Sender->focusWidget();
    if ((Key == QLatin1Char('\r')) && EnterComoTab && !qobject_cast<QAbstractButton*>(activo)) {
        if (qobject_cast<TDBGrid*>(activo) || qobject_cast<QTableWidget*>(activo))
            Key = QLatin1Char('\t');
        else if (!esMemo(activo)) {
            Key = QChar();
            if (activo)
                activo->nextInFocusChain()->setFocus(Qt::TabFocusReason);
        }
        return;
    }
    if (Key != QLatin1Char('.') || !(KeypadDecimal || UltimaTecla == 110))
        return;
    TField* campo = campoDe(activo);
    const bool hora = campo && ServiciosVentanasPrograma().EsCampoHora(campo->FieldName());
    if (!DesactivarPuntoPorComaDecimal && !hora)
        Key = QLatin1Char(',');
    if (Key == QLatin1Char('.') && hora)
        Key = QLatin1Char(':');
}
