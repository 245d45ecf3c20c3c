// The message service of the service form: the message window, the message
// list, the plain box, the progress window, status-bar texts and the HTML
// detail of an error list.
#include "genew/framework/TfGENEINIC.h"

#include "components/Respuestas.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/TraduccionErrores.h"
#include "genew/framework/Proveedores.h"
#include "genew/helpers/Textos.h"
#include "platform/core/Interaction.h"
#include "platform/core/StringList.h"
#include "platform/widgets/TStatusBar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

namespace {

// Error texts handed over with the tag "TRADUCIR: " are put into Spanish
// just before they are shown.
QString traducirTextoEtiquetado(const QString& texto)
{
    if (!texto.contains(QLatin1String("TRADUCIR:")))
        return texto;
    QString t = texto.mid(10);
    t.replace(QStringLiteral("Index is out of date"), QStringLiteral("El índice no está actualizado."));
    t.replace(QStringLiteral("At beginning of table"), QStringLiteral("Al principio de la tabla."));
    if (t.contains(QLatin1String("Field")) && t.contains(QLatin1String("not found"))) {
        t.replace(QStringLiteral("Field"), QStringLiteral("El campo"));
        t.replace(QStringLiteral("not found"), QStringLiteral("no está definido."));
    }
    if (t.contains(QLatin1String("Field")) && t.contains(QLatin1String("is not of the expected type"))) {
        t.replace(QStringLiteral("Field"), QStringLiteral("El campo"));
        t.replace(QStringLiteral("is not of the expected type"), QStringLiteral("no es del tipo adecuado."));
    }
    if (t.contains(QLatin1String("An error occurred while attempting to initialize the Borland Database Engine")))
        t = QStringLiteral("Se ha producido un error al inicializar el .");
    if (t.contains(QLatin1String("Some internal limit")))
        t = QStringLiteral("¡Se ha producido un error de límite interno!. Cierre alguna aplicación e inténtelo de nuevo.");
    return t;
}

QWidget* ventanaProgreso()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith(QLatin1String("fGENEPROG")))
            return w;
    return nullptr;
}

// Width 330, or the text's width + 40 when wider; height 78; its bottom edge
// 150 pixels above the main window's bottom, centred across it.
void ajustarVentanaProgreso(QWidget* w)
{
    if (w->metaObject()->indexOfMethod("AjustarTamano()") >= 0) {
        QMetaObject::invokeMethod(w, "AjustarTamano");
        return;
    }
    QWidget* edit = w->findChild<QWidget*>(QStringLiteral("EditProgreso"));
    const QString text = edit ? edit->property("text").toString() : QString();
    const int width = std::max(330, QFontMetrics(edit ? edit->font() : w->font()).horizontalAdvance(text) + 40);
    w->resize(width, 78);
    QRect area;
    if (QWidget* main = MainForm(); main && main->isVisible())
        area = main->frameGeometry();
    else if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isValid())
        w->move(area.left() + (area.width() - width) / 2, area.bottom() - 150 - 78);
}

void ponerTextoProgreso(QWidget* w, const QString& text)
{
    if (QWidget* edit = w->findChild<QWidget*>(QStringLiteral("EditProgreso")))
        edit->setProperty("text", text);
    ajustarVentanaProgreso(w);
}

}  // namespace

void MostrarMensaje(const QString& Tipo, const QString& Texto, QString& Respuesta, const QString& ValorDefecto)
{
    MessageRequest r{Tipo, MessageKindCaption(Tipo), TraducirErrorSistema(traducirTextoEtiquetado(Texto)), Respuesta, ValorDefecto};
    const QString answer = Interaction().message(r);
    if (Tipo == QLatin1String("C"))
        Respuesta = answer == QLatin1String("SI") ? QStringLiteral("SI") : QStringLiteral("NO");
    else if (Tipo == QLatin1String("P"))
        Respuesta = answer.isNull() ? QString() : answer;
    else if (Tipo == QLatin1String("E"))
        TerminarAplicacion();
}

void TfGENEINIC::Mensaje(const QString& Tipo, const QString& Texto, QString& Respuesta, const QString& ValorDefecto)
{
    const QString texto = TraducirErrorSistema(traducirTextoEtiquetado(Texto));
    if (m_listaMensajesActiva
        && (Tipo == QLatin1String("I") || Tipo == QLatin1String("E") || Tipo == QLatin1String("A"))) {
        m_listaMensajes += texto + CRLF;
        return;
    }
    MostrarMensaje(Tipo, texto, Respuesta, ValorDefecto);
}

void TfGENEINIC::MostrarErrorVentana(const QString& Texto)
{
    const QString texto = TraducirErrorSistema(traducirTextoEtiquetado(Texto));
    if (m_listaMensajesActiva) {
        m_listaMensajes += texto + CRLF;
        return;
    }
    Interaction().message({QStringLiteral("E"), MessageKindCaption(QStringLiteral("E")), texto, QString(),
                           QStringLiteral("NO")});
}

void TfGENEINIC::InicializarListaMensajes(const QString& Modo)
{
    m_listaMensajesActiva = Modo == QLatin1String("ON");
    m_listaMensajes.clear();
}

void TfGENEINIC::ShowMessage(const QString& Msg, const QString&)
{
    if (GradoSilencioProceso == QLatin1String("Silencioso")) {
        MensajeProceso += CRLF + Msg;
        return;
    }
    // Inside a unit of work or a transaction the box waits for its end, as
    // the other messages do.
    const QString texto = TraducirErrorSistema(Msg);
    TrasTransaccion(QStringLiteral("M|") + texto, [texto] {
        Interaction().message({QStringLiteral("M"), QString(), texto, QString(), QString()});
    });
}

void TfGENEINIC::SetGradoSilencioProceso(const QString& Grado, const QString&)
{
    GradoSilencioProceso = Grado;
    MensajeProceso.clear();
}

void TfGENEINIC::MensajeProgreso(const QString& Funcion, const QString& Titulo, const QString& Mensaje,
                                 const QString&)
{
    QWidget* progreso = ventanaProgreso();
    QMdiArea* mdi = MainFormMdiArea();
    if (Funcion == QLatin1String("ON")) {
        QMdiSubWindow* active = mdi ? mdi->activeSubWindow() : nullptr;
        MDIChildForm = active ? active->widget() : nullptr;
        // Each run gives back what it took, and only that: a window already
        // disabled (by an outer run, or by its own work) stays so when this
        // run ends.
        TProgresoAbierto abierto;
        abierto.Delante = MDIChildForm;
        abierto.Activa = QApplication::activeWindow();
        if (mdi)
            for (QMdiSubWindow* s : mdi->subWindowList())
                if (!s->testAttribute(Qt::WA_Disabled)) {
                    s->setEnabled(false);
                    abierto.Deshabilitadas << s;
                }
        progreso = Seam<ServiciosDialogos>::get().CrearVentanaProgreso();
        abierto.Ventana = progreso;
        m_progresos << abierto;
        progreso->setWindowTitle(Titulo);
        ponerTextoProgreso(progreso, Mensaje);
        progreso->show();
    } else if (Funcion == QLatin1String("OFF")) {
        // The innermost run ends: its own window, even when another one is
        // found first by name.
        TProgresoAbierto cerrado;
        if (!m_progresos.isEmpty()) {
            cerrado = m_progresos.takeLast();
            progreso = cerrado.Ventana ? cerrado.Ventana.data() : nullptr;
        }
        if (progreso) {
            // Freed later: the call may come from the progress window's own
            // handlers; renamed so that it is no longer found meanwhile.
            progreso->hide();
            progreso->setObjectName(QString());
            progreso->deleteLater();
        }
        for (const QPointer<QWidget>& s : cerrado.Deshabilitadas)
            if (s)
                s->setEnabled(true);
        // The keyboard goes back to the window that had it (the main window
        // when that one is gone), not left with the progress window that
        // took it: a message raised next belongs to the window the user
        // sees. A run begun while another program had the keyboard leaves
        // it there.
        QWidget* activa = QApplication::activeWindow();
        if (cerrado.Activa && (!activa || activa == progreso || !activa->isVisible())) {
            QWidget* volver = cerrado.Activa->isVisible() ? cerrado.Activa.data() : MainForm();
            if (volver && volver->isVisible())
                volver->activateWindow();
        }
        if (QWidget* delante = cerrado.Delante; delante && delante->isEnabled()) {
            auto* sub = qobject_cast<QMdiSubWindow*>(delante->parentWidget());
            if (sub && mdi)
                mdi->setActiveSubWindow(sub);
            delante->raise();
            // Its focus is the main window's: the main window, once active
            // again, gives the keyboard there and keeps this window current.
            if (QWidget* foco = delante->focusWidget() ? delante->focusWidget() : sub)
                foco->setFocus();
        }
    } else if (Funcion.isEmpty() && progreso) {
        ponerTextoProgreso(progreso, Mensaje);
        progreso->repaint();
    }
    QCoreApplication::processEvents();
}

void TfGENEINIC::MensajeStatusBar(TStatusBar* StatusBar, const QString& Mensaje, const QString& Valores,
                                  const QString& Opciones)
{
    if (!StatusBar)
        return;
    const bool traducir = !Opciones.contains(QLatin1String("SinTraducir"));
    // A point smaller than the standard font, magnified as every other text
    // of the styled look.
    QFont f = StatusBar->font();
    f.setPointSize(ScaleValue(FuenteFrameworkTamano - 1));
    StatusBar->setFont(f);
    StatusBar->ClearPanels();
    if (StatusBar->SimplePanel()) {
        StatusBar->SetSimpleText(traducir && !Mensaje.isEmpty() ? TraducirTexto(Mensaje, Valores) : Mensaje);
    } else {
        const QStringList items = Mensaje.split(QLatin1Char('|'));
        const QFontMetrics fm(f);
        for (int i = 0; i < items.size(); ++i) {
            if (i > 0 && items[i].isEmpty())
                break;
            const QString t = traducir ? TraducirTexto(items[i], Valores) : items[i];
            StatusBar->AddPanel(t, fm.horizontalAdvance(t));
        }
    }
    StatusBar->repaint();
    QCoreApplication::processEvents();
}

QString TfGENEINIC::FmtTextoHTML(const QString& Atributos, const QString& Texto) const
{
    static const QList<QPair<QString, QString>> colores = {
        {QStringLiteral("Color=Rojo"), QStringLiteral("red")},      {QStringLiteral("Color=Azul"), QStringLiteral("blue")},
        {QStringLiteral("Color=Verde"), QStringLiteral("green")},   {QStringLiteral("Color=Amarillo"), QStringLiteral("yellow")},
        {QStringLiteral("Color=Cyan"), QStringLiteral("cyan")},     {QStringLiteral("Color=Magenta"), QStringLiteral("magenta")},
        {QStringLiteral("Color=Morado"), QStringLiteral("purple")},
    };
    QString r = Texto;
    for (const QString& a : Atributos.split(QLatin1Char(','))) {
        if (a == QLatin1String("Negrita")) {
            r = QStringLiteral("<b>") + r + QStringLiteral("</b>");
            continue;
        }
        for (const auto& [nombre, color] : colores)
            if (a == nombre)
                r = QStringLiteral("<font color=\"%1\">").arg(color) + r + QStringLiteral("</font>");
    }
    return r;
}

void TfGENEINIC::VerDetalleListaErrores(const QString& ListaErrores, const QString& Titulo)
{
    QStringList lineas;
    for (const QString& l : SplitLines(ListaErrores))
        if (!lineas.contains(l))
            lineas << l;
    const QString sangria = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
    QString errores, avisos;
    for (const QString& l : lineas) {
        if (l.startsWith(QLatin1String("$Error$")))
            errores += sangria + QStringLiteral("<font color=\"red\">") + l + QStringLiteral("</font>") + CRLF;
        else if (l.startsWith(QLatin1String("$Warning$")))
            avisos += sangria + QStringLiteral("<font color=\"orange\">") + l + QStringLiteral("</font>") + CRLF;
    }
    QString r;
    if (!errores.isEmpty())
        r += CRLF + QStringLiteral("Los siguientes errores deben subsanarse antes de continuar con el proceso:") + CRLF
             + CRLF + FmtTextoHTML(QStringLiteral("Color=Rojo"), errores);
    if (!avisos.isEmpty())
        r += CRLF + QStringLiteral("Los siguientes avisos puede que deban tenerse en cuenta antes de continuar con el proceso:")
             + CRLF + CRLF + avisos;
    if (r.trimmed().isEmpty())
        return;
    const QString fuente = QApplication::font().family();
    QString pagina = QStringLiteral("<div style=\"font-family:") + fuente + QStringLiteral("; font-size:140%;\">")
                     + QStringLiteral("  <center><b><font color=\"blue\">") + Titulo + QStringLiteral("</font></b></center>")
                     + QStringLiteral("<hr>") + QStringLiteral("</div>") + QStringLiteral("<div style=\"font-family:") + fuente
                     + QStringLiteral(";\">") + r + QStringLiteral("</div>");
    pagina.replace(CRLF, QStringLiteral("<br>"));
    pagina.remove(QStringLiteral("$Error$ "));
    pagina.remove(QStringLiteral("$Warning$ "));
    Seam<ServiciosRegistros>::get().MostrarDetalle(pagina, Titulo,
                                                   QStringLiteral("Interprete=HTML") + CRLF + QStringLiteral("Formato=640,480"));
}
