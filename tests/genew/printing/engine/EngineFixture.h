/*
 * Lets tests run the print engine without a database or a printer. A test registers form texts and
 * parameters in the fake services, fills a pair of in-memory tables, sets the shared hand-over
 * record and attaches the tables to the engine. The engine then reads forms, parameters and print
 * history through the services and gets its printer from them, while statements, inserts and
 * sheets are recorded for the test to check. The history is a loop: a row stored by an insert is
 * what a later query for the same form and key finds.
 */
#pragma once
// The engine over in-memory tables, with a scripted program around it: forms
// by code, general parameters, a print history kept in memory and answered
// by the statements the engine builds, and a printer that counts its sheets.
#include "genew/printing/TfVOREZURO.h"
#include "platform/core/Interaction.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>

// One job runs from Comenzar, which creates the painter, to Terminar, which destroys it. Outside a
// job Lienzo gives null. Terminar has to come before the next Comenzar, because a QImage takes one
// active painter at a time.
class FakePrinter : public TImpresora {
public:
    QString selected;
    bool dialogAnswer = true;
    int dialogs = 0;
    int jobs = 0;
    int sheets = 0;  // sheets of all jobs
    QByteArray raw;
    QImage page{420, 594, QImage::Format_RGB32};
    std::unique_ptr<QPainter> painter;

    void SeleccionarPredeterminada() override { selected.clear(); }
    // One printer name is known. Any other name returns false and leaves the earlier selection as
    // it was.
    bool Seleccionar(const QString& n) override
    {
        if (n != QLatin1String("Etiquetas"))
            return false;
        selected = n;
        return true;
    }
    QString NombreSeleccionado() const override { return selected; }
    bool Dialogo(const QString&) override
    {
        ++dialogs;
        return dialogAnswer;
    }
    void Preparar(const TFormatoPagina&, const QString&) override {}
    // The first sheet is counted here and NuevaHoja adds the later ones, so a job of two pages
    // calls NuevaHoja once and ends with sheets at 2.
    bool Comenzar() override
    {
        ++jobs;
        ++sheets;
        page.fill(Qt::white);
        painter = std::make_unique<QPainter>(&page);
        return true;
    }
    // Counts without wiping the image, so the sheets of one job are painted over each other on the
    // same page.
    void NuevaHoja() override { ++sheets; }
    QPainter* Lienzo() override { return painter.get(); }
    int AnchoFisico() const override { return page.width(); }
    int AltoFisico() const override { return page.height(); }
    // 50.8 dots per inch are 2 dots per millimetre, so the image of 420 x 594 is an A4 sheet of
    // 210 x 297 mm.
    double PuntosPorPulgada() const override { return 50.8; }
    void EnviarBruto(const QByteArray& b) override { raw += b; }
    void Terminar() override { painter.reset(); }
};

class FakeServices : public ServiciosImpreso {
public:
    std::map<QString, TRegistroImpreso> forms;
    std::map<QString, QString> parameters;
    QStringList statements;
    QStringList inserts;
    QList<QVariantMap> history;
    FakePrinter* printer = nullptr;  // owned by the engine once created
    FakePrinter printerTemplate;
    int printersMade = 0;
    bool cancel = false;
    std::function<void()> onCompanyName;

    // The reference points into the map and stays valid when more forms are added, so a test can
    // set further fields on it. A second call with the same code rewrites these five fields and
    // keeps the others.
    TRegistroImpreso& form(const QString& code, const QString& text, const QString& formato = QStringLiteral("A4"))
    {
        TRegistroImpreso& r = forms[code];
        r.Codigo = code;
        r.Formato = formato;
        r.Modo = QStringLiteral("Grafico");
        r.ImpresoraPorDefecto = QStringLiteral("Predeterminada");
        r.Instrucciones = text;
        return r;
    }
    // The engine gets a copy: a later change in forms reaches it at the next read. For an unknown
    // code r is left untouched.
    bool LeerImpreso(const QString& c, TRegistroImpreso& r) override
    {
        auto it = forms.find(c);
        if (it == forms.end())
            return false;
        r = it->second;
        return true;
    }
    QString ParametroGeneral(const QString& n) override
    {
        auto it = parameters.find(n);
        return it == parameters.end() ? QString() : it->second;
    }
    // Tables for links, by physical name, with their key fields.
    std::map<QString, std::pair<TDataSet*, QString>> linked;
    // A table registered in linked wins over the built-in key of PEDIDO. Other tables give an
    // empty string, meaning no key is known.
    QString NombreCamposIndice(const QString& t, const QString&) override
    {
        if (auto it = linked.find(t); it != linked.end())
            return it->second.second;
        return t == QLatin1String("PEDIDO") ? QStringLiteral("Serie;Numero") : QString();
    }
    TDataSet* TablaConexion(const QString& t) override
    {
        auto it = linked.find(t);
        return it == linked.end() ? nullptr : it->second.first;
    }
    // Answers from history instead of parsing SQL. The expression needs the form code before the
    // record key on the same line, and a statement without both gets no rows. Matches are
    // prepended, so the one row returned is the last inserted.
    QList<QVariantMap> Consultar(const QString& s) override
    {
        statements << s;
        static const QRegularExpression re(QStringLiteral("CodigoImpreso = '([^']*)'.*ClaveRegistro = '([^']*)'"));
        const auto m = re.match(s);
        QList<QVariantMap> rows;
        for (const QVariantMap& h : history)
            if (m.hasMatch() && h.value(QStringLiteral("CodigoImpreso")) == m.captured(1) &&
                h.value(QStringLiteral("ClaveRegistro")) == m.captured(2))
                rows.prepend(h);
        return rows.mid(0, 1);
    }
    // The text is a heading line followed by name=value lines parted by CR LF. Each line is cut at
    // its first equals sign, so "Clave=A=7" stores "A=7" under "Clave".
    bool InsertSQL(const QString& p) override
    {
        inserts << p;
        QVariantMap row;
        for (const QString& l : p.split(QStringLiteral("\r\n")).mid(1))
            row[l.section(QLatin1Char('='), 0, 0)] = l.section(QLatin1Char('='), 1);
        history << row;
        return true;
    }
    int ContadorLinea(const QString&, const QString&) override { return static_cast<int>(history.size()) + 1; }
    QString CodigoUsuario() override { return QStringLiteral("ANA"); }
    // The hook runs before the name is returned, so a test can act in the middle of a run, for
    // example by setting cancel.
    QString NombreEmpresa() override
    {
        if (onCompanyName)
            onCompanyName();
        return QStringLiteral("Kessar S.L.");
    }
    bool& CancelarProceso() override { return cancel; }
    // Of printerTemplate only dialogAnswer is taken over. The raw pointer names the last printer
    // made and is good only while the engine keeps that printer.
    std::unique_ptr<TImpresora> CrearImpresora() override
    {
        auto p = std::make_unique<FakePrinter>();
        p->dialogAnswer = printerTemplate.dialogAnswer;
        printer = p.get();
        ++printersMade;
        return p;
    }
};

// Documents keyed by CodigoTemporal, with their lines.
struct Documents {
    TClientDataSet temporal;
    TClientDataSet lineas;
    // The flags add optional fields, which must be defined before CreateDataSet. add looks them up
    // with FindField and so works with or without them.
    explicit Documents(bool copies = false, bool forms = false, bool memo = false)
    {
        temporal.MutableFieldDefs() << TFieldDef{"CodigoTemporal", ftInteger} << TFieldDef{"Serie", ftString, 4}
                                    << TFieldDef{"Numero", ftInteger} << TFieldDef{"Cliente", ftString, 40}
                                    << TFieldDef{"Total", ftFloat};
        if (copies)
            temporal.MutableFieldDefs() << TFieldDef{"NumeroCopias", ftInteger};
        if (forms)
            temporal.MutableFieldDefs() << TFieldDef{"CodigoImpreso", ftString, 20};
        temporal.CreateDataSet();
        temporal.SetIndexFieldNames(QStringLiteral("CodigoTemporal"));
        lineas.MutableFieldDefs() << TFieldDef{"CodigoTemporal", ftInteger} << TFieldDef{"Linea", ftInteger}
                                  << TFieldDef{"LineaMemo", ftInteger}
                                  << TFieldDef{"Descripcion", memo ? ftMemo : ftString, memo ? 0 : 60}
                                  << TFieldDef{"Importe", ftFloat} << TFieldDef{"Instrucciones", ftString, 60};
        lineas.CreateDataSet();
        lineas.SetIndexFieldNames(QStringLiteral("CodigoTemporal;Linea;LineaMemo"));
    }
    // Numero repeats the code, and line n gets the text "Linea n" and the amount n. NumeroCopias
    // stays unset when copies is an invalid QVariant.
    void add(int code, const QString& client, int lines = 0, QVariant copies = QVariant(), QString form = QString())
    {
        temporal.Append();
        temporal.FieldByName(QStringLiteral("CodigoTemporal"))->SetAsInteger(code);
        temporal.FieldByName(QStringLiteral("Serie"))->SetAsString(QStringLiteral("A"));
        temporal.FieldByName(QStringLiteral("Numero"))->SetAsInteger(code);
        temporal.FieldByName(QStringLiteral("Cliente"))->SetAsString(client);
        if (TField* f = temporal.FindField(QStringLiteral("NumeroCopias")); f && copies.isValid())
            f->SetAsVariant(copies);
        if (TField* f = temporal.FindField(QStringLiteral("CodigoImpreso")))
            f->SetAsString(form);
        temporal.Post();
        for (int l = 1; l <= lines; ++l)
            line(code, l, QStringLiteral("Linea %1").arg(l), l);
    }
    void line(int code, int l, const QString& text, double amount, const QString& inst = QString())
    {
        lineas.AppendRecord({code, l, 0, text, amount, inst});
    }
    // The engine is given pointers, so the tables have to live as long as it uses them.
    void attach(TMotorImpreso& m)
    {
        m.SetTablas(&temporal, &lineas, QStringLiteral("CodigoTemporal"), QStringLiteral("CodigoTemporal;Linea;LineaMemo"));
    }
};

// The hand-over record is shared by the whole program. Setting all four fields each time keeps
// values of an earlier test from leaking into this one.
inline void HandOver(const QString& code, bool preview = false, const QString& caller = QString())
{
    EntregaImpreso().CodigoFormatoImpreso = code;
    EntregaImpreso().VistaPrevia = preview;
    EntregaImpreso().SinDialogoImpresora = false;
    EntregaImpreso().FormularioLlamador = caller;
}
