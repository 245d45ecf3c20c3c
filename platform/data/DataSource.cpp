/*
 * Passes a dataset's events on to the links of its controls, then to the source's own handlers and
 * Qt signals. TDataSource caches the state its links see, and a disabled source or a missing
 * dataset counts as inactive. Each TDataLink derives its active and editing flags from that state
 * and turns events into virtual calls. TFieldDataLink adds a field looked up by name and a flag
 * for a value typed but not yet written. Sources and links do not own each other, so whichever
 * goes first detaches itself.
 */
#include "platform/data/DataSource.h"

#include <QWidget>

// ====================================================================== TDataSource

TDataSource::TDataSource(QObject* owner) : QObject(owner) {}

TDataSource::~TDataSource()
{
    if (m_dataSet)
        m_dataSet->removeObserver(this);
    // The links are told from a copy, since their handlers may change m_links. Telling them is
    // needed because their QPointers are not yet cleared while this destructor body runs.
    const auto links = m_links;
    for (TDataLink* l : links)
        l->dataSourceDestroyed();
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->removeObserver(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addObserver(this);
    // This reports only a change of state. Two datasets that are both browsing look alike to it,
    // so the block below announces the new data separately.
    updateState();
    if (m_state != dsInactive) {
        const auto links = m_links;
        for (TDataLink* l : links)
            l->dataEvent(deDataSetChange, nullptr);
        if (OnDataChange)
            OnDataChange(this, nullptr);
        emit dataChanged(nullptr);
    }
}

void TDataSource::SetEnabled(bool enabled)
{
    // The dataset itself stays open; its links merely see dsInactive until the source is enabled
    // again.
    m_enabled = enabled;
    updateState();
}

void TDataSource::Edit()
{
    // Only a browsing dataset is put in edit state, so a call during an edit or insert changes
    // nothing.
    if (AutoEdit && m_dataSet && m_dataSet->State() == dsBrowse)
        m_dataSet->Edit();
}

bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const { return dataSet && m_dataSet == dataSet; }

void TDataSource::addLink(TDataLink* link)
{
    if (!m_links.contains(link))
        m_links.append(link);
}

void TDataSource::removeLink(TDataLink* link) { m_links.removeAll(link); }

void TDataSource::updateState()
{
    const TDataSetState s = m_enabled && m_dataSet ? m_dataSet->State() : dsInactive;
    if (s == m_state)
        return;
    // Stored before anyone is told, because the links read State() while handling the event.
    m_state = s;
    // A handler may remove links, even destroy them. The loop walks a copy and skips those no
    // longer in m_links.
    const auto links = m_links;
    for (TDataLink* l : links)
        if (m_links.contains(l))
            l->dataEvent(deUpdateState, nullptr);
    if (OnStateChange)
        OnStateChange(this);
    emit stateChanged();
}

void TDataSource::dataSetEvent(TDataEvent event, TField* field)
{
    // Handled before the inactive test, because this event is what brings the source out of the
    // inactive state.
    if (event == deUpdateState) {
        updateState();
        return;
    }
    if (m_state == dsInactive)
        return;
    const auto links = m_links;
    for (TDataLink* l : links)
        if (m_links.contains(l))
            l->dataEvent(event, field);
    switch (event) {
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
        // Only deFieldChange names a field; for the other changes the handlers get null, meaning
        // the whole record or dataset.
        TField* f = event == deFieldChange ? field : nullptr;
        if (OnDataChange)
            OnDataChange(this, f);
        emit dataChanged(f);
        break;
    }
    // The links have already written their pending values by now, so OnUpdateData runs after them.
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(this);
        break;
    default:
        break;
    }
}

void TDataSource::dataSetDestroyed()
{
    // Cleared first, so that updateState does not ask a dying dataset for its state.
    m_dataSet = nullptr;
    updateState();
}

// ====================================================================== TDataLink

TDataLink::~TDataLink()
{
    if (m_dataSource)
        m_dataSource->removeLink(this);
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (m_dataSource == source)
        return;
    if (m_dataSource)
        m_dataSource->removeLink(this);
    m_dataSource = source;
    if (m_dataSource)
        m_dataSource->addLink(this);
    // The active flag goes first because updateEditing depends on it.
    setActive(m_dataSource && m_dataSource->State() != dsInactive);
    updateEditing();
}

TDataSet* TDataLink::DataSet() const { return m_dataSource ? m_dataSource->DataSet() : nullptr; }

void TDataLink::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    ActiveChanged();
}

void TDataLink::updateEditing()
{
    // dsSetKey counts as editing too, since the controls then take typed key values. A change of
    // ReadOnly shows only when this is next evaluated.
    const bool editing = m_active && !ReadOnly && m_dataSource &&
                         (m_dataSource->State() == dsEdit || m_dataSource->State() == dsInsert ||
                          m_dataSource->State() == dsSetKey);
    if (editing == m_editing)
        return;
    m_editing = editing;
    EditingChanged();
}

bool TDataLink::Edit()
{
    if (!ReadOnly && m_dataSource)
        m_dataSource->Edit();
    // m_editing is not set here but by the deUpdateState event that comes back through dataEvent.
    return m_editing;
}

void TDataLink::UpdateRecord()
{
    // While set, dataEvent drops field and record changes, so the control's own write does not
    // make it reload halfway. It is cleared on an exception too, or the link would stay deaf to
    // later changes.
    m_updating = true;
    try {
        UpdateData();
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

void TDataLink::dataEvent(TDataEvent event, TField* field)
{
    if (event == deUpdateState) {
        setActive(m_dataSource && m_dataSource->State() != dsInactive);
        updateEditing();
        return;
    }
    // An inactive link reacts to state events only.
    if (!m_active)
        return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (!m_updating)
            RecordChanged(field);
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        DataSetScrolled(0);
        break;
    case deLayoutChange:
    case deFieldListChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(field);
        break;
    default:
        break;
    }
}

// ====================================================================== TFieldDataLink

void TFieldDataLink::SetFieldName(const QString& name)
{
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    updateField();
}

void TFieldDataLink::updateField()
{
    TField* f = nullptr;
    if (Active() && !m_fieldName.isEmpty() && DataSet())
        f = DataSet()->FindField(m_fieldName);
    if (f != m_field) {
        // A value typed for the old field must not be written into the new one, so the pending
        // flag is dropped.
        m_field = f;
        m_modified = false;
        if (OnEditingChange)
            OnEditingChange();
    }
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::Reset()
{
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

bool TFieldDataLink::CanModify() const { return !ReadOnly && m_field && m_field->CanModify(); }

bool TFieldDataLink::EditField()
{
    if (CanModify())
        TDataLink::Edit();
    return Editing();
}

void TFieldDataLink::ActiveChanged()
{
    // The field is looked up first, so OnActiveChange already sees the right one.
    updateField();
    if (OnActiveChange)
        OnActiveChange();
}

void TFieldDataLink::EditingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::LayoutChanged() { updateField(); }

void TFieldDataLink::RecordChanged(TField* field)
{
    if (field && field != m_field)
        return;
    // The dataset may hold a different field object under the same name, so a record-wide change
    // checks the pointer and binds again if it differs.
    if (!field && Active() && DataSet() && m_field != DataSet()->FindField(m_fieldName)) {
        updateField();
        return;
    }
    // The control is about to show the field's value again, so its pending text no longer counts.
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::UpdateData()
{
    if (!m_modified)
        return;
    if (m_field && OnUpdateData)
        OnUpdateData();
    // Reached only if OnUpdateData did not throw; after a failure the value stays pending.
    m_modified = false;
}

void TFieldDataLink::FocusControl(TField* field)
{
    // Only the link bound to the requested field reacts, and only if its Control is a widget.
    if (field && field == m_field)
        if (auto* w = qobject_cast<QWidget*>(Control))
            w->setFocus();
}
