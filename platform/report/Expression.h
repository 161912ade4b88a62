#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace report {

// One piece of an object's text once its [ ] references are told apart.
struct TTextPart
{
    enum Kind
    {
        Literal,    // text printed as it is
        Field,      // [Alias."FIELD"]: the field of the alias's current record
        Variable,   // [name]: a report variable, valued by the report's handler
        PageNumber, // [PAGE#]
        Date,       // [DATE]: the report's date, regional short date format
        Time        // [TIME]: the report's time, regional long time format
    };
    Kind kind = Literal;
    QString text;  // the literal, the alias's user name or the variable's name
    QString field; // the field name of a Field reference
};

// Splits a text at its [ ] references. Inside the brackets: Alias."FIELD",
// PAGE#, DATE or TIME (any case), or the name of a declared variable
// (exactly as declared). Anything else, an unclosed "[" and an empty "[]"
// raise EReportError naming the reference.
std::vector<TTextPart> CompileText(const QString &text,
                                   const std::function<bool(const QString &)> &isVariable);

// A highlight condition over the line number of a data band:
//   or   := and {OR and}          and := not {AND not}
//   not  := NOT not | cmp         cmp := sum [(= <> < > <= >=) sum]
//   sum  := term {(+ -) term}     term := unary {(* DIV MOD) unary}
//   unary:= - unary | atom        atom := integer | <LINE> | ( or )
// Keywords and <LINE> in any case. Values are 64-bit integers; a
// comparison gives 1 or 0, and a non-zero result means true. MOD takes the
// sign of the dividend and DIV cuts toward zero, as Pascal does.
class TCondition
{
public:
    TCondition() = default; // always true
    // Raises EReportError on a syntax error, with the position.
    static TCondition Compile(const QString &text);

    // Raises EReportError on a division by zero or an overflow.
    bool Evaluate(int64_t line) const;
    const QString &Text() const { return m_text; }

private:
    enum class Op : uint8_t
    {
        Push,
        Line,
        Neg,
        Not,
        Add,
        Sub,
        Mul,
        Div,
        Mod,
        Eq,
        Ne,
        Lt,
        Gt,
        Le,
        Ge,
        And,
        Or
    };
    struct Step
    {
        Op op;
        int64_t value = 0;
    };
    friend class ConditionParser;

    QString m_text;
    std::vector<Step> m_code; // postfix order
};

} // namespace report
