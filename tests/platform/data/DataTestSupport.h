#pragma once
// A small in-memory table of operators for the dataset tests.
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/ClientDataSet.h"
#include "tests/support/TestSupport.h"

#include <QMap>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace datatest {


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

// A dataset that holds a window of `block` rows of a result of `total` rows
// (field N = 1 ... total) and reads the others through the fetch hook, as a
// table that reads in blocks does; it counts what it was asked.
class WindowDataSet : public TDataSet {
public:
    WindowDataSet(int total, int block) : m_total(total), m_block(block)
    {
        TFieldDef def;
        def.Name = "N";
        def.DataType = ftInteger;
        MutableFieldDefs().append(def);
    }
    int lo = 0, hi = 0;  // the rows held: N = lo + 1 ... hi
    QMap<TFetchEdge, int> asked;
    using TDataSet::TFetchEdge;

protected:
    void InternalOpen() override { SetRecordset(rows(0, m_block)); }
    bool FetchRows(TFetchEdge edge) override
    {
        ++asked[edge];
        switch (edge) {
        case TFetchEdge::First:
            if (lo == 0)
                return false;
            ReplaceRecords(rows(0, m_block), 1);
            return true;
        case TFetchEdge::Last:
            if (hi == m_total)
                return false;
            ReplaceRecords(rows(m_total - m_block, m_total), m_block);
            SetBofEof(false, true);
            return true;
        case TFetchEdge::Next:
            if (hi == m_total)
                return false;
            ReplaceRecords(rows(hi, hi + m_block), 1);
            SetBofEof(false, false);
            return true;
        case TFetchEdge::Prior:
            if (lo == 0)
                return false;
            ReplaceRecords(rows(lo - m_block, lo), m_block);
            SetBofEof(false, false);
            return true;
        case TFetchEdge::More: {
            const TRecordSetPtr more = rows(hi, hi + m_block, false);
            AppendRecords(*more);
            return !more->rows.empty();
        }
        }
        return false;
    }
    bool CanFetchRows() const override { return hi < m_total; }
    QList<TField*> BookmarkKeyFields() const override { return {FieldByName("N")}; }
    bool GotoKeyNotHeld(const QList<TField*>&, const QVariantList& values) override
    {
        const int n = values.value(0).toInt();
        if (n < 1 || n > m_total)
            return false;
        const int from = std::min(n - 1, m_total - m_block);
        ReplaceRecords(rows(from, from + m_block), n - from);
        return true;
    }

private:
    TRecordSetPtr rows(int from, int to, bool replace = true)
    {
        from = std::max(0, from);
        to = std::min(m_total, to);
        auto rs = std::make_shared<TRecordSet>();
        rs->defs = FieldDefs();
        for (int i = from; i < to; ++i)
            rs->addRow({i + 1});
        if (replace)
            lo = from;
        hi = to;
        return rs;
    }
    int m_total, m_block;
};

}  // namespace datatest
