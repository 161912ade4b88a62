#pragma once

#include <QString>
#include <QStringList>

// Splits the host's start-up parameter text into its entries. Tokens are
// separated by spaces (other blanks stay inside a token); a token that
// starts with a double quote runs to the next double quote. Entries that
// begin with AND (ASCII letters compared in capitals) are condition
// clauses: they leave the list, and the first of them is handed back in
// `text`, which otherwise ends empty.
//
// Inputs the suite never sends end in a defined way too:
// - a text that begins with a space gives an empty first entry;
// - a double quote after other characters of a token joins them with the
//   quoted text ("ab\"c d\"" gives the one entry "abc d");
// - an opening quote without a closing one gives an empty entry, and the
//   rest of the text is split as unquoted text;
// - any length is accepted, and the work is linear in the text's length.
QStringList TokenizeStartupParameters(QString &text);
