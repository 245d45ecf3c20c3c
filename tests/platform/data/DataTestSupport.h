#pragma once
// A small in-memory table of operators for the dataset tests.
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/ClientDataSet.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace datatest {

inline std::string s(const QString& q) { return q.toStdString(); }

// Codigo, Nombre, Horas, Importe, Fecha, Activo; four rows in code order.
inline void fillOperarios(TClientDataSet* ds)
{
    ds->setObjectName(QStringLiteral("Operarios"));
    auto& d = ds->MutableFieldDefs();
    d << TFieldDef{QStringLiteral("Codigo"), ftString, 10} << TFieldDef{QStringLiteral("Nombre"), ftString, 40}
      << TFieldDef{QStringLiteral("Horas"), ftInteger} << TFieldDef{QStringLiteral("Importe"), ftFloat}
      << TFieldDef{QStringLiteral("Fecha"), ftDateTime} << TFieldDef{QStringLiteral("Activo"), ftBoolean};
    ds->CreateDataSet();
    ds->AppendRecord({"0001", "Ávila", 8, 12.5, VarFromDateTime(EncodeDate(2024, 3, 15)), true});
    ds->AppendRecord({"0002", "bilbao", 6, 0.25, VarFromDateTime(EncodeDateTime(2024, 3, 16, 8, 30, 0)), false});
    ds->AppendRecord({"0003", "avila", 7, -3.0, Null(), true});
    ds->AppendRecord({"0004", "Zaragoza", 0, 1000.0, VarFromDateTime(EncodeDate(2023, 12, 31)), false});
    ds->First();
}

inline std::unique_ptr<TClientDataSet> operarios(QObject* owner = nullptr)
{
    auto ds = std::make_unique<TClientDataSet>(owner);
    fillOperarios(ds.get());
    return ds;
}

// The message of the exception a statement raises ("" when none).
template <typename F>
std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message.toStdString();
    }
    return std::string();
}

}  // namespace datatest
