/*
 * Builds and runs the dialog that shows and edits the operators and dates of one record held by a
 * responsabilidad::Sesion. The session's record is the real state and the six line edits are a
 * view of it: Mostrar copies the record to the fields and LeerFechas copies the typed dates back.
 * Asignar, Desasignar and pbGrabarClick therefore read the dates, let the session act and then
 * repaint the fields. The window position outlives the dialog in two file-level variables that the
 * destructor fills and the next constructor reads.
 */
#include "genew/dialogs/TfGENERESP.h"

#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Graphics.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Points at the most recently built dialog, or is null; the destructor clears it only when it
// still points at the dialog being destroyed.
TfGENERESP* fGENERESP = nullptr;

namespace {

// Where the window was last closed; 0,0: centred.
int g_izquierda = 0;
int g_arriba = 0;

// Mostrar formats with this and LeerFechas parses with it, so a change affects both what is shown
// and what the user must type.
const QString kFormatoFecha = QStringLiteral("dd/MM/yyyy");

}  // namespace

// Keeps references to the session and the connection, so both must outlive the dialog; the
// operator chooser is moved in.
TfGENERESP::TfGENERESP(responsabilidad::Sesion& Sesion, db::Connection& Conexion,
                       responsabilidad::Sesion::ElegirOperario Elegir, const QString& NombreTabla,
                       const QString& ClaveTabla, QWidget* parent)
    : QDialog(parent), m_sesion(Sesion), m_c(Conexion), m_elegir(std::move(Elegir))
{
    setObjectName(QStringLiteral("fGENERESP"));
    setWindowTitle(QStringLiteral("Responsabilidad Documental (") + NombreTabla + QStringLiteral(": ") + ClaveTabla
                   + QLatin1Char(')'));
    fGENERESP = this;
    auto* v = new QVBoxLayout(this);

    // The object name given here is also a key: m_sesion.Editable is asked by it, here and in
    // PintarEditables, and the prefix "Fecha" lets a field be typed in. Renaming a field changes
    // its behaviour.
    auto edit = [this](const char* nombre) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nombre));
        const bool editable = m_sesion.Editable(QLatin1String(nombre));
        // Operators change only through the buttons; requested dates are typed.
        e->setReadOnly(!editable || !QLatin1String(nombre).startsWith(QLatin1String("Fecha")));
        // An editable operator field takes the focus although it is read-only; a field that is not
        // editable is passed over by Tab and mouse alike.
        e->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
        return e;
    };
    // Pass both button pointers or neither: only asignar is tested, but both are written through.
    auto panel = [&](const char* nombre, const QString& titulo, QLineEdit* operario, QLineEdit* fecha,
                     QPushButton** asignar, QPushButton** cancelar) {
        // The caption is a label, so that the translation of the form reaches it.
        auto* g = new QGroupBox(this);
        g->setObjectName(QLatin1String(nombre));
        auto* gv = new QVBoxLayout(g);
        auto* etiqueta = new QLabel(titulo, g);
        // mid(5) drops "Panel", so "PanelRealizadoPor" names its label "LBRealizadoPor"; a panel
        // name has to start with those five letters.
        etiqueta->setObjectName(QStringLiteral("LB") + QLatin1String(nombre).mid(5));
        gv->addWidget(etiqueta);
        auto* h = new QHBoxLayout;
        gv->addLayout(h);
        operario->setParent(g);
        fecha->setParent(g);
        h->addWidget(operario, 3);
        h->addWidget(fecha, 1);
        if (asignar) {
            *asignar = new QPushButton(QStringLiteral("+"), g);
            (*asignar)->setToolTip(QStringLiteral("Asignar el Operario/Fecha"));
            *cancelar = new QPushButton(QStringLiteral("-"), g);
            (*cancelar)->setToolTip(QStringLiteral("Desasignar el Operario/Fecha"));
            h->addWidget(*asignar);
            h->addWidget(*cancelar);
        }
        v->addWidget(g);
        return g;
    };
    RegistradoPor = edit("RegistradoPor");
    FechaRegistro = edit("FechaRegistro");
    RealizadoPor = edit("RealizadoPor");
    FechaRealizacion = edit("FechaRealizacion");
    AprobadoPor = edit("AprobadoPor");
    FechaAprobacion = edit("FechaAprobacion");
    PanelRegistradoPor = panel("PanelRegistradoPor", QStringLiteral("Registrado Por (última modificación)"),
                               RegistradoPor, FechaRegistro, nullptr, nullptr);
    PanelRealizadoPor = panel("PanelRealizadoPor", QStringLiteral("Realizado Por"), RealizadoPor, FechaRealizacion,
                              &pbAsignar_RealizadoPor, &pbCancelar_RealizadoPor);
    PanelAprobadoPor = panel("PanelAprobadoPor", QStringLiteral("Aprobado Por"), AprobadoPor, FechaAprobacion,
                             &pbAsignar_AprobadoPor, &pbCancelar_AprobadoPor);
    pbAsignar_RealizadoPor->setObjectName(QStringLiteral("pbAsignar_RealizadoPor"));
    pbCancelar_RealizadoPor->setObjectName(QStringLiteral("pbCancelar_RealizadoPor"));
    pbAsignar_AprobadoPor->setObjectName(QStringLiteral("pbAsignar_AprobadoPor"));
    pbCancelar_AprobadoPor->setObjectName(QStringLiteral("pbCancelar_AprobadoPor"));

    const auto& cfg = m_sesion.Config();
    PanelRegistradoPor->setEnabled(false);
    // One requested field is enough to enable the panel. Disabling a panel also disables the edits
    // and buttons inside it, whatever Editable says about them.
    PanelRealizadoPor->setEnabled(cfg.solicitado(QStringLiteral("RealizadoPor"))
                                  || cfg.solicitado(QStringLiteral("FechaRealizacion")));
    PanelAprobadoPor->setEnabled(cfg.solicitado(QStringLiteral("AprobadoPor"))
                                 || cfg.solicitado(QStringLiteral("FechaAprobacion")));

    auto* control = new QWidget(this);
    control->setObjectName(QStringLiteral("PanelControl"));
    auto* hc = new QHBoxLayout(control);
    hc->addStretch();
    pbGrabar = new QPushButton(QStringLiteral("&Grabar"), control);
    pbGrabar->setObjectName(QStringLiteral("pbGrabar"));
    pbGrabar->setToolTip(QStringLiteral("Grabar los datos en el registro"));
    pbCancelar = new QPushButton(QStringLiteral("&Cancelar"), control);
    pbCancelar->setObjectName(QStringLiteral("pbCancelar"));
    pbCancelar->setToolTip(QStringLiteral("Abandonar sin grabar los datos en el registro"));
    hc->addWidget(pbGrabar);
    hc->addWidget(pbCancelar);
    v->addWidget(control);

    connect(pbAsignar_RealizadoPor, &QPushButton::clicked, this, [this] { Asignar(responsabilidad::Parte::Realizado); });
    connect(pbAsignar_AprobadoPor, &QPushButton::clicked, this, [this] { Asignar(responsabilidad::Parte::Aprobado); });
    connect(pbCancelar_RealizadoPor, &QPushButton::clicked, this,
            [this] { Desasignar(responsabilidad::Parte::Realizado); });
    connect(pbCancelar_AprobadoPor, &QPushButton::clicked, this,
            [this] { Desasignar(responsabilidad::Parte::Aprobado); });
    connect(pbGrabar, &QPushButton::clicked, this, &TfGENERESP::pbGrabarClick);
    connect(pbCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // The hint is taken once the layout is complete: the width is at least 460 and the height is
    // what the contents need.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
    if (g_izquierda != 0 || g_arriba != 0)
        move(g_izquierda, g_arriba);
    Mostrar();
    if (fGENEINIC)
        fGENEINIC->ConfigurarForm(this);
    // Comes after ConfigurarForm so that these colours are the last ones the constructor applies.
    PintarEditables();
    pbGrabar->setDefault(true);
    pbGrabar->setFocus();
}

// Gives the editable fields the style's base and text colours; the others keep the palette they
// have. Without the service form there is no style to ask and nothing changes.
void TfGENERESP::PintarEditables()
{
    if (!fGENEINIC)
        return;
    // ColorToRGB goes first because a TColor may name a system colour, such as clWindowText, whose
    // bytes are not red, green and blue.
    auto qcolor = [](TColor c) {
        const TColor rgb = ColorToRGB(c);
        return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    };
    for (QLineEdit* e : {RegistradoPor, FechaRegistro, RealizadoPor, FechaRealizacion, AprobadoPor, FechaAprobacion}) {
        if (!m_sesion.Editable(e->objectName()))
            continue;
        QPalette p = e->palette();
        p.setColor(QPalette::Base, qcolor(fGENEINIC->GetStyleColor(e)));
        p.setColor(QPalette::Text, qcolor(fGENEINIC->GetStyleFontColor(QStringLiteral("sfTextLabelNormal"),
                                                                       fGENEINIC->GetStyleSystemColor(clWindowText))));
        e->setPalette(p);
    }
}

void TfGENERESP::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Translated on showing, over the Spanish captions set in the constructor.
    if (fGENEINIC)
        fGENEINIC->SetInternacionalizacion(this, QString());
}

void TfGENERESP::keyPressEvent(QKeyEvent* e)
{
    // Keys the framework's filter did not take (it takes those of configured
    // windows while the service form lives): Enter still moves on instead of
    // saving through the default button.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier
        && !qobject_cast<QPushButton*>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

TfGENERESP::~TfGENERESP()
{
    g_izquierda = x();
    g_arriba = y();
    if (fGENERESP == this)
        fGENERESP = nullptr;
}

void TfGENERESP::Mostrar()
{
    const responsabilidad::Registro& r = m_sesion.Datos();
    // Code 0 means no operator and shows blank; 12 shows as "12 - " followed by the name looked up
    // through the connection.
    auto operario = [this](int codigo) {
        return codigo == 0 ? QString()
                           : QString::number(codigo) + QStringLiteral(" - ") + responsabilidad::NombreOperario(m_c, codigo);
    };
    RegistradoPor->setText(operario(r.registradoPor));
    RealizadoPor->setText(operario(r.realizadoPor));
    AprobadoPor->setText(operario(r.aprobadoPor));
    // A null QDate formats to an empty string, so an absent date shows as a blank field.
    FechaRegistro->setText(r.fechaRegistro.toString(kFormatoFecha));
    FechaRealizacion->setText(r.fechaRealizacion.toString(kFormatoFecha));
    FechaAprobacion->setText(r.fechaAprobacion.toString(kFormatoFecha));
}

void TfGENERESP::LeerFechas()
{
    responsabilidad::Registro& r = m_sesion.Datos();
    // A read-only field leaves the record's date alone. Otherwise blank or impossible text, such
    // as 31/02/2024, becomes a null date, which Mostrar then shows as blank. FechaRegistro is not
    // read back, as its panel is disabled.
    auto leer = [](QLineEdit* e, QDate& destino) {
        if (!e->isReadOnly())
            destino = QDate::fromString(e->text().trimmed(), kFormatoFecha);
    };
    leer(FechaRealizacion, r.fechaRealizacion);
    leer(FechaAprobacion, r.fechaAprobacion);
}

void TfGENERESP::Asignar(responsabilidad::Parte Parte)
{
    // Mostrar rewrites all the fields from the record, so the dates typed so far must be read
    // first or they would be lost.
    LeerFechas();
    m_sesion.Asignar(Parte, m_elegir);
    Mostrar();
}

void TfGENERESP::Desasignar(responsabilidad::Parte Parte)
{
    // Reading must precede the release: done afterwards, the old text still in the date field
    // would be put back into the record.
    LeerFechas();
    m_sesion.Desasignar(Parte);
    Mostrar();
}

void TfGENERESP::pbGrabarClick()
{
    LeerFechas();
    bool cerrar = false;
    // The notice and the closing are handled independently: a returned text does not keep the
    // dialog open. The fields are refreshed before the message, so the record as Grabar left it is
    // on screen while the user reads.
    const QString aviso = m_sesion.Grabar(&cerrar);
    Mostrar();
    if (!aviso.isEmpty())
        MensajeAdvertencia(aviso);
    if (cerrar)
        accept();
}
