#pragma once
// The Filter text of a dataset, compiled against its fields: comparisons
// (=, <>, !=, <, >, <=, >=) of fields with values or other fields, IS [NOT]
// NULL, [NOT] LIKE (with '%' or '*' for any run and '_' for one character),
// IN (v1, v2 ...), joined by AND, OR and NOT with parentheses. Texts go in
// single quotes (a quote inside doubled); names with blanks in brackets; a
// value may stand in parentheses of its own ("Importe >= ('9.9')").
// "Campo = 'abc*'" matches texts that begin with abc unless
// foNoPartialCompare is set.
#include "platform/data/DB.h"

#include <QString>
#include <memory>

class TDataSet;

namespace dataimpl {

class FilterExpression {
public:
    // EDatabaseError "Filter expression incorrectly formatted: ..." on a
    // syntax error, or the dataset's field-not-found error.
    static std::shared_ptr<FilterExpression> compile(const QString& text, const TDataSet& dataSet,
                                                     TFilterOptions options);
    virtual ~FilterExpression() = default;
    // Evaluated on the record the dataset's fields read.
    virtual bool evaluate() const = 0;
};

}  // namespace dataimpl
