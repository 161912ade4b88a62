#pragma once

#include "platform/report/Expression.h"

#include <QColor>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

namespace report {

// A report template: one page description, the report variables, a page
// header and footer and master data bands, each band holding text and
// picture objects. Positions and sizes are millimetres from the band's top
// left corner; font sizes are points. Templates are XML files of our own
// (see docs/report.md); LoadTemplate reads them.

enum class THAlign
{
    Left,
    Center,
    Right,
    Justify
};

enum class TVAlign
{
    Top,
    Center,
    Bottom
};

enum class TStretchMode
{
    None,         // keeps its designed height
    ActualHeight, // grows to the height of its text
    MaxHeight     // grows with its text, then down to the bottom of the band
};

enum class TShiftMode
{
    Never,
    Always,        // moves down with any object above it that grows or moves
    WhenOverlapped // moves down only when such an object comes to overlap it
};

struct TFontSpec
{
    QString family = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct TFrameSpec
{
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    double width = 0.2; // mm
    QColor color = Qt::black;
    bool Any() const { return left || top || right || bottom; }
};

// A background that replaces the object's own when the condition holds
// for the band's line; the font is left as it is.
struct THighlight
{
    TCondition condition;
    QColor background;
};

struct TTextObject
{
    QString name;
    QRectF rect;
    QString text;                 // as written, with its [ ] references
    std::vector<TTextPart> parts; // the same text compiled
    TFontSpec font;
    THAlign hAlign = THAlign::Left;
    TVAlign vAlign = TVAlign::Top;
    TStretchMode stretch = TStretchMode::None;
    TShiftMode shift = TShiftMode::Never;
    bool allowHtml = false; // <b> <i> <u> <s> <sub> <sup> <font color> in the printed text
    bool wordWrap = true;
    TFrameSpec frame;
    QColor fill; // invalid: no background
    std::optional<THighlight> highlight;
};

// A picture read from a blob field (PNG, JPEG or BMP bytes), scaled to fit
// its rectangle, centred or at its top left corner. Not transparent: drawn over
// white; transparent: its alpha is kept and pixels of transparentColor are
// left out.
struct TPictureObject
{
    QString name;
    QRectF rect;
    QString alias; // the data alias's user name
    QString field;
    bool center = true;
    bool keepAspectRatio = true; // otherwise it fills the rectangle
    bool transparent = false;
    QColor transparentColor = Qt::white;
    TShiftMode shift = TShiftMode::Never;
    TFrameSpec frame;
};

using TReportObject = std::variant<TTextObject, TPictureObject>;

enum class TBandKind
{
    PageHeader,
    PageFooter,
    MasterData
};

struct TBand
{
    TBandKind kind = TBandKind::MasterData;
    QString name;
    double height = 0;
    bool stretch = false;    // grows to hold objects that grew
    bool allowSplit = false; // may continue on the next page between lines
    QString alias;           // master data: the alias whose records it prints
    std::vector<TReportObject> objects;
};

struct TVariable
{
    QString category;
    QString name;
};

struct TPageSpec
{
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // mm
    // Width and height in millimetres as the page is printed (orientation applied).
    QSizeF SizeMm() const;
};

// What the preview window offers; buttons by name (see docs/report.md).
struct TPreviewSettings
{
    int zoomPercent = 100;
    bool allowEdit = false;
    QStringList buttons;
};

struct TReportTemplate
{
    QString name;
    QString title; // what a reader calls it: the preview's and the PDF's title

    TPageSpec page;
    TPreviewSettings preview;
    std::vector<TVariable> variables;
    std::optional<TBand> pageHeader;
    std::optional<TBand> pageFooter;
    std::vector<TBand> dataBands; // printed one after another

    bool HasVariable(const QString &name) const;
    // Width of the printable area in millimetres.
    double BandWidth() const;
};

// Reads a template from a file or a Qt resource (":/..."). Every element
// and attribute is checked: an unknown one, a bad number, colour or
// choice, an unknown [ ] reference or a bad condition raises EReportError
// with the source, the line and the reason.
TReportTemplate LoadTemplate(const QString &path);
TReportTemplate ParseTemplate(const QByteArray &xml, const QString &sourceName);

} // namespace report
