#pragma once
// The data source between a dataset and the controls that show it: it tells
// its data links (data-aware controls, the grid model) and its own events
// OnDataChange / OnStateChange / OnUpdateData of every change of the dataset,
// and offers AutoEdit (a control that starts typing puts the dataset in edit
// state). The same notifications are Qt signals for code that prefers them.
#include "platform/data/DataSet.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class TDataLink;

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TDataChangeEvent = std::function<void(QObject* Sender, TField* Field)>;

class TDataSource : public QObject, public TDataSetObserver {
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool AutoEdit = true;
    // The dataset's state as the controls see it (inactive while disabled).
    TDataSetState State() const { return m_state; }
    // Puts the dataset in edit state when AutoEdit allows it.
    void Edit();
    bool IsLinkedTo(const TDataSet* dataSet) const;

    // Field is the field that changed (deFieldChange), else none.
    TDataChangeEvent OnDataChange;
    TNotifyEvent OnStateChange;
    TNotifyEvent OnUpdateData;

    void addLink(TDataLink* link);
    void removeLink(TDataLink* link);

    void dataSetEvent(TDataEvent event, TField* field) override;
    void dataSetDestroyed() override;

signals:
    void dataChanged(TField* field);
    void stateChanged();

private:
    void updateState();
    TDataSet* m_dataSet = nullptr;
    bool m_enabled = true;
    TDataSetState m_state = dsInactive;
    QList<TDataLink*> m_links;
};

// A connection of one control to a data source.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    bool Active() const { return m_active; }
    bool Editing() const { return m_editing; }
    bool ReadOnly = false;
    // Asks the data source to edit; true when the dataset is now editing.
    bool Edit();
    // Writes the control's pending value into its field (the dataset's UpdateRecord).
    void UpdateRecord();

    void dataEvent(TDataEvent event, TField* field);
    void dataSourceDestroyed() { m_dataSource = nullptr; setActive(false); }

protected:
    virtual void ActiveChanged() {}
    virtual void EditingChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField*) {}
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}
    virtual void FocusControl(TField*) {}

private:
    void setActive(bool active);
    void updateEditing();
    QPointer<TDataSource> m_dataSource;
    bool m_active = false;
    bool m_editing = false;
    bool m_updating = false;
};

// The link of a control bound to one field by name.
class TFieldDataLink : public TDataLink {
public:
    const QString& FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    TField* Field() const { return m_field; }
    // True when the control holds a value not yet written into the field.
    bool Modified() const { return m_modified; }
    void Modify() { m_modified = true; }
    // The control's value is shown again from the field.
    void Reset();
    // Editing is possible: the link is not read-only, the field exists and can
    // be modified.
    bool CanModify() const;
    // As TDataLink::Edit, only when CanModify.
    bool EditField();

    std::function<void()> OnDataChange;
    std::function<void()> OnEditingChange;
    std::function<void()> OnUpdateData;
    std::function<void()> OnActiveChange;
    QObject* Control = nullptr;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;
    void FocusControl(TField* field) override;

private:
    void updateField();
    QString m_fieldName;
    TField* m_field = nullptr;
    bool m_modified = false;
};
