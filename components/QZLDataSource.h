#pragma once
// The data source the windows place between a keyed table and its grid.
// Every time its data set moves or changes it restricts each detail table of
// the same owner (each TQZLTable whose MasterSource is this data source) to
// the rows whose leading index fields equal the master fields of the current
// master row, by the detail's SetRange. It also knows the grid that shows it
// and asks that grid to place its scroll thumb.
//
// Life: create it with its owner, set DataSet and the owner's handlers
// (OnDataChange, OnStateChange), then call Loaded() as form streaming would:
// Loaded puts the data source's own handlers in front of the owner's.
#include "platform/data/DataSource.h"

#include <QPointer>

class TDBGrid;
class TQZLTable;

class TQZLDataSource : public TDataSource {
    Q_OBJECT
public:
    explicit TQZLDataSource(QObject* owner = nullptr);
    ~TQZLDataSource() override;

    virtual void Loaded();
    // Applies the master fields to one detail table.
    void actualizarTableDetail(TQZLTable* TableDetail);

    // The grid showing this data source (set by the grid). A grid that
    // declares the invokable method SetScrollPosicion() is asked to place its
    // scroll thumb on every data change.
    TDBGrid* MyGrid() const;
    void SetMyGrid(TDBGrid* grid);

    bool AplicandoSetRange = false;      // a range is being set: state changes are held back
    bool AsignandoDisplayWidth = false;  // a reload is restoring field display widths

private:
    void AplicarMasterDetail(QObject* Sender, TField* Field);
    void StateChangeDataSource(QObject* Sender);
    void Aplicar(TField* campo, TQZLTable* unica);

    TDataChangeEvent FOldDataChangeEvent;
    TNotifyEvent FOldStateChangeEvent;
    QPointer<QObject> fMyGrid;  // a TDBGrid
};
