/*
 * Splits phrases into words, extracts the WHERE part of a statement, replaces the ordering of a
 * query, and finds datasets and grid columns by name. Keywords are located by plain search in an
 * upper-cased copy, and the positions found are then used on the original text. VerOrden writes
 * caller text into the statement, so it depends on sqlnames::IsOrdering to refuse anything but an
 * ordering.
 */
#include "library/database/GnDatabase.h"

#include "host/data/SClientDataSet.h"
#include "host/data/SQuery.h"
#include "host/data/TDBGrid.h"
#include "library/database/SqlNames.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Application.h"

TArrayPalabras GnDatabase::SepararPalabras(const QString &pStFrase)
{
    TArrayPalabras words;
    QString piece;
    // Trim only decides whether a piece counts; the piece itself is stored untrimmed. Two spaces
    // in a row produce an empty piece, which is dropped.
    const auto endPiece = [&] {
        if (!rtl::Trim(piece).isEmpty())
            words << piece;
        piece.clear();
    };
    for (const QChar c : pStFrase) {
        if (c == QLatin1Char(' '))
            endPiece();
        else
            piece += c;
    }
    endPiece();
    return words;
}

QString GnDatabase::SentenciaWhere(host::SClientDataSet *pQry)
{
    const QString text = pQry->CommandText();
    // ASCII-only upper-casing keeps every position of the original text.
    const QString upper = rtl::UpperCase(text);
    const qsizetype where = upper.indexOf(QLatin1String("WHERE"));
    if (where < 0)
        return QString();
    qsizetype keyword = upper.indexOf(QLatin1String("ORDER BY"));
    if (keyword < 0)
        keyword = upper.indexOf(QLatin1String("GROUP BY"));
    if (keyword < 0)
        return text.mid(where);
    // Up to the keyword, less the one character just before it.
    const qsizetype length = keyword - 1 - where;
    // In "T WHERE A=1 ORDER BY B" where is 2 and keyword is 12, so the length is 9 and the result
    // "WHERE A=1". A keyword found before WHERE gives a negative length and an empty result.
    return length > 0 ? text.mid(where, length) : QString();
}

void GnDatabase::VerOrden(host::SQuery *pQuery, const QString &pStFiltro)
{
    const bool ordering = !rtl::Trim(pStFiltro).isEmpty();
    // Checked before the query is touched: a refused ordering leaves it open with its old text.
    if (ordering && !sqlnames::IsOrdering(pStFiltro))
        throw rtl::Exception(
            QStringLiteral("Ordenamiento no válido para la consulta %1: \"%2\". Solo se admiten "
                           "nombres (también entre comillas dobles o con su tabla, T.COLUMNA), "
                           "números de columna, funciones, paréntesis, COLLATE, ASC, DESC, "
                           "NULLS FIRST, NULLS LAST y comas")
                .arg(pQuery->objectName(), pStFiltro));
    pQuery->Close();
    const QString text = pQuery->Text();
    const qsizetype orderBy = rtl::UpperCase(text).indexOf(QLatin1String("ORDER BY"));
    // The old ordering is cut off first, so repeated calls replace it instead of adding a second
    // one. A blank pStFiltro therefore just removes the ordering.
    if (orderBy >= 0)
        pQuery->SetText(text.left(orderBy));
    if (ordering)
        pQuery->AddSQL(QStringLiteral(" ORDER BY ") + pStFiltro);
    pQuery->Open();
}

// Exchanges a dataset for its namesake in the component registered under its owner's name. A
// dataset without an owner, or whose owner's name has no "_", is returned unchanged; null means
// that the instance or the child was not found.
data::TDataSet *GnDatabase::BuscarDataset(data::TDataSet *pDataset)
{
    if (!pDataset)
        return nullptr;
    const QObject *owner = pDataset->parent();
    if (!owner || !owner->objectName().contains(QLatin1Char('_')))
        return pDataset;
    const QObject *instance = ui::Application().FindComponent(owner->objectName());
    if (!instance)
        return nullptr;
    const QString wanted = rtl::UpperCase(pDataset->objectName());
    // Only direct children are searched. The first one with the name decides: if it is not a
    // dataset, the search ends with an error.
    for (QObject *child : instance->children()) {
        if (rtl::UpperCase(child->objectName()) != wanted)
            continue;
        if (auto *dataSet = qobject_cast<data::TDataSet *>(child))
            return dataSet;
        throw rtl::EInvalidCast(
            QStringLiteral("Conversión de clase no válida: %1.%2 es de la clase %3, no un "
                           "conjunto de datos")
                .arg(instance->objectName(), child->objectName(),
                     QString::fromLatin1(child->metaObject()->className())));
    }
    return nullptr;
}

int32_t GnDatabase::NumeroColumna(host::TDBGrid *Grilla, const QString &NomCampo)
{
    // Past the last column Items raises the list's index error: there is no
    // "not found" answer.
    for (int32_t i = 0;; ++i)
        if (Grilla->Columns()->Items(i)->FieldName() == NomCampo)
            return i;
}
