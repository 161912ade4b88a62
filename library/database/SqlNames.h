#pragma once

#include <QStringView>

// Checks for caller text that the library writes into a statement instead
// of binding it (a table name, an ordering). They accept only what is
// named below, so that such text can name things but never add a clause,
// a statement or a comment.
namespace sqlnames {

// A name part is a plain identifier or a quoted one:
//   plain   a letter or "_", then letters, digits, "_"; a letter is an
//           ASCII letter or a non-ASCII one (with its combining marks)
//           whose upper, lower and folded forms are all non-ASCII, so that
//           no case mapping turns it into an ASCII word (the long s "ſ"
//           and the Kelvin sign are refused). Reserved words (SELECT,
//           UNION, FROM, ...) are not plain names.
//   quoted  "..." with "" for a quote inside; not empty, no NUL.
// A name is one or more parts joined by "." with no blanks between.
bool IsName(QStringView text);

// An ORDER BY list, items separated by commas:
//   item  := expr [COLLATE name] [ASC | DESC] [NULLS (FIRST | LAST)]
//   expr  := name | number | name "(" [expr {"," expr}] ")" | "(" expr ")"
//   number: ASCII digits, optionally "." and more digits
// Keywords ignore ASCII case only. Blanks (space, tab, CR, LF) may stand
// between the pieces. No string literal, operator, semicolon, comment or
// other character is accepted, and parentheses nest at most 32 deep.
bool IsOrdering(QStringView text);

} // namespace sqlnames
