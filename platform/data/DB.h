#pragma once
// The vocabulary of the class library's data-access layer: field types and
// kinds, dataset states, locate options, the event signatures every dataset
// and field offers, and the English error texts that the framework's error
// translation recognises. Keep this header light: it is included by every
// unit that touches a dataset.
#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>

class TDataSet;
class TField;

// Field types, in the class library's order (the names are what the program
// stores and compares, see FieldTypeName).
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftVariant,
    ftGuid,
    ftWideMemo,
};

// "ftString", "ftInteger" ... as the class library spells them.
QString FieldTypeName(TFieldType t);

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

enum TDataSetState {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsSetKey,
    dsCalcFields,
    dsFilter,
    dsOldValue,
};

// Provider flags of a field: how the field takes part in writing a row back.
enum TProviderFlag { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };
using TProviderFlags = int;

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

enum TFilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = int;

// What a dataset's error handler asks for after a failed post, delete or edit.
enum TDataAction { daFail, daAbort, daRetry };

// The events data sources and data-aware controls are told about.
enum TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    dePropertyChange,
    deFieldListChange,
    deFocusControl,
};

// A bookmark: opaque bytes naming one record of a dataset.
using TBookmark = QByteArray;

// Event signatures. An event is "assigned" when the std::function holds a
// target, so code can install its own handler only where none is set:
//     if (!ds->BeforePost) ds->BeforePost = ...;
using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;
using TDataSetErrorEvent = std::function<void(TDataSet* DataSet, Exception& E, TDataAction& Action)>;
using TFieldNotifyEvent = std::function<void(TField* Sender)>;
using TFieldGetTextEvent = std::function<void(TField* Sender, QString& Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField* Sender, const QString& Text)>;

// The class library's dataset messages. The framework's error translation
// looks for these texts, so they are kept word for word.
namespace dbmsg {
inline const char* const NotEditing = "Dataset not in edit or insert mode";
inline const char* const DataSetClosed = "Cannot perform this operation on a closed dataset";
inline const char* const DataSetOpen = "Cannot perform this operation on an open dataset";
inline const char* const DataSetEmpty = "Cannot perform this operation on an empty dataset";
inline const char* const DataSetReadOnly = "Cannot modify a read-only dataset";
inline const char* const FieldRequired = "Field %1 must have a value";
inline const char* const FieldNotFound = "Field '%1' not found";
inline const char* const FieldReadOnly = "Field '%1' cannot be modified";
inline const char* const FieldAccessError = "Cannot access field '%1' as type %2";
inline const char* const RecordNotFound = "Record not found";
inline const char* const KeyViolation = "Key violation";
inline const char* const RecordChanged =
    "Record/Key Deleted: the row was changed or deleted by another user since it was read";
inline const char* const NoUpdateKey = "Insufficient key column information for updating or refreshing";
inline const char* const NoBaseTable = "Insufficient base table information for updating or refreshing";
inline const char* const InvalidBoolValue = "'%1' is not a valid boolean value for field '%2'";
inline const char* const LookupInfoError = "Lookup information for field '%1' is incomplete";
inline const char* const FieldTypeMismatch = "Field '%1' is not of the expected type";
inline const char* const CircularDataLink = "Circular datalinks are not allowed";
inline const char* const NoSQLStatement = "No SQL statement available";
inline const char* const MissingConnection = "Missing Connection or ConnectionString";
inline const char* const FilterSyntax = "Filter expression incorrectly formatted: %1";
}  // namespace dbmsg

// Raises EDatabaseError with the text, prefixed by the component's name
// ("Table1: Field 'X' not found") when the component has one, as the class
// library does.
[[noreturn]] void DatabaseError(const QString& message, const QObject* component = nullptr);
