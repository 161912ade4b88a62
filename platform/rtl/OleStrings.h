#pragma once

#include <QString>
#include <cstdint>

// The two string types that cross the module's exported entry points.
//
// BSTR: the OLE wide string, a length-prefixed UTF-16 text. The pointer
// addresses the first character; the 32-bit byte length stands just before
// it and a zero character just after the text. Allocated and freed only
// through the functions below (C heap), so a host and a module built apart
// can free each other's strings.
//
// UnicodeString: the reference-counted UTF-16 string of the runtime that
// host and module share: code page, element size, reference count and
// length stand ahead of the characters. A reference count of -1 marks a
// constant that is never freed.
namespace rtl {

using BSTR = char16_t *;

BSTR SysAllocString(const char16_t *text);
BSTR SysAllocStringLen(const char16_t *text, uint32_t length);
void SysFreeString(BSTR s);
uint32_t SysStringLen(BSTR s); // characters; 0 for a null string

BSTR BStrFromQString(const QString &s);
QString QStringFromBStr(BSTR s); // a null BSTR reads as ""

using UnicodeString = char16_t *;

struct UnicodeStringHeader
{
    uint16_t codePage; // 1200: UTF-16
    uint16_t elemSize; // 2
    int32_t refCount;
    int32_t length; // characters
};

UnicodeString UStrFromQString(const QString &s); // reference count 1
void UStrAddRef(UnicodeString s);
void UStrRelease(UnicodeString s); // frees at zero; constants are kept
int32_t UStrRefCount(UnicodeString s);
QString QStringFromUStr(UnicodeString s); // a null string reads as ""

} // namespace rtl
