#pragma once
// The standard data grid of every window. On a keyed table (TQZLTable) it
// makes the keys and the scroll bar move the table itself, so that they
// cross its blocks (the grid alone only sees the rows held); it keeps a fixed
// row height when asked; and its pop-up menu exports the visible columns to
// a workbook or a CSV file and offers the rows to the AI assistant.
//
// Life: create it with its owner, set its properties, then call Loaded() as
// form streaming would (it adds the pop-up items).
//
// The pop-up items are not this class's alone: TMenuEmergenteRejilla gives
// them to a grid of the platform's class too (a master's grid, whose keys
// stay the platform grid's), and the export and the hand-over to the
// assistant work on any data grid.
#include "platform/core/Seam.h"
#include "platform/data/DBGrid.h"

#include <QMenu>
#include <QPointer>
#include <functional>

class QAction;
class TQZLTable;

// Hands a file to the AI assistant (the framework installs it once the
// assistant exists). Plain: there is no assistant, so the grid's entry stays
// disabled.
class PreguntarIA {
public:
    virtual ~PreguntarIA() = default;
    virtual bool Disponible() const { return false; }
    // Opens the assistant with the attached file and the origin text; the
    // answer comes back in Respuesta.
    virtual void Preguntar(const QString& Archivo, const QString& Origen, QString& Respuesta);
};

// The pop-up menu of a data grid: "Exportar a Excel" and "Preguntar a la IA"
// on top, then the window's own items for the grid after a separator. A
// right click on the grid shows it.
class TMenuEmergenteRejilla : public QObject {
    Q_OBJECT
public:
    // The grid's menu becomes Propio, the window's own, with the two items
    // put on top; without one, a menu of the grid's own that holds the two.
    // Called again for a grid that has its menu (the window made its own
    // after the grid), the two items move to Propio; a null Propio then
    // leaves the grid without a menu.
    static TMenuEmergenteRejilla* Instalar(TDBGrid* Rejilla, QMenu* Propio = nullptr);
    // The grid's, once installed; null before.
    static TMenuEmergenteRejilla* De(const TDBGrid* Rejilla);
    QMenu* Menu() const { return m_menu; }
    QAction* Exportar() const { return m_exportar; }
    QAction* PreguntarIA() const { return m_preguntarIA; }

private:
    explicit TMenuEmergenteRejilla(TDBGrid* Rejilla);
    void Asignar(QMenu* Propio);
    // The items as the grid's data stand when the menu opens.
    void Habilitar();
    TDBGrid* m_rejilla;
    QPointer<QMenu> m_menu;
    // The menu made here for a grid without one of the window's.
    QPointer<QMenu> m_menuPropio;
    QPointer<QAction> m_separador;
    QAction* m_exportar;
    QAction* m_preguntarIA;
};

// The visible columns of any data grid to a workbook or a CSV file. Options
// searched in the upper-cased text: "SINDIALOGO" (no dialog and no message;
// the name is used as given) and "FORMATOCSV". True when the file was
// written.
bool ExportarRejilla(TDBGrid& Rejilla, const QString& NombreFichero, const QString& Opciones);
// Whether there is anything to ask: an assistant and the grid's data open.
bool PuedePreguntarIARejilla(const TDBGrid& Rejilla);
// Hands the grid's visible rows to the AI assistant as a workbook, written
// into a folder of the user's own inside the temporary folder (shared with
// other users) and deleted once the assistant is done with it.
void PreguntarIARejilla(TDBGrid& Rejilla);

class TQZLDBGrid : public TDBGrid {
    Q_OBJECT
public:
    explicit TQZLDBGrid(QWidget* owner = nullptr);
    ~TQZLDBGrid() override;

    virtual void Loaded();

    void SetDataSource(TDataSource* source) override;
    // Switching multiple selection on over a keyed table reopens it reading
    // its whole result, back on the same record.
    void SetOptions(TDBGridOptions options) override;

    int CustomRowHeight() const { return FCustomRowHeight; }
    void SetCustomRowHeight(int value);
    bool UseCustomRowHeight() const { return FUseCustomRowHeight; }
    void SetUseCustomRowHeight(bool value);
    void ApplyRowHeight();

    // The grid's pop-up menu (created by Loaded when the grid has none). A
    // menu given after Loaded takes the grid's two items on top.
    QMenu* PopupMenu() const;
    void SetPopupMenu(QMenu* menu);
    QAction* ExportarAExcelAction() const;
    QAction* PreguntarIAAction() const;

    // ExportarRejilla, PreguntarIARejilla and PuedePreguntarIARejilla on
    // this grid.
    bool ExportarAExcel(const QString& NombreFichero, const QString& Opciones);
    void PreguntarIAGrid();
    bool PuedePreguntarIA() const;

    // Places the scroll thumb at the ends of a keyed table (called by the
    // data source on every data change).
    Q_INVOKABLE void SetScrollPosicion();

    // The scroll requests of the vertical bar as the grid handles them.
    enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
    // True when the request was handled here (the scroll bar's own handling
    // is then not wanted).
    bool Mensaje_VScroll(TScrollCode Code, int Pos, int Min, int Max);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    TQZLTable* Tabla() const;
    void CrearMenuEmergente();

    int FCustomRowHeight = 20;
    bool FUseCustomRowHeight = false;
    // The window's menu given before Loaded.
    QPointer<QMenu> m_popup;
    QPointer<TDataSource> m_source;
};
