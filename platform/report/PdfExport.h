#pragma once

#include "platform/report/PreparedReport.h"

#include <QFlags>
#include <QObject>
#include <QString>
#include <functional>

namespace report {

enum TPdfPermission
{
    ePrint = 0x1,
    eModify = 0x2,
    eCopy = 0x4,
    eAnnot = 0x8
};
Q_DECLARE_FLAGS(TPdfPermissions, TPdfPermission)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPdfPermissions)

// The PDF export filter: settings that every report's PDF export uses.
// Like the platform's filters, a filter is available to every report once
// it exists (see Latest()); a report may also be given one. What each
// setting does here is in docs/report.md: fonts are always embedded and
// texts are real text; the PDF is written page by page as it is painted;
// Qt's PDF writer cannot encrypt, so the permissions cannot restrict
// anything (the four granted are what an unencrypted file allows).
class TPdfExport : public QObject
{
    Q_OBJECT
public:
    explicit TPdfExport(QObject *owner = nullptr);
    ~TPdfExport() override;

    QString FileName; // used by TReport::Export
    bool UseFileCache = true;
    bool ShowProgress = true;     // a progress dialog while the preview exports
    bool OverwritePrompt = false; // the preview's save dialog asks before replacing
    int Quality = 95;             // 100: pictures lossless; below: Qt's JPEG quality
    TPdfPermissions ProtectionFlags = ePrint | eModify | eCopy | eAnnot;
    QString Title; // document title; empty: the template's title

    // The filter created last among those alive; nullptr when none.
    static TPdfExport *Latest();
};

// Called after each page with the pages done and the page count; answers
// false to stop (the file is then left incomplete and the export fails).
using TProgressEvent = std::function<bool(int done, int count)>;

// Writes the pages as a PDF at path, replacing a file that exists. With no
// filter the defaults of TPdfExport apply. Raises EReportError when there
// are no pages or the file cannot be written.
void WritePdf(const TPreparedPages &pages, const QString &path, const TPdfExport *filter,
              const TProgressEvent &progress = {});

} // namespace report
