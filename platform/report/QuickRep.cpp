/*
 * Turns a dataset and a set of bands into recorded pages, and replays those pages on paged
 * devices. Prepare walks the records, detects group changes and sends each band through
 * ImprimirBanda, which fixes the texts, measures the height, breaks the page if needed and hands
 * over to DibujarBanda. The open page, its painter and the vertical position m_y are shared state,
 * valid only between NuevaPagina and CerrarPagina. Drawing stores both a picture and the list of
 * texts as printed, so the two must stay in step.
 */
#include "platform/report/QuickRep.h"

#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace qr {

namespace {

// Decides both which fields take a number mask in TQRDBText and which reach expressions as doubles
// in ValorCampo, so adding a type here changes both.
bool EsTipoNumero(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency || t == ftBCD ||
           t == ftAutoInc || t == ftLargeint;
}
bool EsTipoFecha(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime; }

Qt::Alignment Alineacion(TAlignment a)
{
    switch (a) {
    case TAlignment::taRightJustify:
        return Qt::AlignRight;
    case TAlignment::taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

QString ConMascara(const QVariant& v, const QString& mascara)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDateTime) {
        const TDateTime d = TDateTime::fromQDateTime(v.toDateTime());
        return mascara.isEmpty() ? DateTimeToStr(d) : FormatDateTime(mascara, d);
    }
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    const double d = v.toDouble();
    return mascara.isEmpty() ? FloatToStr(d) : FormatFloat(mascara, d);
}

}  // namespace

// ------------------------------------------------------------------ controls

double TQRPrintable::AlturaNecesaria(const QString& texto) const
{
    QFontMetricsF fm(Font);
    // The 100000 high rectangle leaves the height free while the width rules the wrapping; the
    // minimum of 1 keeps a control without width from giving an empty rectangle. The result is
    // never below the control's own Height.
    const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(1.0, Width), 100000),
                                     Alineacion(Alignment) | (WordWrap ? Qt::TextWordWrap : 0), texto);
    return std::max(Height, std::ceil(r.height()));
}

void TQRPrintable::Ajustar(QString& texto, QFont& letra, double ancho) const
{
    if (!FitWidth || texto.isEmpty() || ancho <= 0)
        return;
    const double necesario = PrintedTextWidth(letra, texto);
    if (necesario <= ancho)
        return;
    // A figure needs at least one digit and nothing but digits, separators, blanks, % and currency
    // signs after an optional sign: "-1.234,50 €" matches, "Ref 12" does not.
    static const QRegularExpression cifra(QStringLiteral("^[-+]?[0-9.,:/ %€$]*[0-9][0-9.,:/ %€$]*$"));
    if (cifra.match(texto.trimmed()).hasMatch()) {
        // A figure is never cut: it prints smaller.
        const double tamano = letra.pointSizeF() > 0 ? letra.pointSizeF() : 8;
        // The first guess is proportional with 3% to spare: 10 points needing 120 pixels in a
        // width of 90 becomes 10 * 90 / 120 * 0.97 = 7.275. Text widths do not scale exactly with
        // the size, so the loop then takes 5% steps until it fits, giving up at 1 point.
        letra.setPointSizeF(tamano * ancho / necesario * 0.97);
        while (letra.pointSizeF() > 1 && PrintedTextWidth(letra, texto) > ancho)
            letra.setPointSizeF(letra.pointSizeF() * 0.95);
        return;
    }
    // Wrapped text may run over several lines, so its width on a single line is no reason to cut
    // it.
    if (WordWrap)
        return;
    // Each try is measured with the "…" attached, so the result fits together with its mark.
    QString corto = texto;
    while (!corto.isEmpty() && PrintedTextWidth(letra, corto + QStringLiteral("…")) > ancho)
        corto.chop(1);
    // Where not even a letter fits, "…" alone still says a text is there.
    if (corto.isEmpty() && PrintedTextWidth(letra, QStringLiteral("…")) > ancho)
        texto.clear();
    else
        texto = corto + QStringLiteral("…");
}

void TQRPrintable::Pintar(QPainter& p, const QRectF& r, const QString& texto) const
{
    if (Color.alpha() != 0)
        p.fillRect(r, Color);
    if (Frame) {
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(r);
    }
    // The fitting works on copies, so the control keeps its own font and the next record starts
    // again from the full size.
    QString t = texto;
    QFont letra = Font;
    Ajustar(t, letra, r.width());
    p.setFont(letra);
    p.setPen(FontColor);
    p.drawText(r, int(Alineacion(Alignment) | Qt::AlignTop | (WordWrap ? Qt::TextWordWrap : 0)), t);
}

QString TQRDBText::Texto() const
{
    TDataSet* d = DataSet ? DataSet : Band.Report.DataSet;
    TField* f = d && d->Active() ? d->FindField(DataField) : nullptr;
    if (!f || f->IsNull())
        return QString();
    // Masks apply to numbers and dates only; a text field with a mask still prints its display
    // text.
    if (!Mask.isEmpty() && (EsTipoNumero(f->DataType()) || EsTipoFecha(f->DataType())))
        return ConMascara(f->AsVariant(), Mask);
    return f->DisplayText();
}

QString TQRExpr::Texto() const
{
    return ConMascara(Expression.Valor(Band.Report.Resolver()), Mask);
}

QString TQRSysData::Texto() const
{
    const TQuickRep& r = Band.Report;
    // This is the moment Prepare started, not the current time, so every page of a run shows the
    // same date and time.
    const QDateTime m = r.PrintDateTime();
    const TDateTime d = TDateTime::fromQDateTime(m);
    switch (Data) {
    case TQRSysDataType::qrsPageNumber:
        return Text + QString::number(r.PageNumber());
    case TQRSysDataType::qrsDate:
        return Text + DateToStr(d);
    case TQRSysDataType::qrsTime:
        return Text + TimeToStr(d);
    case TQRSysDataType::qrsDateTime:
        return Text + DateTimeToStr(d);
    case TQRSysDataType::qrsReportTitle:
        return Text + r.ReportTitle;
    case TQRSysDataType::qrsDetailNo:
        return Text + QString::number(r.DetailNumber());
    }
    return Text;
}

double TQRSysData::WidestPrintedWidth() const
{
    // A month, day, hour, minute and second of two digits each make the numeric parts as long as
    // they get. The kinds handled by the default branch are measured with their present value
    // instead.
    const TDateTime d = EncodeDate(2026, 12, 31) + EncodeTime(23, 59, 59).value();
    QString t;
    switch (Data) {
    case TQRSysDataType::qrsDate:
        t = Text + DateToStr(d);
        break;
    case TQRSysDataType::qrsTime:
        t = Text + TimeToStr(d);
        break;
    case TQRSysDataType::qrsDateTime:
        t = Text + DateTimeToStr(d);
        break;
    default:
        t = Texto();
    }
    return PrintedTextWidth(Font, t);
}

void TQRImage::Pintar(QPainter& p, const QRectF& r, const QString&) const
{
    if (Picture.isNull())
        return;
    if (Stretch) {
        p.drawImage(r, Picture);
        return;
    }
    // Unstretched pictures keep their size in report pixels, cut to the control.
    QSizeF s = Picture.size();
    QRectF destino(r.topLeft(), s);
    if (Center)
        destino.moveCenter(r.center());
    // The clip must be undone after the picture, or the controls painted next would be cut to this
    // one's rectangle.
    p.save();
    p.setClipRect(r);
    p.drawImage(destino, Picture);
    p.restore();
}

void TQRShape::Pintar(QPainter& p, const QRectF& r, const QString&) const
{
    p.setPen(QPen(PenColor, PenWidth));
    p.setBrush(BrushColor.alpha() ? QBrush(BrushColor) : QBrush(Qt::NoBrush));
    const double cy = r.top() + r.height() / 2;
    switch (Shape) {
    case TQRShapeType::qrsRectangle:
        p.drawRect(r);
        break;
    case TQRShapeType::qrsHorLine:
        p.drawLine(QPointF(r.left(), cy), QPointF(r.right(), cy));
        break;
    case TQRShapeType::qrsDoubleHorLine:
        // The two lines lie 3 pixels apart, centred on the middle of the control.
        p.drawLine(QPointF(r.left(), cy - 1.5), QPointF(r.right(), cy - 1.5));
        p.drawLine(QPointF(r.left(), cy + 1.5), QPointF(r.right(), cy + 1.5));
        break;
    case TQRShapeType::qrsVertLine: {
        const double cx = r.left() + r.width() / 2;
        p.drawLine(QPointF(cx, r.top()), QPointF(cx, r.bottom()));
        break;
    }
    }
    // The painter is shared by the whole page and the base Pintar sets no brush, so one left here
    // would fill the frame of the next framed control.
    p.setBrush(Qt::NoBrush);
}

// --------------------------------------------------------------------- bands

TQRBand::TQRBand(TQuickRep& report, TQRBandType type, const QString& name) : Report(report), BandType(type), Name(name)
{
}

void TQRBand::Remove(TQRPrintable* control)
{
    // Matches by address, so null or a control of another band removes nothing. Pointers to the
    // removed control dangle afterwards.
    m_controls.erase(std::remove_if(m_controls.begin(), m_controls.end(),
                                    [control](const auto& c) { return c.get() == control; }),
                     m_controls.end());
}

TQRPrintable* TQRBand::FindControl(const QString& name) const
{
    for (const auto& c : m_controls)
        if (c->Name.compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

// -------------------------------------------------------------------- report

namespace {

// Every report that exists (reports live on the main thread).
std::vector<const TQuickRep*>& liveReports()
{
    static std::vector<const TQuickRep*> live;
    return live;
}

}  // namespace

TQuickRep::TQuickRep()
{
    Font = QFont(QStringLiteral("DejaVu Sans"));
    Font.setPointSizeF(8);
    // The destructor takes the entry out again; FeedsAReport dereferences every pointer in the
    // list, so none may outlast its report.
    liveReports().push_back(this);
}

TQuickRep::~TQuickRep() { std::erase(liveReports(), this); }

bool TQuickRep::FeedsAReport(const TDataSet* dataSet)
{
    if (!dataSet)
        return false;
    // Only the main DataSet counts, open or not; those added with AddDataSet are not looked at.
    for (const TQuickRep* r : liveReports())
        if (r->DataSet == dataSet)
            return true;
    return false;
}

TQRBand* TQuickRep::CreateBand(TQRBandType type, const QString& name)
{
    m_bands.push_back(std::make_unique<TQRBand>(*this, type, name));
    return m_bands.back().get();
}

TQRBand* TQuickRep::Band(const QString& name) const
{
    for (const auto& b : m_bands)
        if (b->Name.compare(name, Qt::CaseInsensitive) == 0)
            return b.get();
    return nullptr;
}

TQRPrintable* TQuickRep::FindControl(const QString& name) const
{
    for (const auto& b : m_bands)
        if (TQRPrintable* c = b->FindControl(name))
            return c;
    return nullptr;
}

// Keeps the order of creation, which is therefore the printing order of bands of one type and, for
// group headers, the nesting from outermost to innermost.
std::vector<TQRBand*> TQuickRep::DeTipo(TQRBandType t) const
{
    std::vector<TQRBand*> r;
    for (const auto& b : m_bands)
        if (b->BandType == t)
            r.push_back(b.get());
    return r;
}

QSizeF TQuickRep::PageSizeMM() const
{
    // Orientation alone decides which side is the width: paper given as 297 x 210 in portrait
    // still comes out 210 wide.
    const double a = std::min(PaperWidth, PaperHeight), b = std::max(PaperWidth, PaperHeight);
    return Orientation == TPrinterOrientation::poLandscape ? QSizeF(b, a) : QSizeF(a, b);
}

QSizeF TQuickRep::PageSizePixels() const
{
    const QSizeF mm = PageSizeMM();
    return QSizeF(MMaPixeles(mm.width()), MMaPixeles(mm.height()));
}

TField* TQuickRep::Campo(const QString& referencia) const
{
    QString tabla, campo = referencia;
    // The last dot splits the reference, so "a.b.c" looks for field "c" in table "a.b".
    const int punto = referencia.lastIndexOf(QLatin1Char('.'));
    if (punto >= 0) {
        tabla = referencia.left(punto);
        campo = referencia.mid(punto + 1);
    }
    if (!tabla.isEmpty()) {
        // An open dataset of that name settles the answer, even when it lacks the field. Only when
        // none matches does the search go on below with the table name ignored.
        for (const auto& [n, d] : m_datasets)
            if (n.compare(tabla, Qt::CaseInsensitive) == 0 && d && d->Active())
                return d->FindField(campo);
    }
    // The report's own dataset answers names of it under any table name (a
    // form's expressions name the dataset by its component name).
    if (DataSet && DataSet->Active())
        if (TField* f = DataSet->FindField(campo))
            return f;
    // The further datasets are tried in the order they were added, and the first that has the
    // field wins.
    for (const auto& [n, d] : m_datasets)
        if (d && d->Active())
            if (TField* f = d->FindField(campo))
                return f;
    return nullptr;
}

QVariant TQuickRep::ValorCampo(const QString& referencia) const
{
    TField* f = Campo(referencia);
    if (!f)
        return QVariant();
    // A null number counts as 0 and any other null as empty text, which leaves the invalid
    // QVariant to mean an unknown name.
    if (f->IsNull())
        return EsTipoNumero(f->DataType()) ? QVariant(0.0) : QVariant(QString());
    if (EsTipoNumero(f->DataType()))
        return f->AsFloat();
    if (f->DataType() == ftBoolean)
        return f->AsVariant().toBool();
    if (EsTipoFecha(f->DataType()))
        return f->AsVariant();
    return f->AsString();
}

TResolverCampo TQuickRep::Resolver() const
{
    // The function captures this report and reads the record current at the time of each call, so
    // it must not outlive the report.
    return [this](const QString& r) { return ValorCampo(r); };
}

void TQuickRep::AcumularExpresiones()
{
    const TResolverCampo r = Resolver();
    // Goes through every band, including disabled ones, so a total keeps running whether or not
    // its band prints.
    for (const auto& b : m_bands)
        for (const auto& c : b->Controls())
            if (auto* e = dynamic_cast<TQRExpr*>(c.get()))
                e->Expression.Acumular(r);
}

bool TQuickRep::Prepare()
{
    // All state of an earlier run is dropped, running totals included, so the same report can be
    // prepared repeatedly without adding to old sums.
    m_paginas.clear();
    m_pintor.reset();
    m_paginaAbierta = false;
    m_numeroPagina = 0;
    m_numeroDetalle = 0;
    m_cancelado = false;
    m_momento = QDateTime::currentDateTime();
    for (const auto& b : m_bands)
        for (const auto& c : b->Controls())
            if (auto* e = dynamic_cast<TQRExpr*>(c.get()))
                e->Expression.Reiniciar();

    bool imprimir = true;
    // The handler runs before the dataset is examined, so it can still open or change it.
    if (BeforePrint)
        BeforePrint(*this, imprimir);
    if (!imprimir)
        return false;
    const bool conDatos = DataSet && DataSet->Active();
    if (conDatos)
        DataSet->First();
    const bool vacio = !conDatos || DataSet->Eof();
    if (vacio && !PrintIfEmpty)
        return false;

    m_grupos = DeTipo(TQRBandType::rbGroupHeader);
    m_valoresGrupo.assign(m_grupos.size(), QVariant());
    // At least 1, because the progress below divides by it.
    const int total = conDatos ? std::max(1, DataSet->RecordCount()) : 1;

    NuevaPagina();
    for (TQRBand* t : DeTipo(TQRBandType::rbTitle))
        ImprimirBanda(*t);
    // NuevaPagina leaves the column headers out on page 1 so that they print here, below the
    // title.
    for (TQRBand* t : DeTipo(TQRBandType::rbColumnHeader))
        ImprimirBanda(*t);

    bool primero = true;
    while (!vacio && !DataSet->Eof()) {
        if (Cancelar && Cancelar()) {
            m_cancelado = true;
            break;
        }
        // The outermost group whose value changed closes the groups inside it.
        size_t cambio = m_grupos.size();
        std::vector<QVariant> valores(m_grupos.size());
        // With groups country and city, a new city alone gives cambio = 1 and touches only the
        // city group; a new country gives 0 and restarts both, even if the city's value is equal.
        // The first record always gives 0, so every header prints.
        for (size_t i = 0; i < m_grupos.size(); ++i) {
            valores[i] = m_grupos[i]->Expression.Valor(Resolver());
            if (cambio == m_grupos.size() && (primero || valores[i] != m_valoresGrupo[i]))
                cambio = i;
        }
        // By now the dataset stands on the first record of the new group, while the aggregates
        // still hold only the records before it. The footers must therefore print before this
        // record is accumulated.
        if (!primero && cambio < m_grupos.size())
            PiesHasta(cambio);
        m_valoresGrupo = valores;
        if (cambio < m_grupos.size())
            CabecerasDesde(cambio);
        primero = false;
        ++m_numeroDetalle;
        for (TQRBand* d : DeTipo(TQRBandType::rbDetail))
            ImprimirBanda(*d);
        // Comes after the detail bands, so an aggregate printed there does not yet include the
        // record being printed.
        AcumularExpresiones();
        // Record 3 of 8 reports 37. The cap covers datasets that deliver more records than
        // RecordCount announced.
        if (OnProgress)
            OnProgress(std::min(100, m_numeroDetalle * 100 / total));
        DataSet->Next();
    }
    if (m_cancelado) {
        // Closing the page ends the painter before clear() frees the picture it draws on.
        CerrarPagina(true);
        m_paginas.clear();
        return false;
    }
    // The last record has no successor to reveal a change, so all groups are closed here, before
    // the summary.
    if (!vacio && !m_grupos.empty())
        PiesHasta(0);
    for (TQRBand* s : DeTipo(TQRBandType::rbSummary))
        ImprimirBanda(*s);
    CerrarPagina(true);
    if (AfterPrint)
        AfterPrint(*this);
    return true;
}

void TQuickRep::CabecerasDesde(size_t k)
{
    for (size_t i = k; i < m_grupos.size(); ++i) {
        ImprimirBanda(*m_grupos[i]);
    }
}

void TQuickRep::PiesHasta(size_t k)
{
    // Counts down to k inclusive without an unsigned index going below 0: with 3 groups and k = 1
    // it visits 2, then 1. Inner footers thus print before outer ones.
    for (size_t i = m_grupos.size(); i-- > k;) {
        if (TQRBand* pie = m_grupos[i]->FooterBand)
            ImprimirBanda(*pie);
    }
}

void TQuickRep::NuevaPagina()
{
    m_paginas.emplace_back();
    // The painter keeps the address of this picture, and growing m_paginas may move its elements.
    // The previous page must therefore be closed before another is added.
    m_pintor = std::make_unique<QPainter>(&m_paginas.back().dibujo);
    m_pintor->setRenderHint(QPainter::Antialiasing, false);
    m_paginaAbierta = true;
    ++m_numeroPagina;
    m_fila = 0;
    m_y = MMaPixeles(TopMargin);
    // The headers print with the space check off; otherwise a header that did not fit could call
    // back into this method.
    if (m_numeroPagina > 1 || FirstPageHeader)
        for (TQRBand* h : DeTipo(TQRBandType::rbPageHeader))
            ImprimirBanda(*h, false);
    if (m_numeroPagina > 1)
        for (TQRBand* h : DeTipo(TQRBandType::rbColumnHeader))
            ImprimirBanda(*h, false);
    m_paginaVacia = true;
}

void TQuickRep::CerrarPagina(bool ultima)
{
    if (!m_paginaAbierta)
        return;
    if (!ultima || LastPageFooter) {
        double alto = 0;
        for (TQRBand* f : DeTipo(TQRBandType::rbPageFooter))
            alto += f->Enabled ? f->Height : 0;
        // The footers are anchored to the bottom margin, not to the last band: on A4 with a 10 mm
        // margin and one footer of 20 they start at 1122.5 - 37.8 - 20 = 1064.7.
        m_y = PageSizePixels().height() - MMaPixeles(BottomMargin) - alto;
        for (TQRBand* f : DeTipo(TQRBandType::rbPageFooter))
            ImprimirBanda(*f, false);
    }
    // The page's picture covers the whole sheet, so every replay places it
    // the same way whatever it holds.
    m_pintor->setPen(Qt::NoPen);
    m_pintor->setBrush(Qt::NoBrush);
    m_pintor->drawRect(QRectF(QPointF(0, 0), PageSizePixels()));
    m_pintor->end();
    m_pintor.reset();
    m_paginas.back().dibujo.setBoundingRect(QRect(QPoint(0, 0), PageSizePixels().toSize()));
    m_paginaAbierta = false;
    // Called with the painter already ended, so the handler can read the finished page and its
    // texts.
    if (OnPageAvailable)
        OnPageAvailable(int(m_paginas.size()));
}

bool TQuickRep::ImprimirBanda(TQRBand& b, bool comprobarEspacio)
{
    if (!b.Enabled)
        return false;
    bool imprimir = true;
    if (b.BeforePrint)
        b.BeforePrint(b, imprimir);
    // The handler can leave the band out either through the flag or by disabling it.
    if (!imprimir || !b.Enabled)
        return false;
    // The texts are fixed before the band is placed, so that a band moved to
    // the next page prints what it was given.
    std::vector<QString> textos;
    double alto = b.Height;
    for (const auto& c : b.Controls()) {
        QString t;
        if (c->Enabled && c->EsTexto()) {
            try {
                t = c->Texto();
            } catch (const EExpresion&) {
                // An expression that fails leaves its control blank instead of stopping the
                // report; OnPrint can still supply a text.
                t.clear();
            }
            // Runs before the measuring, so the band's height is that of the text the handler
            // leaves.
            if (c->OnPrint)
                c->OnPrint(*c, t);
            // A control at Top 4 needing 40 pixels raises a band of 20 to 44.
            if (c->AutoStretch)
                alto = std::max(alto, c->Top + c->AlturaNecesaria(t));
        }
        // Every control adds an entry, even a picture or a disabled one, because DibujarBanda
        // pairs texts and controls by position. Handlers must not add or remove controls of this
        // band while it prints.
        textos.push_back(t);
    }
    // A band that starts a page does so unless the page has only its headers.
    if (comprobarEspacio && b.ForceNewPage && !m_paginaVacia) {
        CerrarPagina(false);
        NuevaPagina();
    }
    if (comprobarEspacio) {
        double pies = 0;
        for (TQRBand* f : DeTipo(TQRBandType::rbPageFooter))
            pies += f->Enabled ? f->Height : 0;
        // The footers' room is kept on every page, since it is not yet known which will be the
        // last. With a limit of 1064.7, a band of 30 at 1040 would end at 1070 and moves on.
        const double limite = PageSizePixels().height() - MMaPixeles(BottomMargin) - pies;
        // On a page holding only headers the band prints even if too tall, as a new page would
        // offer no more room and would leave a blank one behind.
        if (m_y + alto > limite && !m_paginaVacia) {
            CerrarPagina(false);
            NuevaPagina();
        }
    }
    DibujarBanda(b, m_y, textos, alto);
    m_y += alto;
    if (b.BandType != TQRBandType::rbPageHeader && b.BandType != TQRBandType::rbPageFooter &&
        b.BandType != TQRBandType::rbColumnHeader)
        m_paginaVacia = false;
    // Only a band that really printed gets here; one left out above keeps its totals, which run on
    // into its next print.
    for (const auto& c : b.Controls())
        if (auto* e = dynamic_cast<TQRExpr*>(c.get()); e && e->ResetAfterPrint)
            e->Expression.Reiniciar();
    return true;
}

void TQuickRep::DibujarBanda(TQRBand& b, double y, const std::vector<QString>& textos, double alto)
{
    QPainter& p = *m_pintor;
    const double x0 = MMaPixeles(LeftMargin);
    const double ancho = PageSizePixels().width() - x0 - MMaPixeles(RightMargin);
    if (b.Color.alpha() != 0)
        p.fillRect(QRectF(x0, y, ancho, alto), b.Color);
    // All texts of this band print share the number, which restarts on each page.
    ++m_fila;
    size_t i = 0;
    for (const auto& c : b.Controls()) {
        // The index moves on for disabled controls too, or the later ones would get their
        // neighbour's text.
        const QString& t = textos[i++];
        if (!c->Enabled)
            continue;
        double h = c->Height;
        // The same measure ImprimirBanda used for the band's height, so the stretched control
        // stays inside it.
        if (c->AutoStretch && c->EsTexto())
            h = c->AlturaNecesaria(t);
        const QRectF r(x0 + c->Left, y + c->Top, c->Width, h);
        c->Pintar(p, r, t);
        QString impreso = t;
        QFont letra = c->Font;
        // Pintar fits its own copies, so the fitting is repeated here to record the shortened text
        // and reduced font as drawn.
        c->Ajustar(impreso, letra, r.width());
        if (c->EsTexto() && !impreso.isEmpty())
            m_paginas.back().textos.push_back({r.left(), r.top(), r.width(), c->Alignment, impreso, m_fila, letra, c->WordWrap});
    }
}

void TQuickRep::PaintPages(QPagedPaintDevice& device, int desde, int hasta) const
{
    if (desde <= 0)
        desde = 1;
    // Zero or a number past the end means up to the last page; if desde lies beyond that, no page
    // is painted.
    if (hasta <= 0 || hasta > PageCount())
        hasta = PageCount();
    QPainter p(&device);
    for (int n = desde; n <= hasta; ++n) {
        // The device already starts on a blank page, so only the following ones ask for a new one.
        if (n > desde)
            device.newPage();
        const QPicture& pagina = Page(n);
        // A picture replayed on a device scales itself from its own
        // resolution to the device's; the page is in report pixels (96 to
        // the inch), so only the step from those to the picture's resolution
        // is left to add. Scaling by the device's resolution again would
        // print a corner of the page enlarged as many times (a printer of
        // 1,200 dots to the inch showed a column caption alone).
        const double escala = pagina.logicalDpiX() / 96.0;
        // Without the save and restore, the scale would multiply from page to page.
        p.save();
        p.scale(escala, pagina.logicalDpiY() / 96.0);
        p.drawPicture(0, 0, pagina);
        p.restore();
    }
}

double PrintedTextWidth(const QFont& font, const QString& text)
{
    double ancho = 0;
    for (const int dpi : {96, 600}) {
        // The one-pixel image is never drawn on; it only gives the font metrics a resolution to
        // measure for.
        QImage lienzo(1, 1, QImage::Format_ARGB32);
        lienzo.setDotsPerMeterX(qRound(dpi / 0.0254));
        lienzo.setDotsPerMeterY(qRound(dpi / 0.0254));
        const QFontMetricsF fm(font, &lienzo);
        // Brings both measures back to report pixels: 500 dots at 600 to the inch are 80. The
        // image's own logical resolution is the divisor because its dots per metre are rounded.
        ancho = std::max(ancho, fm.horizontalAdvance(text) * 96.0 / lienzo.logicalDpiX());
    }
    return ancho;
}

}  // namespace qr
