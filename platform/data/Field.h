#pragma once

#include "platform/rtl/Variant.h"

#include <QFlags>
#include <QString>
#include <cstdint>

namespace data {

class TDataSet;

// Data types of fields and parameters, with the platform's names.
enum TFieldType
{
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
    ftBlob,
    ftMemo,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftShortint,
    ftByte,
    ftLongWord,
    ftSingle,
    ftWideMemo,
    ftFMTBcd,
    ftTimeStamp,
    ftAutoInc
};

// The platform's name of a type ("ftInteger"), for messages and packets.
QString FieldTypeName(TFieldType type);
// Text kinds: string, fixed char, wide string, memo, wide memo.
bool IsTextType(TFieldType type);

// A fixed-point (ftBCD) value is held as a signed 64-bit count of 1/10000:
// -922337203685477.5808 to 922337203685477.5807. Every way in (a value set
// on the field, a data packet read) checks these limits after scaling and
// rounding.
constexpr int64_t kBcdMinScaled = INT64_MIN;
constexpr int64_t kBcdMaxScaled = INT64_MAX;

// Whether the dataset itself generates a field's value when a row is added.
enum TAutoGenerateValue
{
    arNone,
    arAutoInc, // a sequential value: AutoIncrementSeed, then + AutoIncrementStep
    arDefault
};

// How a field takes part in the changes applied to the database.
enum TProviderFlag
{
    pfInUpdate = 0x1, // written by inserts and updates
    pfInWhere = 0x2,  // compared in the WHERE of updates and deletes
    pfInKey = 0x4,    // part of the row's key
    pfHidden = 0x8    // not shown to clients
};
Q_DECLARE_FLAGS(TProviderFlags, TProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TProviderFlags)

// A column of a dataset. The field holds no value itself: it reads and
// writes the dataset's current record (or the record being edited), so one
// TField serves every row.
//
// Values are converted to the field's type when they are set: integers of
// the field's width (out of range fails with EDatabaseError), doubles,
// currency (ftBCD, 4 decimals), date-times (ftDate keeps the day, ftTime
// the time of day), Booleans and texts. Empty and null both clear the
// field. A text longer than Size is stored whole: nothing is cut and
// nothing refused, so callers that need a limit cut the text themselves.
//
// The As... getters give the platform's defaults for a null field: "", 0,
// 0.0, 0 (a date-time), False. Value gives Null.
class TField
{
public:
    TField(TDataSet *dataSet, int index, const QString &fieldName, TFieldType dataType, int size,
           bool required);

    TDataSet *DataSet() const { return m_dataSet; }
    int Index() const { return m_index; } // position in the dataset's fields, from 0
    const QString &FieldName() const { return m_fieldName; }
    TFieldType DataType() const { return m_dataType; }
    int Size() const { return m_size; } // declared width of text fields; 0 otherwise
    const QString &DisplayLabel() const
    {
        return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel;
    }
    void SetDisplayLabel(const QString &label) { m_displayLabel = label; }

    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    // A read-only field refuses values set through it (EDatabaseError);
    // rows loaded into the dataset and generated values still fill it.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    TAutoGenerateValue AutoGenerateValue() const { return m_autoGenerate; }
    void SetAutoGenerateValue(TAutoGenerateValue v) { m_autoGenerate = v; }
    int64_t AutoIncrementSeed() const { return m_autoIncSeed; }
    int64_t AutoIncrementStep() const { return m_autoIncStep; }
    void SetAutoIncrementSeed(int64_t seed) { m_autoIncSeed = seed; }
    void SetAutoIncrementStep(int64_t step) { m_autoIncStep = step; }
    // Default: pfInUpdate | pfInWhere.
    TProviderFlags ProviderFlags() const { return m_providerFlags; }
    void SetProviderFlags(TProviderFlags flags) { m_providerFlags = flags; }
    // Written by the inserts and updates built from the change log.
    bool InUpdate() const { return m_providerFlags.testFlag(pfInUpdate); }

    // A database-generated counter: arAutoInc with the given seed and step,
    // read-only, left out of inserts and updates (pfInUpdate cleared).
    void MakeAutoIncrement(int64_t seed = 1, int64_t step = 1);
    // Back to an ordinary writable field: no generation, not read-only,
    // written by inserts and updates.
    void MakeOrdinary();

    // The current record's value; Null when null or when there is no
    // current record.
    rtl::Variant Value() const;
    // Needs the dataset in dsEdit or dsInsert (EDatabaseError otherwise).
    void SetValue(const rtl::Variant &value);
    bool IsNull() const;
    void Clear(); // sets Null; same rules as SetValue

    QString AsString() const;
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    rtl::TDateTime AsDateTime() const;
    bool AsBoolean() const;
    // An empty text clears a field that is not a text field.
    void SetAsString(const QString &v);
    void SetAsInteger(int32_t v);
    void SetAsLargeInt(int64_t v);
    void SetAsFloat(double v);
    void SetAsDateTime(rtl::TDateTime v);
    void SetAsBoolean(bool v);

    // The value as this field stores it: the conversion SetValue applies,
    // without touching any record. Raises the conversion's error.
    rtl::Variant Convert(const rtl::Variant &value) const;

private:
    TDataSet *m_dataSet;
    int m_index;
    QString m_fieldName;
    QString m_displayLabel;
    TFieldType m_dataType;
    int m_size;
    bool m_required;
    bool m_readOnly = false;
    TAutoGenerateValue m_autoGenerate = arNone;
    int64_t m_autoIncSeed = 1;
    int64_t m_autoIncStep = 1;
    TProviderFlags m_providerFlags = TProviderFlags(pfInUpdate | pfInWhere);
};

} // namespace data
