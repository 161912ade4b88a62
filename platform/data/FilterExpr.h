#pragma once

#include "platform/rtl/Variant.h"

#include <QString>
#include <memory>
#include <vector>

namespace data {

class TDataSet;

// A dataset filter compiled against the dataset's fields: comparisons of a
// field with a constant, AND, OR, NOT and parentheses. Constants are
// converted to their field's type once, so evaluating a record is a walk of
// the tree with one VarCompare per comparison.
class FilterExpr
{
public:
    // Raises rtl::EDatabaseError for a syntax error or an unknown field.
    static std::unique_ptr<FilterExpr> Compile(const QString &text, const TDataSet &dataSet);

    bool Matches(const std::vector<rtl::Variant> &values) const;

    enum class Kind
    {
        Compare,
        IsNull,
        And,
        Or,
        Not
    };
    enum class Op
    {
        Eq,
        Ne,
        Lt,
        Gt,
        Le,
        Ge
    };

    FilterExpr(Kind kind) : m_kind(kind) {}

private:
    friend class FilterParser;

    Kind m_kind;
    Op m_op = Op::Eq;
    int m_field = -1;
    bool m_negate = false; // IsNull: IS NOT NULL
    rtl::Variant m_constant;
    std::unique_ptr<FilterExpr> m_left, m_right;
};

} // namespace data
