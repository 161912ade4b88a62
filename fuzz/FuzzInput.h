#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Reads a fuzzer's bytes as pieces: single bytes for choices, 8 bytes as a
// double, and UTF-8 text up to a newline or the end. Seeds stay readable.
class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    double Double()
    {
        double d = 0;
        const size_t n = sizeof d <= m_size - m_pos ? sizeof d : m_size - m_pos;
        std::memcpy(&d, m_data + m_pos, n);
        m_pos += n;
        return d;
    }
    QString Line()
    {
        const size_t start = m_pos;
        while (m_pos < m_size && m_data[m_pos] != '\n')
            ++m_pos;
        const QString s = QString::fromUtf8(reinterpret_cast<const char *>(m_data + start),
                                            qsizetype(m_pos - start));
        if (m_pos < m_size)
            ++m_pos;
        return s;
    }
    QString Rest()
    {
        const QString s = QString::fromUtf8(reinterpret_cast<const char *>(m_data + m_pos),
                                            qsizetype(m_size - m_pos));
        m_pos = m_size;
        return s;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};
