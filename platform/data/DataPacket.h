#pragma once

#include <QString>

namespace data {

class TDataSet;

// The XML data packet of client datasets:
//
//   <?xml version="1.0" standalone="yes"?>
//   <DATAPACKET Version="2.0"><METADATA><FIELDS>
//     <FIELD attrname="TEX_EROR" fieldtype="bin.hex" SUBTYPE="Text" WIDTH="1"/>
//   </FIELDS><PARAMS/></METADATA>
//   <ROWDATA><ROW TEX_EROR="..."/></ROWDATA></DATAPACKET>
//
// Field types: string (WIDTH; SUBTYPE="FixedChar" for fixed text),
// string.uni, i1, ui1, i2, ui2, i4, ui4, i8, r4, r8 (SUBTYPE="Money" for
// currency), fixed and fixedFMT (WIDTH and DECIMALS), date, time,
// dateTime, SQLdateTime, boolean, and bin.hex with SUBTYPE Text (memo),
// WideText (wide memo) or Binary (blob, its value in base64). An
// auto-increment field is i4 with SUBTYPE="Autoinc". A row leaves out the
// attribute of a null value.
//
// Value texts: numbers with a '.' decimal point, dates as YYYYMMDD, times as
// HH:MM:SSmmm, date-times as YYYYMMDDTHH:MM:SSmmm, Booleans TRUE/FALSE.

// The dataset's fields and every record it holds, in dataset order,
// whatever its filter; pending deletes are left out and the change log is
// not written. The dataset must be open.
QString SaveToXml(const TDataSet &dataSet);

// Replaces the dataset's records by the packet's rows and opens it on the
// first row, with an empty change log. A dataset with no fields gets the
// packet's fields; one with fields keeps them, each taking the packet
// column of its name (ignoring case), and the packet's other columns are
// ignored. A packet that is not well-formed, does not have this shape,
// lacks a field the dataset declares, or holds a value that does not read
// as its type raises rtl::EDatabaseError naming the fault; the dataset is
// then left closed and empty.
void LoadFromXml(TDataSet &dataSet, const QString &xml);

} // namespace data
