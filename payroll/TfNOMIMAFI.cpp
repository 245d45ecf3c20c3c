/*
 * Collects the options for an AFI affiliation file, has it generated and saves it. Most boxes hold
 * texts that start with a fixed-width code, and LeerOpciones passes on just that start; the
 * wording after it is for the reader, except where a handler compares a whole text. The
 * communication buttons and the presets fill several boxes at once through Poner, which raises
 * cambiandoAccion so that EditAccionChange does not overwrite them. Conforme validates the fields,
 * asks for a file name, lets Fichero build the lines, writes them and then offers to open the
 * result.
 */
#include "payroll/TfNOMIMAFI.h"

#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "payroll/FicheroAfiliacion.h"
#include "platform/core/Desktop.h"
#include "platform/core/Interaction.h"
#include "platform/core/TDateTime.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>

// Set by the constructor and cleared by the destructor. The window deletes itself on closing, so
// test this for null before using it.
TfNOMIMAFI* fNOMIMAFI = nullptr;
// One set of presets shared by all windows. The constructor empties Comunicacion after reading it
// but leaves the employee range and the dates, which the next window will use again.
TfNOMIMAFI::Presets TfNOMIMAFI::Preset;

// Hands the local path to the desktop as a file URL. NoAbierto goes along as the callback for a
// file that could not be opened.
void EditorArchivosTexto::Abrir(const QString& Ruta, const std::function<void()>& NoAbierto)
{
    TheDesktop().open(QUrl::fromLocalFile(Ruta), NoAbierto);
}

namespace {

// Constants, because the list entry, the text a handler sets and the text a handler compares have
// to agree to the letter.
const QString kMIN = QStringLiteral("MIN-Mecanización de Inactividad");
const QString kASA = QStringLiteral("ASA-Anotación de periodos de situaciones adicionales de afiliación");
const QString kERE69 = QStringLiteral("69-Baja por suspensión temporal ERE");
const QString k439 = QStringLiteral("439-Reducción Cuotas Contribuciones Empresariales. Ley 12/22");

}  // namespace

// LeerOpciones takes the first three characters, so two-letter codes are padded with a blank: the
// entry for MA gives MA and a blank, while the one for MSA fills all three. A new entry must keep
// its dash in fourth place.
QStringList TfNOMIMAFI::Acciones()
{
    return {QStringLiteral("MA -Alta sucesiva"),
            QStringLiteral("MB -Baja"),
            QStringLiteral("MG -Cambio de grupo de cotización"),
            QStringLiteral("ME -Eliminación de movimientos previos"),
            QStringLiteral("MC -Cambio de contrato (tipo/coeficiente)"),
            QStringLiteral("MT -Cambio de epígrafe de A.T."),
            QStringLiteral("MD -Eliminación de altas consolidadas"),
            QStringLiteral("MR -Eliminación de bajas consolidadas"),
            QStringLiteral("CP -Consulta de movimientos previos de un afiliado"),
            QStringLiteral("CH -Consulta de situación delafiliado en la empresa"),
            QStringLiteral("CE -Informe de Situación I.T. por Contigencias Comunes"),
            QStringLiteral("CD -Duplicados de TA2"),
            kASA,
            QStringLiteral("MSA-Modificación de periodos de situaciones adicionales de afiliación"),
            QStringLiteral("ESA-Eliminación de periodos de situaciones adicionales de afiliación"),
            kMIN,
            QStringLiteral("MOC-Modificación de Ocupación")};
}

// Two digits lead each filled entry and are the part that is read. The empty entry on top lets the
// user go back to no situation, which LeerOpciones turns into two blanks.
QStringList TfNOMIMAFI::Situaciones()
{
    return {QString(),
            QStringLiteral("01-Alta"),
            QStringLiteral("51-Baja voluntaria/Dimisión  "),
            QStringLiteral("53-Baja despido disciplinario individual"),
            QStringLiteral("54-Baja no voluntaria por otras causas"),
            QStringLiteral("55-Baja por fusión-absorción empresa"),
            QStringLiteral("56-Baja por fallecimiento "),
            QStringLiteral("58-Baja por pase a la situación de pensionista "),
            QStringLiteral("63-Baja por excedencia voluntaria/forzosa"),
            QStringLiteral("65-Baja por agotamiento I.T."),
            QStringLiteral("67-Baja por paro estacional"),
            QStringLiteral("68-Baja por excedencia maternal/cuidado de hijos"),
            kERE69,
            QStringLiteral("73-Baja por cuidado de familiares"),
            QStringLiteral("74-Baja por otras causas de suspensión"),
            QStringLiteral("76-Baja por excedencia violencia de género"),
            QStringLiteral("77-Baja por despido colectivo"),
            QStringLiteral("80-Suspensión por violencia de género"),
            QStringLiteral("85-Baja por no superar el período de prueba"),
            QStringLiteral("91-Baja por despido por causas objetivas empresa"),
            QStringLiteral("92-Baja por despido por causas objetivas trabajador"),
            QStringLiteral("93-Baja por fin contrato temporal o de duración determinada"),
            QStringLiteral("94-Baja por pase a inactividad fijos discontinuos"),
            QStringLiteral("99-Otras causas de baja")};
}

// Builds the entries from their codes: 32 written out, then 64 made from the series, with an empty
// entry in front of them.
QStringList TfNOMIMAFI::TiposInactividad()
{
    QStringList codigos = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "11", "12", "13", "15", "16", "18", "A",
                           "E", "F", "G", "H", "I", "J", "K", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    // The second character is the last digit of the series, so G6 adds G1 to G6 and M4 adds M1 to
    // M4.
    for (const char* serie : {"A9", "B9", "C9", "D9", "E9", "F9", "G6", "M4"})
        for (char n = '1'; n <= serie[1]; ++n)
            codigos << QString(QLatin1Char(serie[0])) + QLatin1Char(n);
    // The descriptions the window itself sets or shows; the rest by code.
    const QHash<QString, QString> descripciones = {
        {"1 ", "Periodo de inactividad"},
        {"2 ", "Huelga total"},
        {"3 ", "Huelga parcial"},
        {"E ", "Suspensión total ERE"},
        {"F ", "Suspensión parcial ERE"},
        {"11", "ERTE ETOP ART. 47 E.T. REDUCCIÓN SIN PRESTACIÓN DESEMPLEO"},
        {"Z ", " Inactividad no cotización/permanencias"},
        {"A1", "Suspensión ERTE ETOP23 RDL 8/2020 no 30.06.2020"},
        {"M4", "SUSPENSIÓN PARCIAL. ERTE LIMITACIONES ACTIVIDAD RDL18/21"}};
    QStringList l{QString()};
    // Codes are padded to two characters before the lookup, which is why the one-character keys
    // above end in a blank. E becomes "E -Suspensión total ERE", the very text rbEREClick sets. A
    // code without a description, such as 4, shows just the padded code and the dash.
    for (const QString& c : std::as_const(codigos)) {
        const QString codigo = c.leftJustified(2, QLatin1Char(' '));
        l << codigo + QLatin1Char('-') + descripciones.value(codigo);
    }
    return l;
}

// The first two characters are the code, A1 to A9 and B1 to B9. They go to an option of their own,
// apart from the first inactivity type.
QStringList TfNOMIMAFI::TiposInactividad2()
{
    return {QString(),
            QStringLiteral("A1-SUSPENSIO.ERTE ETOP23 RDL8/20NO 30062020"),
            QStringLiteral("A2-REDUCCION ERTE ETOP23 RDL8/20NO 30062020"),
            QStringLiteral("A3-TRAB.ACT. TOTAL PROC.SUSP.ETOP23 RDL8/20"),
            QStringLiteral("A4-TRAB.ACT. PARC. PROC.SUSP.ETOP23 RDL8/20"),
            QStringLiteral("A5-TRAB.SUSPENSION TOTAL PROCEDENTE A3/A4"),
            QStringLiteral("A6-TRAB.SUSPENSION PARCIAL PROCEDENTE A3/A4"),
            QStringLiteral("A7-SUSP.ERTE ETOP L24/20>ERTE FM 22RDL8/20"),
            QStringLiteral("A8-REDU.ERTE ETOP L24/20>ERTE FM 22RDL8/20"),
            QStringLiteral("A9-T.ACT.TOT.PR.ERTE ETOP>FM.RDL24/2020"),
            QStringLiteral("B1-T.ACT.PAR.PR.ERTE ETOP>FM.RDL24/2020"),
            QStringLiteral("B2-T.SUS.TOT.PRA9/B1.ERTE ETOP>FM.RDL24/20"),
            QStringLiteral("B3-T.SUS.PAR.PRA9/B1.ERTE ETOP>FM.RDL24/20"),
            QStringLiteral("B4-SUSP.ERTE FM NUEV.RESTR.DA1 RDL 24/2020"),
            QStringLiteral("B5-RED. ERTE FM NUEV.RESTR.DA1 RDL 24/2020"),
            QStringLiteral("B6-T.ACT.TOT.PR.ERTE FM N.RESTR.RDL24/2020"),
            QStringLiteral("B7-T.ACT.PAR.PR.ERTE FM N.RESTR.RDL24/2020"),
            QStringLiteral("B8-T.SUS.TOT.PR.B6/B7ERTE FM N.RE.RDL24/20"),
            QStringLiteral("B9-T.SUS.PAR.PR.B6/B7ERTE FM N.RE.RDL24/20")};
}

// EditPeculiaridadesClick offers these and keeps the first three characters, so the different
// dashes after the code have no effect.
QStringList TfNOMIMAFI::Peculiaridades()
{
    return {QStringLiteral("015 - Exoneración E.R.E. Fuerza mayor. Tiempo parcial"),
            QStringLiteral("017 - Aportación no obligatoria - Suspensión Regulación Empleo"),
            QStringLiteral("018 - Aportación no obligatoria - Suspensión Regulación Empleo Parcial"),
            QStringLiteral("037 - Exoneración E.R.E. Fuerza mayor. Tiempo completo"),
            QStringLiteral("063 – Comunicación renuncia expresa a expediente de regulación de empleo"),
            QStringLiteral("064 – Comunicación renuncia expresa a exenciones en la cotización"),
            QStringLiteral("083 - ERTE POR IMPEDIMENTOS ART 2 RDL 18/2021"),
            QStringLiteral("084 - ERTE POR LIMITACIONES ART 2 RDL 18/2021"),
            QStringLiteral("087 – ERTE ETOP ARTICULO 47 ESTATUTO TRABAJADORES"),
            QStringLiteral("088 – ERTE FUERZA MAYOR ARTICULO 47 ESTATUTO TRABAJADORES")};
}

// Where the save dialog starts, below the user's home folder. pbConformeClick creates the path if
// it is missing.
QString TfNOMIMAFI::CarpetaPropuesta() { return QDir::homePath() + QStringLiteral("/SILTRA/RED/VIPTC2/AFI"); }

TfNOMIMAFI::TfNOMIMAFI(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fNOMIMAFI"));
    setWindowTitle(QStringLiteral("Sistema RED Afiliación (AFI)"));
    setAttribute(Qt::WA_DeleteOnClose);
    fNOMIMAFI = this;
    Fichero = new TFicheroAfiliacion(this);

    auto* raiz = new QVBoxLayout(this);
    auto* rejilla = new QGridLayout;
    raiz->addLayout(rejilla);
    int fila = 0;
    auto edit = [this](const char* nombre, int largo) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nombre));
        e->setMaxLength(largo);
        return e;
    };
    // An editable box that starts with nothing chosen. QComboBox selects the first entry when
    // items are added to an empty box, so both the index and the text are reset.
    auto lista = [this](const char* nombre, const QStringList& textos) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(nombre));
        c->setEditable(true);
        c->addItems(textos);
        c->setCurrentIndex(-1);
        c->setEditText(QString());
        return c;
    };
    // Fills one row of the grid with one or two labelled fields and moves fila on to the next row.
    auto par = [&](const QString& rotulo, QWidget* a, const QString& rotulo2 = QString(), QWidget* b = nullptr) {
        rejilla->addWidget(new QLabel(rotulo, this), fila, 0);
        rejilla->addWidget(a, fila, 1);
        if (b) {
            rejilla->addWidget(new QLabel(rotulo2, this), fila, 2);
            rejilla->addWidget(b, fila, 3);
        }
        ++fila;
    };
    DesdeOperario = edit("DesdeOperario", 4);
    HastaOperario = edit("HastaOperario", 4);
    DesdeOperario->setText(QStringLiteral("0"));
    HastaOperario->setText(QStringLiteral("9999"));
    par(QStringLiteral("Desde Operario"), DesdeOperario, QStringLiteral("Hasta"), HastaOperario);
    DesdeFecha = edit("DesdeFecha", 10);
    HastaFecha = edit("HastaFecha", 10);
    par(QStringLiteral("Desde Fecha"), DesdeFecha, QStringLiteral("Hasta"), HastaFecha);
    FechaPresentacion = edit("FechaPresentacion", 10);
    HoraPresentacion = edit("HoraPresentacion", 10);
    par(QStringLiteral("Fecha Presentación"), FechaPresentacion, QStringLiteral("Hora"), HoraPresentacion);
    IndicadorPrueba = lista("IndicadorPrueba", {QString(), QStringLiteral("P")});
    // Only the two entries are valid here, so free text is turned off, and the empty one is
    // selected because lista left the box without a selection.
    IndicadorPrueba->setEditable(false);
    IndicadorPrueba->setCurrentIndex(0);
    IndicadorImpresion = lista("IndicadorImpresion", {QString(), QStringLiteral("S-Impresión resolución"),
                                                      QStringLiteral("C-Impresión resolución + IDC"), QStringLiteral("I-IDC")});
    par(QStringLiteral("Indicador de Prueba"), IndicadorPrueba, QStringLiteral("Indicador de Impresión"), IndicadorImpresion);

    auto* contratos = new QGroupBox(QStringLiteral("Tipo de Contrato"), this);
    auto* lc = new QHBoxLayout(contratos);
    // Adds the button through the layout of its parent, so the parent needs a layout before the
    // first call. That is the whole purpose of lc.
    auto radio = [](QWidget* padre, const char* nombre, const QString& texto) {
        auto* r = new QRadioButton(texto, padre);
        r->setObjectName(QLatin1String(nombre));
        padre->layout()->addWidget(r);
        return r;
    };
    Q_UNUSED(lc);
    TipoContratoNormal = radio(contratos, "TipoContratoNormal", QStringLiteral("Normal y en Prácticas"));
    TipoContratoAprendizaje = radio(contratos, "TipoContratoAprendizaje", QStringLiteral("Aprendizaje"));
    TipoContratoParcial = radio(contratos, "TipoContratoParcial", QStringLiteral("Parciales"));
    TipoContratoNormal->setChecked(true);
    rejilla->addWidget(contratos, fila++, 0, 1, 4);

    EditAccion = lista("EditAccion", Acciones());
    par(QStringLiteral("Acción"), EditAccion);
    EditSituacion = lista("EditSituacion", Situaciones());
    par(QStringLiteral("Situación"), EditSituacion);
    EditTipoInactividad = lista("EditTipoInactividad", TiposInactividad());
    par(QStringLiteral("Tipo Inactividad"), EditTipoInactividad);
    EditTipoInactividad2 = lista("EditTipoInactividad2", TiposInactividad2());
    par(QStringLiteral("Tipo Inactividad 2 "), EditTipoInactividad2);
    EditSituacionAdicional = lista("EditSituacionAdicional",
                                   {QString(), QStringLiteral("001-Vacaciones retribuidas y no disfrutadas"),
                                    QStringLiteral("002-Situación Cotización Efectos Ley 01/04"),
                                    QStringLiteral("406-Bonificación Regulación Temporal de Empleo"), k439});
    par(QStringLiteral("Situac. Adicional"), EditSituacionAdicional);
    EditPeculiaridades = edit("EditPeculiaridades", 10);
    EditPeculiaridades->setToolTip(QStringLiteral("Separar los Códigos de Peculiaridad por comas"));
    par(QStringLiteral("Peculiaridad Cotiz."), EditPeculiaridades);
    EditNumeroConcepto = edit("EditNumeroConcepto", 10);
    EditNumeroConcepto->setText(QStringLiteral("116"));
    EditEntidadGestora = edit("EditEntidadGestora", 10);
    EditEntidadGestora->setText(QStringLiteral("00178"));
    LabelNumeroConcepto = new QLabel(QStringLiteral("Núm.Concepto"), this);
    LabelEntidadGestora = new QLabel(QStringLiteral("Entidad Gestora"), this);
    rejilla->addWidget(LabelNumeroConcepto, fila, 0);
    rejilla->addWidget(EditNumeroConcepto, fila, 1);
    rejilla->addWidget(LabelEntidadGestora, fila, 2);
    rejilla->addWidget(EditEntidadGestora, fila++, 3);
    // QLineEdit has no click signal, so eventFilter watches these fields for mouse presses.
    for (QLineEdit* e : {EditPeculiaridades, EditNumeroConcepto, EditEntidadGestora})
        e->installEventFilter(this);

    auto* comunicaciones = new QGroupBox(QStringLiteral("Comunicaciones:"), this);
    new QHBoxLayout(comunicaciones);
    rbNinguna = radio(comunicaciones, "rbNinguna", QStringLiteral("Ninguna"));
    rbERE = radio(comunicaciones, "rbERE", QStringLiteral("ERE"));
    rbHuelga = radio(comunicaciones, "rbHuelga", QStringLiteral("Huelga"));
    rbReduccionCuotas = radio(comunicaciones, "rbReduccionCuotas", QStringLiteral("Reducción Cuotas Cont.Empresariales"));
    rbNinguna->setChecked(true);
    rejilla->addWidget(comunicaciones, fila++, 0, 1, 4);
    // Each panel is a parent of its own, and radio buttons exclude one another within their
    // parent. Total or Parcial can thus be chosen without disturbing Inicio or Fin, or the
    // communication above.
    auto panel = [this](const char* nombre) {
        auto* p = new QWidget(this);
        p->setObjectName(QLatin1String(nombre));
        new QHBoxLayout(p);
        return p;
    };
    PanelTotal = panel("PanelTotal");
    rbTotal = radio(PanelTotal, "rbTotal", QStringLiteral("Total"));
    rbParcial = radio(PanelTotal, "rbParcial", QStringLiteral("Parcial"));
    rbTotal->setChecked(true);
    PanelInicio = panel("PanelInicio");
    rbInicio = radio(PanelInicio, "rbInicio", QStringLiteral("Inicio"));
    rbFin = radio(PanelInicio, "rbFin", QStringLiteral("Fin"));
    rbInicio->setChecked(true);
    PanelPorcentaje = panel("PanelPorcentaje");
    PanelPorcentaje->layout()->addWidget(new QLabel(QStringLiteral("% Actividad "), PanelPorcentaje));
    PorcentajeActividad = new QLineEdit(PanelPorcentaje);
    PorcentajeActividad->setObjectName(QStringLiteral("PorcentajeActividad"));
    PorcentajeActividad->setMaxLength(10);
    PanelPorcentaje->layout()->addWidget(PorcentajeActividad);
    rejilla->addWidget(PanelTotal, fila, 0, 1, 2);
    rejilla->addWidget(PanelInicio, fila, 2);
    rejilla->addWidget(PanelPorcentaje, fila++, 3);

    // The clicked signal comes from the user and not from setChecked, so code that ticks a button
    // itself must also do the handler's work, as the strike presets below do by calling it.
    connect(rbNinguna, &QRadioButton::clicked, this, &TfNOMIMAFI::rbNingunaClick);
    connect(rbERE, &QRadioButton::clicked, this, &TfNOMIMAFI::rbEREClick);
    connect(rbHuelga, &QRadioButton::clicked, this, &TfNOMIMAFI::rbHuelgaClick);
    connect(rbReduccionCuotas, &QRadioButton::clicked, this, &TfNOMIMAFI::rbReduccionCuotasClick);
    connect(rbTotal, &QRadioButton::clicked, this, &TfNOMIMAFI::rbTotalClick);
    connect(rbParcial, &QRadioButton::clicked, this, &TfNOMIMAFI::rbParcialClick);
    connect(rbInicio, &QRadioButton::clicked, this, &TfNOMIMAFI::rbInicioClick);
    connect(rbFin, &QRadioButton::clicked, this, &TfNOMIMAFI::rbFinClick);
    // This signal also fires on each keystroke and when Poner sets the text. The flag lets the
    // user's changes through and holds back those made by Poner.
    connect(EditAccion, &QComboBox::currentTextChanged, this, [this] {
        if (!cambiandoAccion)
            EditAccionChange();
    });

    auto* botones = new QHBoxLayout;
    pbConforme = new QPushButton(QStringLiteral("&Conforme"), this);
    pbConforme->setObjectName(QStringLiteral("pbConforme"));
    pbConforme->setToolTip(QStringLiteral("Iniciar el proceso"));
    pbSalir = new QPushButton(QStringLiteral("&Salir"), this);
    pbSalir->setObjectName(QStringLiteral("pbSalir"));
    pbSalir->setToolTip(QStringLiteral("Salir sin realizar el proceso"));
    connect(pbConforme, &QPushButton::clicked, this, &TfNOMIMAFI::pbConformeClick);
    connect(pbSalir, &QPushButton::clicked, this, &TfNOMIMAFI::pbSalirClick);
    botones->addStretch();
    botones->addWidget(pbConforme);
    botones->addWidget(pbSalir);
    raiz->addLayout(botones);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    raiz->addWidget(StatusBar1);

    // Creation.
    PanelTotal->hide();
    PanelInicio->hide();
    PanelPorcentaje->hide();
    MostrarConceptoEntidad(false);
    // One bound other than zero is enough to take over the preset range and its dates. With 0 and
    // 0 the edits keep 0 to 9999, and the dates span the current month, for example 1 to 29
    // February 2024.
    if (Preset.DesdeOperario != 0 || Preset.HastaOperario != 0) {
        DesdeFecha->setText(Preset.DesdeFecha);
        HastaFecha->setText(Preset.HastaFecha);
        DesdeOperario->setText(QString::number(Preset.DesdeOperario));
        HastaOperario->setText(QString::number(Preset.HastaOperario));
    } else {
        const TDateTime hoy = Date();
        DesdeFecha->setText(DateToStr(PrimerDiaDelMes(hoy)));
        HastaFecha->setText(DateToStr(EncodeDate(YearOf(hoy), MonthOf(hoy), DaysInAMonth(YearOf(hoy), MonthOf(hoy)))));
    }
    FechaPresentacion->setText(DateToStr(Date()));
    HoraPresentacion->setText(FormatDateTime(FormatSettings().ShortTimeFormat, Time()));

    // The employee the window stands on: the one of the range, else the first.
    const QString donde = DesdeOperario->text() == HastaOperario->text()
                              ? QStringLiteral(" WHERE CodigoOperario = ") + QString::number(TextoAEntero(DesdeOperario->text()))
                              : QString();
    OperarioActual = bd::EnteroDe(
        bd::Valor(QStringLiteral("SELECT TOP 1 CodigoOperario FROM PERSONAL") + donde + QStringLiteral(" ORDER BY CodigoOperario")));

    // Copied and emptied at once, so a communication fills one window and the next one opens
    // without it.
    const QString palabra = Preset.Comunicacion;
    Preset.Comunicacion.clear();
    auto poner = [this](QComboBox* c, const QString& t) { Poner(c, t); };
    if (palabra == QLatin1String("Inicio Contrato")) {
        poner(EditAccion, QStringLiteral("MA -Alta sucesiva"));
        poner(EditSituacion, QStringLiteral("01-Alta"));
        poner(EditTipoInactividad, QStringLiteral(" "));
    } else if (palabra == QLatin1String("Fin Contrato")) {
        poner(EditAccion, QStringLiteral("MB -Baja"));
        // This text is no entry of the list and need not be: Poner leaves it in the box as free
        // text, and LeerOpciones reads only the 54.
        poner(EditSituacion, QStringLiteral("54-Baja no voluntaria Despido."));
        poner(EditTipoInactividad, QStringLiteral(" "));
    } else if (palabra == QLatin1String("Inicio Huelga")) {
        // The handler runs before the boxes are set, because it shows the panels and writes its
        // own values; the lines after it then replace those with the values for this employee.
        rbHuelga->setChecked(true);
        rbHuelgaClick();
        poner(EditAccion, kMIN);
        poner(EditSituacion, QString());
        // The Instrucciones of the employee decide the kind of strike. With no value under %Huelga
        // the code is 2, the total strike; with a value it is 3, the partial one.
        const QString instrucciones = bd::Texto(QStringLiteral("SELECT Instrucciones FROM PERSONAL WHERE CodigoOperario = ") +
                                                QString::number(OperarioActual));
        poner(EditTipoInactividad,
              GetValorTexto(QStringLiteral("%Huelga"), instrucciones).isEmpty() ? QStringLiteral("2") : QStringLiteral("3"));
    } else if (palabra == QLatin1String("Fin Huelga")) {
        rbHuelga->setChecked(true);
        rbHuelgaClick();
        poner(EditAccion, kMIN);
        poner(EditTipoInactividad, QStringLiteral(" "));
        poner(EditSituacion, QString());
        rbFin->setChecked(true);
        rbFinClick();
    } else if (palabra == QLatin1String("Comunicacion Reduccion")) {
        poner(EditAccion, kASA);
        poner(EditSituacion, QStringLiteral("01-Alta"));
        poner(EditTipoInactividad, QStringLiteral(" "));
        poner(EditSituacionAdicional, k439);
        // The three panels are still hidden from above, so showing the concept and entity fields
        // is all that remains of what rbReduccionCuotasClick would do.
        rbReduccionCuotas->setChecked(true);
        MostrarConceptoEntidad(true);
    }
    poner(IndicadorImpresion, QStringLiteral("S-Impresión resolución"));
    if (fGENEINIC)
        fGENEINIC->ConfigurarForm(this);
}

TfNOMIMAFI::~TfNOMIMAFI()
{
    // A window created later may have taken the pointer over, and then it must stay.
    if (fNOMIMAFI == this)
        fNOMIMAFI = nullptr;
}

// The reference leads into Fichero, so do not keep it beyond the life of the window, and expect
// another content after the next generation.
const QStringList& TfNOMIMAFI::ListaFichero() const { return Fichero->ListaFichero; }

// Sets a box by its text. An editable box also takes a text that is no entry; a fixed one is left
// with no selection, index -1. The flag is raised whichever box is passed, because a change of
// EditAccion would otherwise run EditAccionChange and replace the situation.
void TfNOMIMAFI::Poner(QComboBox* Lista, const QString& Texto)
{
    cambiandoAccion = true;
    const int i = Lista->findText(Texto);
    if (i >= 0 && Lista->isEditable())
        Lista->setCurrentIndex(i);
    if (Lista->isEditable())
        Lista->setEditText(Texto);
    else
        Lista->setCurrentIndex(i);
    cambiandoAccion = false;
}

void TfNOMIMAFI::MostrarConceptoEntidad(bool Visible)
{
    // The casts give labels and edits one common type, which the braced list needs.
    for (QWidget* w : {static_cast<QWidget*>(LabelNumeroConcepto), static_cast<QWidget*>(LabelEntidadGestora),
                       static_cast<QWidget*>(EditNumeroConcepto), static_cast<QWidget*>(EditEntidadGestora)})
        w->setVisible(Visible);
}

void TfNOMIMAFI::Estado(const QString& Texto)
{
    // The repaint shows the text while the caller is still busy. It lets no other events in, so no
    // click is handled from here.
    StatusBar1->showMessage(Texto);
    StatusBar1->repaint();
}

// ------------------------------------------------------------ option handlers

void TfNOMIMAFI::rbNingunaClick()
{
    PanelTotal->hide();
    PanelInicio->hide();
    PanelPorcentaje->hide();
    // Emptied so that values left by an earlier communication do not reach the file.
    for (QComboBox* c : {EditAccion, EditSituacion, EditTipoInactividad, EditSituacionAdicional})
        Poner(c, QString());
    MostrarConceptoEntidad(false);
}

void TfNOMIMAFI::rbEREClick()
{
    PanelTotal->show();
    PanelInicio->show();
    Poner(EditAccion, QStringLiteral("MC -Cambio de contrato (tipo/coeficiente)"));
    // This situation is the mark by which rbTotalClick and rbParcialClick recognise an ERE.
    Poner(EditSituacion, kERE69);
    Poner(EditTipoInactividad, QStringLiteral("E -Suspensión total ERE"));
    MostrarConceptoEntidad(false);
}

void TfNOMIMAFI::rbHuelgaClick()
{
    PanelTotal->show();
    PanelInicio->show();
    // For a strike the mark is the action: rbTotalClick and rbParcialClick compare it with kMIN.
    Poner(EditAccion, kMIN);
    Poner(EditSituacion, QString());
    // The panel may still stand on Parcial from an earlier choice, so its button decides between
    // types 2 and 3.
    Poner(EditTipoInactividad, rbTotal->isChecked() ? QStringLiteral("2 -Huelga total") : QStringLiteral("3 -Huelga parcial"));
    MostrarConceptoEntidad(false);
}

void TfNOMIMAFI::rbReduccionCuotasClick()
{
    // A reduction of contributions has no total or partial form and no start or end, so these
    // panels go. The concept and entity fields are shown for this communication alone.
    PanelTotal->hide();
    PanelInicio->hide();
    PanelPorcentaje->hide();
    Poner(EditAccion, kASA);
    Poner(EditSituacion, QStringLiteral("01-Alta"));
    Poner(EditTipoInactividad, QStringLiteral(" "));
    Poner(EditSituacionAdicional, k439);
    MostrarConceptoEntidad(true);
}

// The texts of the boxes, not the communication button, tell a strike from an ERE. If the user has
// picked another action and situation, the inactivity type stays as it is; if both marks are
// present, the ERE type is written last and stands.
void TfNOMIMAFI::rbTotalClick()
{
    PanelInicio->hide();
    PanelPorcentaje->hide();
    if (EditAccion->currentText() == kMIN)
        Poner(EditTipoInactividad, QStringLiteral("2 -Huelga total"));
    if (EditSituacion->currentText() == kERE69)
        Poner(EditTipoInactividad, QStringLiteral("E -Suspensión total ERE"));
}

// Counterpart of rbTotalClick: the start or end choice and the activity percentage are shown, and
// the type becomes 3 for a strike or F for an ERE.
void TfNOMIMAFI::rbParcialClick()
{
    PanelInicio->show();
    PanelPorcentaje->show();
    if (EditAccion->currentText() == kMIN)
        Poner(EditTipoInactividad, QStringLiteral("3 -Huelga parcial"));
    if (EditSituacion->currentText() == kERE69)
        Poner(EditTipoInactividad, QStringLiteral("F -Suspensión parcial ERE"));
}

void TfNOMIMAFI::rbInicioClick() { PanelPorcentaje->show(); }

// Hiding the panel keeps its text, so going back to Inicio brings the number back.
// GenerarFicheroAFI copies the text whether it is shown or not.
void TfNOMIMAFI::rbFinClick() { PanelPorcentaje->hide(); }

// Proposes the situation that goes with the action: 01 for MA and ASA, 54 for MB and none for the
// rest. It replaces what the situation box held, so a different situation has to be chosen after
// the action.
void TfNOMIMAFI::EditAccionChange()
{
    const QString a = EditAccion->currentText();
    Poner(EditSituacion, a == QLatin1String("MA -Alta sucesiva") || a == kASA ? QStringLiteral("01-Alta") : QString());
    if (a == QLatin1String("MB -Baja"))
        Poner(EditSituacion, QStringLiteral("54-Baja no voluntaria"));
}

bool TfNOMIMAFI::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress &&
        (o == EditPeculiaridades || o == EditNumeroConcepto || o == EditEntidadGestora))
        EditPeculiaridadesClick();
    // The press goes on to the field after the picker has closed, so the field still handles it in
    // its usual way.
    return QWidget::eventFilter(o, e);
}

// Offers the codes one to a line and appends the first three characters of the chosen one. An
// empty field becomes 015, and choosing 083 next makes it 015,083.
void TfNOMIMAFI::EditPeculiaridadesClick()
{
    if (!fGENEINIC)
        return;
    const QString elegida = fGENEINIC->SeleccionOpciones(
        QStringLiteral("Titulo=Selección de indicador de Peculiaridad de Cotización\r\nFormato=0,0,400,0\r\nModo=Normal"),
        Peculiaridades().join(QStringLiteral("\r\n")));
    if (elegida.isEmpty())
        return;
    const QString actual = EditPeculiaridades->text();
    EditPeculiaridades->setText(actual.isEmpty() ? elegida.left(3) : actual + QLatin1Char(',') + elegida.left(3));
}

// --------------------------------------------------------------------- accept

void TfNOMIMAFI::LeerOpciones()
{
    // Cuts the boxes down to their codes: three characters for the action and the additional
    // situation, two for the situation and the inactivity types. The entry that starts with MSA
    // gives MSA, and the one for 69 gives 69.
    OpcionesAfiliacion& o = Fichero->Opciones;
    o.Accion = EditAccion->currentText().left(3);
    // An empty situation becomes two blanks, and an empty additional situation becomes three
    // further down, so these codes keep their width. An empty inactivity type stays empty.
    o.Situacion = EditSituacion->currentText().isEmpty() ? QStringLiteral("  ") : EditSituacion->currentText().left(2);
    o.TipoInactividad = EditTipoInactividad->currentText().left(2);
    o.TipoInactividad2 = EditTipoInactividad2->currentText().left(2);
    o.SituacionAdicional =
        EditSituacionAdicional->currentText().isEmpty() ? QStringLiteral("   ") : EditSituacionAdicional->currentText().left(3);
}

// Copies the controls into the options of Fichero and starts the generation; saving the lines is
// left to the caller. NombreArchivo must be set and the dates and numbers validated beforehand,
// because neither is done here.
void TfNOMIMAFI::GenerarFicheroAFI()
{
    OpcionesAfiliacion& o = Fichero->Opciones;
    LeerOpciones();
    o.Peculiaridades = EditPeculiaridades->text();
    o.NumeroConcepto = EditNumeroConcepto->text();
    o.EntidadGestora = EditEntidadGestora->text();
    o.PorcentajeActividad = PorcentajeActividad->text();
    // The buttons exclude one another, so the order of the tests does not matter. Ninguna is what
    // remains when none of the three is ticked.
    o.comunicacion = rbERE->isChecked()               ? OpcionesAfiliacion::Comunicacion::ERE
                     : rbHuelga->isChecked()          ? OpcionesAfiliacion::Comunicacion::Huelga
                     : rbReduccionCuotas->isChecked() ? OpcionesAfiliacion::Comunicacion::ReduccionCuotas
                                                      : OpcionesAfiliacion::Comunicacion::Ninguna;
    o.Parcial = rbParcial->isChecked();
    o.DesdeFecha = StrToDate(DesdeFecha->text());
    o.HastaFecha = StrToDate(HastaFecha->text());
    o.DesdeOperario = TextoAEntero(DesdeOperario->text());
    o.HastaOperario = TextoAEntero(HastaOperario->text());
    o.FechaPresentacion = StrToDate(FechaPresentacion->text());
    o.HoraPresentacion = HoraPresentacion->text();
    o.IndicadorPrueba = IndicadorPrueba->currentText();
    o.IndicadorImpresion = IndicadorImpresion->currentText();
    o.tipoContrato = TipoContratoAprendizaje->isChecked() ? OpcionesAfiliacion::TipoContrato::Aprendizaje
                     : TipoContratoParcial->isChecked()   ? OpcionesAfiliacion::TipoContrato::Parcial
                                                          : OpcionesAfiliacion::TipoContrato::Normal;
    // Connected before the generation starts, so that its progress texts reach the status bar.
    Fichero->Progreso = [this](const QString& t) { Estado(t); };
    Fichero->GenerarFicheroAFI();
}

// Gives the path the file is saved under: /tmp/mayo and /tmp/mayo.AFI both become /tmp/mayo.AFI.
QString TfNOMIMAFI::NombreArchivoAFI(const QString& Elegido)
{
    // Either separator counts and the later one wins. A bare name gives -1, so the folder part is
    // empty and the whole text is the name. The extension is removed from the name alone, so a
    // folder called red.AFI is kept.
    const int barra = std::max(Elegido.lastIndexOf(QLatin1Char('/')), Elegido.lastIndexOf(QLatin1Char('\\')));
    QString nombre = Elegido.mid(barra + 1);
    nombre.remove(QStringLiteral(".AFI"), Qt::CaseSensitive);
    return Elegido.left(barra + 1) + nombre + QStringLiteral(".AFI");
}

void TfNOMIMAFI::pbConformeClick()
{
    // The chain stops at the first field that fails, so the later ones are not checked until that
    // one is corrected.
    const bool valido = ValidarFecha(DesdeFecha->text(), QStringLiteral("Desde Fecha")) &&
                        ValidarFecha(HastaFecha->text(), QStringLiteral("Hasta Fecha")) &&
                        ValidarEntero(DesdeOperario->text(), QStringLiteral("Desde Operario")) &&
                        ValidarEntero(HastaOperario->text(), QStringLiteral("Hasta Operario")) &&
                        ValidarFecha(FechaPresentacion->text(), QStringLiteral("Fecha Presentacion"));
    LeerOpciones();
    if (!valido)
        return;
    Estado(QStringLiteral("Procesando..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FileRequest pedido;
    pedido.kind = FileRequest::Save;
    pedido.directory = CarpetaPropuesta() + QStringLiteral("/PRUEBA.AFI");
    pedido.filter = QStringLiteral("Archivos de Afiliacion (*.AFI)|*.AFI|Todos los Archivos (*.*)|*.*");
    // Created before the dialog opens, so that the dialog can start in it.
    QDir().mkpath(CarpetaPropuesta());
    const QString elegido = Interaction().chooseFile(pedido);
    bool guardado = false;
    QString archivo;
    // An empty name means that no file was chosen: nothing is generated, and the question about
    // opening it is skipped.
    if (!elegido.isEmpty()) {
        try {
            // Set here because GenerarFicheroAFI does not fill it in. This is the name as chosen;
            // the file itself is written under the one NombreArchivoAFI returns.
            Fichero->Opciones.NombreArchivo = elegido;
            GenerarFicheroAFI();
            archivo = NombreArchivoAFI(elegido);
            TFicheroAfiliacion::Guardar(archivo, Fichero->ListaFichero);
            // Reached only when neither the generation nor the write has thrown.
            guardado = true;
        } catch (const Exception& e) {
            // Qt keeps override cursors on a stack. The wait cursor is taken off while the warning
            // is open and put back afterwards, so that the single restore after the block still
            // has one to remove.
            QApplication::restoreOverrideCursor();
            MensajeAdvertencia(QStringLiteral("¡No existen datos para guardar!") + QStringLiteral("\r\n") + e.Message);
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } catch (const std::exception& e) {
            QApplication::restoreOverrideCursor();
            MensajeAdvertencia(QStringLiteral("¡No existen datos para guardar!") + QStringLiteral("\r\n") +
                               QString::fromUtf8(e.what()));
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    }
    QApplication::restoreOverrideCursor();
    // Only a file that was written can be looked at.
    if (guardado) {
        QString respuesta;
        MensajeConfirmacion(QStringLiteral("¿Desea abrir el Fichero de afiliación AFI y visualizar su contenido?"),
                            QStringLiteral("NO"), respuesta);
        // The desktop may say long after this that no program took the file:
        // the warning names the file whenever it comes.
        if (respuesta == QLatin1String("SI"))
            Seam<EditorArchivosTexto>::get().Abrir(archivo, [archivo] {
                // The lambda holds its own copy of the path and does not touch the window, which
                // may have been closed and deleted by the time this runs.
                MensajeAdvertencia(QStringLiteral("¡No se puede abrir el archivo con el Block de Notas!. Verifique que "
                                                  "existe y que tiene instalado Notepad.") +
                                   QStringLiteral("\r\n") + archivo);
            });
    }
    // Also reached after a cancelled dialog or a failure, so the processing text does not stay
    // behind.
    Estado(QString());
}

void TfNOMIMAFI::pbSalirClick() { close(); }
