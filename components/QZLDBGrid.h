#pragma once
// The standard data grid of every window. On a keyed table (TQZLTable) it
// makes the keys and the scroll bar move the table itself, so that they
// cross its blocks (the grid alone only sees the rows held); it keeps a fixed
// row height when asked; and its pop-up menu exports the visible columns to
// a workbook or a CSV file and offers the rows to the AI assistant.
//
// Life: create it with its owner, set its properties, then call Loaded() as
// form streaming would (it adds the pop-up items).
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

    // The grid's pop-up menu (created by Loaded when the grid has none).
    QMenu* PopupMenu() const { return m_popup; }
    void SetPopupMenu(QMenu* menu) { m_popup = menu; }
    QAction* ExportarAExcelAction() const { return m_exportar; }
    QAction* PreguntarIAAction() const { return m_preguntarIA; }

    // Options searched in the upper-cased text: "SINDIALOGO" (no dialog and
    // no message; the name is used as given) and "FORMATOCSV". True when the
    // file was written.
    bool ExportarAExcel(const QString& NombreFichero, const QString& Opciones);
    // Hands the visible rows to the AI assistant as a workbook, written into
    // a folder of the user's own inside the temporary folder (shared with
    // other users) and deleted once the assistant is done with it.
    void PreguntarIAGrid();
    // Whether there is anything to ask: an assistant and an open data set.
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
    void EscribirExportacion(bool csv, const QString& archivo, bool sinDialogo, bool& ok);

    int FCustomRowHeight = 20;
    bool FUseCustomRowHeight = false;
    QPointer<QMenu> m_popup;
    QAction* m_exportar = nullptr;
    QAction* m_preguntarIA = nullptr;
    QPointer<TDataSource> m_source;
};
