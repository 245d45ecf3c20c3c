// Component structures, order trees, the material check, article trees and
// the colours of work-part progress.
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Graphics.h"
#include "platform/widgets/TOutline.h"
#include "warehouse/AlmacenComun.h"
#include "warehouse/AlmacenSQL.h"
#include "warehouse/TMDAlmacen.h"

#include <QHash>
#include <QTreeWidget>

using namespace almacen;

namespace {

// An item already asked for its children (it may have none).
constexpr int kExpandido = 1;

// Item texts are fields joined with semicolons and counted from 0. In "EJE;R1;10;2;Pieza" field 0
// is "EJE" and field 4 is "Pieza". A field the text does not have comes back empty, which is how
// an item without a sequence or type is recognised.
QString Campo(const QString& texto, int n) { return texto.section(QLatin1Char(';'), n, n); }

// The passes that build a tree level by level: each pass expands every item
// not yet asked, with the question beyond level 20 (once) and the stop
// beyond 100, so a structure that contains itself ends.
struct Construccion {
    QString pregunta, aviso;
    // Adds the children of an item; true when it is the last item to expand.
    std::function<bool(TOutline*, int)> expandir;
    // Which items a pass asks.
    std::function<bool(TOutline*, int)> expandible = [](TOutline*, int) { return true; };

    // The outline must already hold its root, since a pass starts from the items it finds. The
    // build ends with the first pass that adds nothing. Stopping early, by the answer, by depth or
    // because expandir says so, leaves the items added so far and gives the caller no signal.
    void ejecutar(TOutline* o) const
    {
        bool preguntado = false;
        for (bool anadido = true; anadido;) {
            int nivel = 0;
            for (int i = 1; i <= o->ItemCount(); ++i)
                nivel = std::max(nivel, o->Level(i));
            if (nivel > 20 && !preguntado) {
                preguntado = true;
                QString respuesta;
                MensajeConfirmacion(pregunta, QStringLiteral("NO"), respuesta);
                if (respuesta == QLatin1String("SI"))
                    return;
            }
            if (nivel > 100) {
                MensajeAdvertencia(aviso);
                return;
            }
            anadido = false;
            // from the last item back, so the children added after an item
            // leave the positions of those before it as they were
            for (int i = o->ItemCount(); i >= 1; --i) {
                // An item rejected by expandible is not marked, so later passes look at it again.
                if (o->Data(i) == kExpandido || o->HasItems(i) || !expandible(o, i))
                    continue;
                // Marked before asking: an item without components gets no children, so HasItems
                // alone would have it queried again in each later pass.
                o->SetData(i, kExpandido);
                const int antes = o->ItemCount();
                const bool fin = expandir(o, i);
                anadido = anadido || o->ItemCount() > antes;
                if (fin)
                    return;
            }
        }
    }
};

// A keyed table's index and range put back as they were when a scope ends.
class TablaRestaurada {
public:
    // Build it before changing the index, or the changed name is the one put back. Just the index
    // name is kept: the table leaves the scope with no range at all.
    explicit TablaRestaurada(TQZLTable* t) : m_t(t), m_indice(t->IndexName()) {}
    ~TablaRestaurada()
    {
        // An exception leaving a destructor would end the program, so a failed restore is
        // swallowed and the table stays as it was left.
        try {
            m_t->CancelRange();
            if (m_t->IndexName() != m_indice)
                m_t->SetIndexName(m_indice);
        } catch (const std::exception&) {
        }
    }
    TablaRestaurada(const TablaRestaurada&) = delete;
    TablaRestaurada& operator=(const TablaRestaurada&) = delete;

private:
    TQZLTable* m_t;
    QString m_indice;
};

// The versions of an article: the current one and the others, sorted, once each.
QStringList VersionesArticulo(const QString& CodigoArticulo)
{
    const db::Result f =
        Filas(QStringLiteral("SELECT Version, OtrasVersiones FROM ARTICULO   WHERE Codigo = ?"), {CodigoArticulo});
    if (f.rows.isEmpty())
        return {};
    // Both fields become one text with a version per line. Version "B" with OtrasVersiones "A B"
    // ends as A, B.
    QString todas = bd::TextoDe(f.rows[0].value(0)) + QLatin1Char('\n') + bd::TextoDe(f.rows[0].value(1));
    todas.replace(QLatin1Char(' '), QLatin1Char('\n'));
    todas.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    todas.replace(QStringLiteral("·"), QStringLiteral("\n"));
    QStringList v = todas.split(QLatin1Char('\n'));
    // unique drops just neighbouring equals, so the sort must come first. The comparison minds
    // case, so "a" and "A" both stay. Empty pieces are kept: an article with no version gives one
    // empty entry, while an unknown article gives an empty list.
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

}  // namespace

// Item 1 is "article;route" and the items below are "component;route;sequence;quantity;type", so
// fields 0 and 1 name the structure to ask for at each level. "Normal" opens just the assemblies,
// "Nivel 1" stops after the direct components, and other modes open all items. An empty article
// leaves the root alone.
void TMDAlmacen::CreaOutlineArticulo(const QString& CodigoArticulo, const QString& CodigoRuta, const QString& Modo,
                                     TOutline* Outline1)
{
    Outline1->Clear();
    Outline1->Add(CodigoArticulo + QLatin1Char(';') + CodigoRuta);
    if (CodigoArticulo.isEmpty())
        return;
    const bool normal = Modo == QLatin1String("Normal");
    const bool nivel1 = Modo == QLatin1String("Nivel 1");
    Construccion c;
    c.pregunta = QStringLiteral("El árbol de ésta referencia podría tener un desarrollo infinito. ¿Desea abortar la "
                                "construcción del mismo?");
    c.aviso = QStringLiteral("¡El árbol de ésta referencia tiene un desarrollo excesivo!");
    // The root has no type field, so it is let through by its position; without i == 1 a Normal
    // tree would not grow past it.
    c.expandible = [normal](TOutline* o, int i) {
        return !normal || i == 1 || Campo(o->Text(i), 4) == QLatin1String("Conjunto");
    };
    c.expandir = [nivel1](TOutline* o, int i) {
        const QString t = o->Text(i);
        const db::Result filas =
            Filas(QStringLiteral("SELECT CodigoComponente, CodigoRutaComponente, NumeroSecuencia, Cantidad, Tipo    FROM "
                                 "COMPONEN   WHERE CodigoArticulo = ?  AND CodigoRuta = ?"),
                  {Campo(t, 0), Campo(t, 1)});
        for (const QVariantList& f : filas.rows)
            o->AddChild(i, TextosValores(f).join(QLatin1Char(';')));
        // The first pass finds the root alone, so stopping after the first expansion leaves
        // exactly one level of components.
        return nivel1;
    };
    c.ejecutar(Outline1);
}

// The components come from the rows of the order itself, not from COMPONEN. Items hold just a
// component code, and each is looked up again as a parent within the same order. An order that is
// not found, or a table that does not open, leaves the outline empty, without a root.
void TMDAlmacen::CreaOutlineArticuloOF(int NumeroOrden, TOutline* Outline1)
{
    Outline1->Clear();
    if (!AbrirTabla(Orden) || !AbrirTabla(COrden))
        return;
    TablaRestaurada ro(Orden), rc(COrden);
    // A range left by earlier use could hide the order from FindKey.
    Orden->CancelRange();
    if (!Orden->FindKey({NumeroOrden}))
        return;
    Outline1->Add(Orden->FieldByName(QStringLiteral("CodigoArticulo"))->AsString());
    Construccion c;
    c.pregunta = QStringLiteral("El árbol de ésta referencia podría tener un desarrollo infinito. ¿Desea abortar la "
                                "construcción del mismo?");
    c.aviso = QStringLiteral("¡ El árbol de ésta referencia tiene un desarrollo excesivo !");
    c.expandir = [this, NumeroOrden](TOutline* o, int i) {
        // Equal bounds select the rows of this order and this parent. The next item replaces the
        // range, so the rows are read to the end here.
        COrden->SetRange({NumeroOrden, o->Text(i)}, {NumeroOrden, o->Text(i)});
        for (COrden->First(); !COrden->Eof(); COrden->Next())
            o->AddChild(i, COrden->FieldByName(QStringLiteral("CodigoComponente"))->AsString());
        return false;
    };
    c.ejecutar(Outline1);
}

// The children of an order are the orders that the Clave4 index lists under its number. Texts are
// plain numbers, so an item converts back with toInt. Number 0, or a table that does not open,
// leaves the root alone.
void TMDAlmacen::CreaOutlineOF(int NumeroOrden, TOutline* Outline1)
{
    Outline1->Clear();
    Outline1->Add(QString::number(NumeroOrden));
    if (NumeroOrden == 0 || !AbrirTabla(Orden))
        return;
    TablaRestaurada ro(Orden);
    Orden->CancelRange();
    // Set after ro has noted the previous index name, and before the ranges, which are compared
    // with the fields of the index in force.
    Orden->SetIndexName(TModuloDatos::IndexNameReal(Orden, QStringLiteral("Clave4")));
    Construccion c;
    c.pregunta = QStringLiteral("El árbol de ésta Orden podría tener un desarrollo infinito. ¿Desea abortar la "
                                "construcción del mismo?");
    c.aviso = QStringLiteral("¡ El árbol de ésta Orden tiene un desarrollo excesivo !");
    c.expandir = [this](TOutline* o, int i) {
        const int n = o->Text(i).toInt();
        Orden->SetRange({n}, {n});
        for (Orden->First(); !Orden->Eof(); Orden->Next())
            o->AddChild(i, Orden->FieldByName(QStringLiteral("Numero"))->AsString());
        return false;
    };
    c.ejecutar(Outline1);
}

// Fills Outline with the structure and ListaDatos with one entry per item, entry i - 1 for item i.
// The steps depend on each other: build the tree, replace the components the order line changes,
// multiply the quantities downwards, then add type and operation. The root's entry is "1", the
// others read "quantity|type|operation". If a table does not open, both outputs keep what the
// caller had in them.
void TMDAlmacen::ConstruyeEstructuraComponentes(const QString& CodigoArticulo, const QString& CodigoRuta,
                                                const QString& NumeroPedido, const QString& Modo,
                                                bool IncluirEstructurasVariables, TOutline* Outline,
                                                QStringList& ListaDatos)
{
    if (!AbrirTabla(Componente) || !AbrirTabla(CompPedido))
        return;
    CreaOutlineArticulo(CodigoArticulo, CodigoRuta, Modo, Outline);
    const bool cambios = IncluirEstructurasVariables && !NumeroPedido.isEmpty();
    const QString pedido = NumeroPedido.section(QLatin1Char('/'), 0, 0), linea = NumeroPedido.section(QLatin1Char('/'), 1, 1);
    // the change of the order line for an item under its parent
    auto cambio = [&](int i, const QString& camposComponente, const QString& campos) -> QStringList {
        // The row is found by order, line, the parent's article and route, and the item's own code
        // and route. camposComponente decides whether that last pair names the component replaced
        // or its replacement. An empty list means there is no change.
        const QString padre = Outline->Text(Outline->Parent(i)), t = Outline->Text(i);
        const QVariant v = ModuloDatos->ConsultarRegistro(
            CompPedido, QStringLiteral("NumeroRegistro;LineaRegistro;CodigoArticulo;CodigoRuta;") + camposComponente,
            pedido + QLatin1Char(';') + linea + QLatin1Char(';') + Campo(padre, 0) + QLatin1Char(';') + Campo(padre, 1) +
                QLatin1Char(';') + Campo(t, 0) + QLatin1Char(';') + Campo(t, 1),
            campos);
        if (v.isNull() || !v.isValid())
            return {};
        QStringList r;
        for (const QVariant& x : v.toList())
            r << x.toString();
        return r;
    };
    const QString porComponente = QStringLiteral("CodigoComponente;CodigoRutaComponente");
    const QString porNuevo = QStringLiteral("NuevoComponente;CodigoRutaNuevoComponente");

    // Replacing an item adds or deletes children and so shifts the positions after it; the scan
    // therefore starts again from item 2 after each replacement, which also gets the new children
    // checked. The root is not replaced.
    if (cambios) {
        for (bool cambiado = true; cambiado;) {
            cambiado = false;
            for (int i = 2; i <= Outline->ItemCount() && !cambiado; ++i) {
                const QStringList c = cambio(i, porComponente, QStringLiteral("NuevoComponente;CodigoRutaNuevoComponente;NuevoTipo"));
                if (c.isEmpty())
                    continue;
                const QString t = Outline->Text(i);
                const bool conjunto = c.value(2) == QLatin1String("Conjunto");
                // The change is already in place when code and route match and the item has
                // children exactly when the new type is an assembly. Leaving it alone keeps the
                // same change from being applied again.
                if (c.value(0) == Campo(t, 0) && c.value(1) == Campo(t, 1) && Outline->HasItems(i) == conjunto)
                    continue;
                // A part has no structure: the old children go and the text shrinks to the code,
                // without a route.
                if (c.value(2) == QLatin1String("Pieza")) {
                    Outline->DeleteChildren(i);
                    Outline->SetText(i, c.value(0));
                    cambiado = true;
                } else if (conjunto) {
                    // The new assembly gets its direct components, one level. The item and these
                    // children carry no sequence, so componente finds no row for them and their
                    // quantity can come just from a change row.
                    Outline->DeleteChildren(i);
                    Outline->SetText(i, c.value(0) + QLatin1Char(';') + c.value(1));
                    const db::Result filas = Filas(
                        QStringLiteral("SELECT CodigoComponente, CodigoRutaComponente   FROM COMPONEN   WHERE CodigoArticulo = ?"
                                       "  AND CodigoRuta = ?"),
                        {c.value(0), c.value(1)});
                    for (const QVariantList& f : filas.rows)
                        Outline->AddChild(i, bd::TextoDe(f.value(0)) + QLatin1Char(';') + bd::TextoDe(f.value(1)));
                    cambiado = true;
                }
            }
        }
    }

    // the component rows of each parent, read once
    struct FilaComponente {
        QString secuencia, tipo, operacion;
        double cantidad;
    };
    QHash<QString, QList<FilaComponente>> filasDe;
    auto componente = [&](const QString& padre, const QString& secuencia) -> const FilaComponente* {
        // The separator keeps pairs apart: article "A" with route "BC" and article "AB" with route
        // "C" would otherwise share a key.
        const QString clave = Campo(padre, 0) + QChar(1) + Campo(padre, 1);
        auto it = filasDe.find(clave);
        if (it == filasDe.end()) {
            QList<FilaComponente> l;
            const db::Result filas =
                Filas(QStringLiteral("SELECT NumeroSecuencia, Cantidad, Tipo, NumeroOperacion FROM COMPONEN   WHERE "
                                     "CodigoArticulo = ?  AND CodigoRuta = ?"
                                     "  ORDER BY NumeroSecuencia, CodigoComponente, CodigoRutaComponente"),
                      {Campo(padre, 0), Campo(padre, 1)});
            for (const QVariantList& f : filas.rows)
                l << FilaComponente {TextoValor(f.value(0)), bd::TextoDe(f.value(2)), TextoValor(f.value(3)),
                                     bd::NumeroDe(f.value(1))};
            it = filasDe.insert(clave, l);
        }
        // Without a sequence the row cannot be told from its siblings, so none is returned.
        // Callers finish with the pointer before their next lookup, which may insert into the
        // hash.
        if (secuencia.isEmpty())
            return nullptr;
        for (const FilaComponente& f : *it)
            if (f.secuencia == secuencia)
                return &f;
        return nullptr;
    };

    ListaDatos.clear();
    for (int i = 1; i <= Outline->ItemCount(); ++i)
        ListaDatos << QStringLiteral("*");
    // Index 0 relies on the root being there; CreaOutlineArticulo adds one even for an empty
    // article.
    ListaDatos[0] = QStringLiteral("1");
    std::vector<double> cantidades(size_t(Outline->ItemCount() + 1), 0.0);
    cantidades[1] = 1;
    // A parent stands before its children, so its total is ready when they are reached. An
    // assembly used 2 per unit, with a part used 3 per unit, gives the part 1 x 2 x 3 = 6. The
    // quantity of a change goes before that of the component row, and a 0 carries down to the
    // items below.
    for (int i = 2; i <= Outline->ItemCount(); ++i) {
        const int p = Outline->Parent(i);
        const QString t = Outline->Text(i), padre = Outline->Text(p);
        double porUnidad = 0;
        const QStringList c = cambios ? cambio(i, porNuevo, QStringLiteral("NuevaCantidad")) : QStringList();
        if (!c.isEmpty()) {
            porUnidad = Num(c.value(0));
        } else if (const FilaComponente* f = componente(padre, Campo(t, 2))) {
            porUnidad = f->cantidad;
        } else {
            // no row and no change tells the quantity: none rather than another row's
            MensajeAdvertencia(QStringLiteral("¡No se encuentra la cantidad del componente ") + Campo(t, 0) +
                               QStringLiteral(" en la estructura de ") + Campo(padre, 0) + QStringLiteral("!"));
        }
        cantidades[size_t(i)] = cantidades[size_t(p)] * porUnidad;
        ListaDatos[i - 1] = Txt(cantidades[size_t(i)]);
    }
    for (int i = 2; i <= Outline->ItemCount(); ++i) {
        const QString t = Outline->Text(i);
        // These values stay when no component row is found. A change row, read last, overrides
        // both.
        QString tipo = QStringLiteral("Pieza"), operacion = QStringLiteral("0");
        if (const FilaComponente* f = componente(Outline->Text(Outline->Parent(i)), Campo(t, 2))) {
            tipo = f->tipo;
            operacion = f->operacion.isEmpty() ? QStringLiteral("0") : f->operacion;
        }
        if (cambios) {
            const QStringList c = cambio(i, porComponente, QStringLiteral("NuevoTipo;NuevaOperacion"));
            if (!c.isEmpty()) {
                tipo = c.value(0);
                operacion = c.value(1);
            }
        }
        // For example "6|Pieza|10". HayMaterialesDisponibles reads the first part back as a
        // number, so the order and the bars must be kept.
        ListaDatos[i - 1] = Txt(cantidades[size_t(i)]) + QLatin1Char('|') + tipo + QLatin1Char('|') + operacion;
    }
}

// Just the leaves are checked, as an assembly is covered by its components; an article without
// components is its own leaf, at 1 per unit. A leaf needs Cantidad times its quantity: 10 units at
// 3 each need 30, so 25 available adds its entry to the list and makes the answer false. The loop
// goes on after a shortage to list the rest.
bool TMDAlmacen::HayMaterialesDisponibles(const QString& CodigoArticulo, const QString& CodigoRuta,
                                          const QString& CodigoAlmacen, double Cantidad, QString& ListaMateriales)
{
    bool hay = true;
    ListaMateriales.clear();
    TOutline outline;
    QStringList datos;
    ConstruyeEstructuraComponentes(CodigoArticulo, CodigoRuta, QString(), QStringLiteral("Normal"), false, &outline, datos);
    // The warehouse counts just when its control is switched on, and it narrows the stock alone:
    // the pending and reserved quantities are asked without it.
    const bool porAlmacen = Interruptor(QStringLiteral("ControlAlmacenes")) && !CodigoAlmacen.isEmpty();
    QHash<QString, double> disponible;  // a component that appears twice is asked once
    for (int i = 1; i <= outline.ItemCount(); ++i) {
        if (outline.HasItems(i))
            continue;
        const QString linea = datos.value(i - 1);
        double porUnidad = 0;
        if (!TryStrToFloat(linea.section(QLatin1Char('|'), 0, 0), porUnidad))
            porUnidad = 0;
        const QString codigo = Campo(outline.Text(i), 0);
        auto it = disponible.find(codigo);
        if (it == disponible.end()) {
            const double d = StockArticulo(codigo, porAlmacen ? CodigoAlmacen : QString(), QString(), QString(), QString()) +
                             CantidadPteRecibir(codigo, QString(), QString()) + PendienteFabricacion(codigo) -
                             ReservadoFabricacion(codigo) - CantidadPteEnviar(codigo, QString());
            it = disponible.insert(codigo, d);
        }
        if (*it < Cantidad * porUnidad) {
            ListaMateriales += linea + CRLF;
            hay = false;
        }
    }
    return hay;
}

// ------------------------------------------------------------- article trees

namespace {
QTreeWidgetItem* NodoArticulo(QTreeWidget* t, const QString& texto)
{
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        if (t->topLevelItem(i)->text(0) == texto)
            return t->topLevelItem(i);
    return nullptr;
}
}  // namespace

// Articles come one per line. Above 3000 the tree stays empty, as it was cleared before the check;
// exactly 3000 still load. The nodes must be in the tree before FillTreeViewUd, which finds them
// by their text.
void TMDAlmacen::GetTreeViewArticulo(const QString& ListaArticulos, QTreeWidget* TreeView1, const QString& Opciones)
{
    TreeView1->clear();
    if (ListaArticulos.isEmpty())
        return;
    const QStringList lineas = QuitarCRLFFinal(ListaArticulos).split(CRLF);
    if (lineas.size() > 3000) {
        MensajeAdvertencia(QStringLiteral("El número de registros es excesivo. Filtre los datos con la preselección por favor."));
        return;
    }
    QList<QTreeWidgetItem*> nodos;
    for (const QString& l : lineas)
        nodos << new QTreeWidgetItem(QStringList{l});
    TreeView1->addTopLevelItems(nodos);
    if (Opciones.contains(QLatin1String("ConVersiones")) || Opciones.contains(QLatin1String("ConRutas")))
        FillTreeViewUd(ListaArticulos, TreeView1, Opciones);
}

// Returns whether a version or route node was added. Codes without a node are passed over. It can
// be repeated on the same tree, because the earlier version and route nodes are removed first.
bool TMDAlmacen::FillTreeViewUd(const QString& ListaArticulos, QTreeWidget* TreeView1, const QString& Opciones)
{
    if (ListaArticulos.isEmpty())
        return false;
    bool anadido = false;
    for (const QString& codigo : QuitarCRLFFinal(ListaArticulos).split(CRLF)) {
        QTreeWidgetItem* nodo = NodoArticulo(TreeView1, codigo);
        if (!nodo)
            continue;
        // These nodes are inserted at the front, so removing child 0 until another kind appears
        // leaves the other children in place. takeChild hands the node over, hence the delete.
        while (nodo->childCount() > 0 && EsNodoDeHijosDeArticulo(nodo->child(0)))
            delete nodo->takeChild(0);
        if (Opciones.contains(QLatin1String("ConVersiones"))) {
            const QStringList versiones = VersionesArticulo(codigo);
            for (int i = 0; i < versiones.size(); ++i)
                nodo->insertChild(i, new QTreeWidgetItem(QStringList{QStringLiteral("Versión: ") + versiones[i]}));
            anadido = anadido || !versiones.isEmpty();
        }
        if (Opciones.contains(QLatin1String("ConRutas"))) {
            QStringList rutas;
            if (!Filas(QStringLiteral("SELECT CodigoArticulo FROM RUTA   WHERE CodigoArticulo = ?    AND CodigoRuta = ''"),
                       {codigo})
                     .rows.isEmpty())
                rutas << QString();
            const db::Result otras = Filas(QStringLiteral("SELECT DISTINCT CodigoRuta FROM RUTA   WHERE CodigoArticulo = ?"
                                                          "    AND CodigoRuta <> ''  ORDER BY CodigoRuta"),
                                           {codigo});
            for (const QVariantList& f : otras.rows)
                rutas << bd::TextoDe(f.value(0));
            // Inserted from position 0 too, so with both options the routes end up above the
            // versions.
            for (int i = 0; i < rutas.size(); ++i)
                nodo->insertChild(i, new QTreeWidgetItem(QStringList{QStringLiteral("Ruta: ") + rutas[i]}));
            anadido = anadido || !rutas.isEmpty();
        }
    }
    return anadido;
}

// The kind is told by the prefix of the text, which must stay the same as the one FillTreeViewUd
// writes.
bool TMDAlmacen::EsNodoRuta(QTreeWidgetItem* Nodo) const
{
    return Nodo && Nodo->text(0).left(5) == QLatin1String("Ruta:");
}

// Eight characters with the colon. The accented letter calls for QStringLiteral: QLatin1String
// would read its UTF-8 bytes as two characters.
bool TMDAlmacen::EsNodoVersion(QTreeWidgetItem* Nodo) const
{
    return Nodo && Nodo->text(0).left(8) == QStringLiteral("Versión:");
}

bool TMDAlmacen::EsNodoDeHijosDeArticulo(QTreeWidgetItem* Nodo) const { return EsNodoRuta(Nodo) || EsNodoVersion(Nodo); }

// Looking at the first child is enough, since versions and routes are put at the front.
bool TMDAlmacen::EsNodoArticuloConHijos(QTreeWidgetItem* Nodo) const
{
    return Nodo && Nodo->childCount() > 0 && EsNodoDeHijosDeArticulo(Nodo->child(0));
}

bool TMDAlmacen::EsNodoArticulo(QTreeWidgetItem* Nodo) const { return Nodo && !EsNodoDeHijosDeArticulo(Nodo); }

// Other texts, the empty one included, give green. GetBetterColor may adjust the colour when
// fGENEINIC exists; otherwise it is returned as chosen.
int TMDAlmacen::ColorGradoAvance(const QString& GradoAvance) const
{
    TColor c = clGreen;
    if (GradoAvance == QLatin1String("1"))
        c = clBlue;
    else if (GradoAvance == QLatin1String("2"))
        c = clFuchsia;
    else if (GradoAvance == QLatin1String("3"))
        c = clRed;
    return fGENEINIC ? fGENEINIC->GetBetterColor(int(c)) : int(c);
}
