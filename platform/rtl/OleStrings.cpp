/*
 * Builds and frees two kinds of UTF-16 string whose pointer addresses the first character, with
 * bookkeeping just below it and a zero after the text. A BSTR is preceded by its length in bytes
 * and is freed outright; a UnicodeString is preceded by a header holding a reference count and a
 * length in characters. Each must go back through its own release function, which steps back to
 * the start of the malloc block.
 */
#include "OleStrings.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace rtl {

namespace {
uint32_t length16(const char16_t *s)
{
    uint32_t n = 0;
    while (s[n])
        ++n;
    return n;
}

UnicodeStringHeader *header(UnicodeString s)
{
    return reinterpret_cast<UnicodeStringHeader *>(reinterpret_cast<char *>(s) -
                                                   sizeof(UnicodeStringHeader));
}

std::atomic_ref<int32_t> refOf(UnicodeString s)
{
    return std::atomic_ref<int32_t>(header(s)->refCount);
}
} // namespace

BSTR SysAllocStringLen(const char16_t *text, uint32_t length)
{
    // Prefix, text and terminator: 3 characters take 4 + 6 + 2 = 12 bytes.
    const size_t bytes = sizeof(uint32_t) + size_t(length) * 2 + 2;
    auto *block = static_cast<char *>(std::malloc(bytes));
    if (!block)
        throw std::bad_alloc();
    const uint32_t byteLength = length * 2;
    std::memcpy(block, &byteLength, sizeof byteLength);
    auto *chars = reinterpret_cast<char16_t *>(block + sizeof(uint32_t));
    // Null text gives a zero-filled string of the requested length.
    if (text)
        std::memcpy(chars, text, size_t(length) * 2);
    else
        std::memset(chars, 0, size_t(length) * 2);
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(const char16_t *text)
{
    // Null stays null, while empty text gets a real block.
    return text ? SysAllocStringLen(text, length16(text)) : nullptr;
}

void SysFreeString(BSTR s)
{
    if (s)
        std::free(reinterpret_cast<char *>(s) - sizeof(uint32_t));
}

uint32_t SysStringLen(BSTR s)
{
    if (!s)
        return 0;
    uint32_t byteLength;
    // Read from the prefix, so embedded zeros count as text.
    std::memcpy(&byteLength, reinterpret_cast<char *>(s) - sizeof(uint32_t), sizeof byteLength);
    return byteLength / 2;
}

BSTR BStrFromQString(const QString &s)
{
    return SysAllocStringLen(reinterpret_cast<const char16_t *>(s.utf16()), uint32_t(s.size()));
}

QString QStringFromBStr(BSTR s)
{
    return s ? QString::fromUtf16(s, SysStringLen(s)) : QString();
}

UnicodeString UStrFromQString(const QString &s)
{
    const size_t bytes = sizeof(UnicodeStringHeader) + size_t(s.size()) * 2 + 2;
    auto *block = static_cast<char *>(std::malloc(bytes));
    if (!block)
        throw std::bad_alloc();
    auto *h = reinterpret_cast<UnicodeStringHeader *>(block);
    h->codePage = 1200;
    h->elemSize = 2;
    // The caller owns this first reference.
    h->refCount = 1;
    h->length = int32_t(s.size());
    auto *chars = reinterpret_cast<char16_t *>(block + sizeof(UnicodeStringHeader));
    std::memcpy(chars, s.utf16(), size_t(s.size()) * 2);
    chars[s.size()] = 0;
    return chars;
}

void UStrAddRef(UnicodeString s)
{
    // A negative count marks a string that is neither counted nor freed.
    if (s && header(s)->refCount >= 0)
        refOf(s).fetch_add(1);
}

void UStrRelease(UnicodeString s)
{
    if (!s || header(s)->refCount < 0)
        return;
    // fetch_sub returns the previous count, so 1 means the last reference has gone.
    if (refOf(s).fetch_sub(1) == 1)
        std::free(header(s));
}

int32_t UStrRefCount(UnicodeString s)
{
    return s ? header(s)->refCount : 0;
}

QString QStringFromUStr(UnicodeString s)
{
    return s ? QString::fromUtf16(s, header(s)->length) : QString();
}

} // namespace rtl
