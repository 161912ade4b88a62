#pragma once

#include "platform/data/Field.h"
#include "platform/rtl/Variant.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace data {

enum TParamType
{
    ptUnknown,
    ptInput,
    ptOutput,
    ptInputOutput,
    ptResult
};

// A statement or provider parameter: a name, a declared data type, a kind
// and a value (Null until assigned).
//
// The typed setters declare the type they assign, as the platform does:
// SetAsSmallInt makes the parameter ftSmallint, SetAsInteger ftInteger,
// SetAsFloat ftFloat, SetAsDate ftDate, SetAsDateTime ftDateTime,
// SetAsBoolean ftBoolean, SetAsString ftString (an ftFixedChar or
// ftWideString parameter keeps its type). SetValue stores the variant
// itself; when no type is declared yet it declares one from the variant's
// kind (16-bit and smaller: ftSmallint; 32-bit and word: ftInteger;
// 64-bit and 32-bit unsigned: ftLargeint; single and double: ftFloat;
// currency: ftBCD; date: ftDateTime; Boolean: ftBoolean; text: ftString).
// The As... getters of a null parameter give "", 0, 0.0, 0 and False.
class TParam
{
public:
    TParam() = default;
    TParam(const QString &name, TFieldType dataType, TParamType paramType)
        : m_name(name), m_dataType(dataType), m_paramType(paramType)
    {
    }

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType type) { m_dataType = type; }
    TParamType ParamType() const { return m_paramType; }
    void SetParamType(TParamType kind) { m_paramType = kind; }

    const rtl::Variant &Value() const { return m_value; }
    void SetValue(const rtl::Variant &value);
    // Null or empty.
    bool IsNull() const { return m_value.IsNull() || m_value.IsEmpty(); }
    void Clear() { m_value = rtl::Variant::Null(); }

    QString AsString() const;
    int32_t AsSmallInt() const;
    int32_t AsInteger() const;
    double AsFloat() const;
    rtl::TDateTime AsDate() const;
    rtl::TDateTime AsDateTime() const;
    bool AsBoolean() const;
    void SetAsString(const QString &v);
    void SetAsSmallInt(int16_t v);
    void SetAsInteger(int32_t v);
    void SetAsFloat(double v);
    void SetAsDate(rtl::TDate v);
    void SetAsDateTime(rtl::TDateTime v);
    void SetAsBoolean(bool v);

private:
    QString m_name;
    TFieldType m_dataType = ftUnknown;
    TParamType m_paramType = ptUnknown;
    rtl::Variant m_value = rtl::Variant::Null();
};

// A statement's parameter markers, as ParseSqlText finds them.
struct TParsedSql
{
    QString Text;            // each :NAME marker replaced by ?
    QStringList Occurrences; // marker names in text order, repeats included
    QStringList Names;       // distinct names in order of first occurrence
};

// An ordered list of parameters. Names are matched ignoring case. Copies
// are deep: each list owns its parameters, and a TParam pointer stays
// valid until its list is cleared or destroyed.
class TParams
{
public:
    TParams() = default;
    TParams(const TParams &other);
    TParams &operator=(const TParams &other);
    TParams(TParams &&) noexcept = default;
    TParams &operator=(TParams &&) noexcept = default;
    ~TParams() = default;

    int Count() const { return static_cast<int>(m_items.size()); }
    // EIndexError outside 0..Count()-1.
    TParam *Items(int index) const;
    TParam *operator[](int index) const { return Items(index); }
    // EDatabaseError "Parámetro 'X' no encontrado" when there is none.
    TParam *ParamByName(const QString &name) const;
    TParam *FindParam(const QString &name) const; // nullptr when none
    TParam *CreateParam(TFieldType dataType, const QString &name, TParamType paramType);
    void Clear() { m_items.clear(); }

    // Copies the values (and declared types) of the same-named parameters of
    // `source`; parameters it lacks keep theirs.
    void AssignValues(const TParams &source);

    // Finds the :NAME markers of a statement. A name is letters, digits and
    // _; quoted literals ('...', "..."), comments (-- to the line end, /* */)
    // and :: casts hold no markers, and a ':' not followed by a name
    // character is no marker.
    static TParsedSql ParseSqlText(const QString &sql);
    // With doCreate the list is cleared and one input parameter of unknown
    // type is created per distinct name, in order of first occurrence.
    // Returns the text with each marker replaced by ?.
    QString ParseSQL(const QString &sql, bool doCreate);

private:
    std::vector<std::unique_ptr<TParam>> m_items;
};

} // namespace data
