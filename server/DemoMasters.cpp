/*
 * Turns four constant arrays into rows of GN_EMPRE, GN_PROGR, gn_paise and gn_divip, and draws the
 * companies' logos. InsertMasters walks each array in declaration order and hands every entry to a
 * RowInserter, converting names with Text and taking the audit moment from Stamp. Each company row
 * also carries the PNG that CompanyLogoPng builds from that company's two colours. Nothing here
 * depends on the clock or on a random source, so an entry changes only when its array is edited.
 */
#include "platform/data/SqlValues.h"
#include "server/DemoData.h"
#include "server/DemoInsert.h"

#include <QBuffer>
#include <QImage>
#include <cmath>

namespace server::demo {

namespace {

// One row of GN_EMPRE before conversion. The strings are UTF-8 literals that Text decodes; Main
// and Accent are not stored as columns but feed only the logo.
struct Company
{
    int16_t Code;
    const char *Name;
    const char *Nit;
    const char *Address;
    const char *Phone;
    QRgb Main;
    QRgb Accent;
};

const Company kCompanies[] = {
    {1, "COMPAÑÍA ANDINA DE SERVICIOS S.A.", "900123456-7", "Calle 72 No. 10-34, Bogotá D.C.",
     "601 3456789", qRgb(0x1F, 0x4E, 0x79), qRgb(0xF2, 0xA9, 0x00)},
    {2, "INDUSTRIAS DEL VALLE LTDA.", "800987654-3", "Carrera 1 No. 45-20, Cali", "602 4871200",
     qRgb(0x2E, 0x7D, 0x32), qRgb(0xE5, 0x39, 0x35)},
};

// One row of GN_PROGR; Module goes to MOD_PROG and Kind to TIP_PROG.
struct Program
{
    const char *Code;
    const char *Name;
    const char *Module;
    char Kind; // P process, F form, R report
};

const Program kPrograms[] = {
    {"ZNMPRGSE", "Generación Secuencial de Presupuesto", "NM", 'P'},
    {"ZNMPRESU", "Presupuesto de Nómina", "NM", 'F'},
    {"ZNMLIQUI", "Liquidación de Nómina", "NM", 'P'},
    {"ZNMPRIMA", "Liquidación de Prima de Servicios", "NM", 'P'},
    {"ZNMCESAN", "Liquidación de Cesantías", "NM", 'P'},
    {"ZNMVACAC", "Liquidación de Vacaciones", "NM", 'P'},
    {"ZNMRPTPR", "Informe de Presupuesto", "NM", 'R'},
    {"ZGNEMPRE", "Empresas", "GN", 'F'},
    {"ZGNDIVIP", "División Política", "GN", 'F'},
};

// One row of gn_paise. Code is what Place::Country refers to, so a country whose places are listed
// below needs its own entry here.
struct Country
{
    int16_t Code;
    const char *Name;
    const char *Abbreviation;
    int Dialling;
    int16_t Currency;
};

// Code 0 is the placeholder "no country" that the lookups filter out.
const Country kCountries[] = {
    {0, "SIN PAÍS", "", 0, 0},       {169, "COLOMBIA", "COL", 57, 1},
    {218, "ECUADOR", "ECU", 593, 2}, {484, "MÉXICO", "MEX", 52, 3},
    {591, "PANAMÁ", "PAN", 507, 4},  {604, "PERÚ", "PER", 51, 5},
    {724, "ESPAÑA", "ESP", 34, 6},   {862, "VENEZUELA", "VEN", 58, 7},
};

// The four codes form a path, and a lower code has meaning only under the ones before it. For
// example {169, 5, 1, 14} is EL POBLADO, inside {169, 5, 1, 0} MEDELLÍN, inside {169, 5, 0, 0}
// ANTIOQUIA; municipality 1 also occurs under other departments. DiviPol relies on these zeros to
// find the row of each level.
struct Place
{
    int16_t Country, Department, Municipality, Locality;
    const char *Name;
};

// Departments have municipality 0, municipalities locality 0.
const Place kPlaces[] = {
    {169, 5, 0, 0, "ANTIOQUIA"},
    {169, 5, 1, 0, "MEDELLÍN"},
    {169, 5, 1, 1, "POPULAR"},
    {169, 5, 1, 10, "LA CANDELARIA"},
    {169, 5, 1, 14, "EL POBLADO"},
    {169, 5, 88, 0, "BELLO"},
    {169, 5, 266, 0, "ENVIGADO"},
    {169, 5, 360, 0, "ITAGÜÍ"},
    {169, 8, 0, 0, "ATLÁNTICO"},
    {169, 8, 1, 0, "BARRANQUILLA"},
    {169, 8, 758, 0, "SOLEDAD"},
    {169, 11, 0, 0, "BOGOTÁ D.C."},
    {169, 11, 1, 0, "BOGOTÁ D.C."},
    {169, 11, 1, 1, "USAQUÉN"},
    {169, 11, 1, 2, "CHAPINERO"},
    {169, 11, 1, 3, "SANTA FE"},
    {169, 11, 1, 4, "SAN CRISTÓBAL"},
    {169, 11, 1, 5, "USME"},
    {169, 11, 1, 8, "KENNEDY"},
    {169, 11, 1, 9, "FONTIBÓN"},
    {169, 11, 1, 10, "ENGATIVÁ"},
    {169, 11, 1, 11, "SUBA"},
    {169, 25, 0, 0, "CUNDINAMARCA"},
    {169, 25, 175, 0, "CHÍA"},
    {169, 25, 754, 0, "SOACHA"},
    {169, 25, 899, 0, "ZIPAQUIRÁ"},
    {169, 68, 0, 0, "SANTANDER"},
    {169, 68, 1, 0, "BUCARAMANGA"},
    {169, 68, 276, 0, "FLORIDABLANCA"},
    {169, 76, 0, 0, "VALLE DEL CAUCA"},
    {169, 76, 1, 0, "CALI"},
    {169, 76, 1, 2, "COMUNA 2"},
    {169, 76, 1, 17, "COMUNA 17"},
    {169, 76, 109, 0, "BUENAVENTURA"},
    {169, 76, 520, 0, "PALMIRA"},
    {862, 1, 0, 0, "DISTRITO CAPITAL"},
    {862, 1, 1, 0, "LIBERTADOR"},
    {862, 13, 0, 0, "ZULIA"},
    {862, 13, 9, 0, "MARACAIBO"},
};

// Decodes as UTF-8 explicitly, because the names hold accented letters that a Latin-1 conversion
// would garble.
QVariant Text(const char *utf8)
{
    return QVariant(QString::fromUtf8(utf8));
}

// The audit moment as SQL text, taken from DemoStamp rather than the current time so that reloads
// give equal rows.
QVariant Stamp()
{
    return QVariant(data::SqlDateTimeText(DemoStamp()));
}

// An unknown code falls back to the first entry instead of failing, so CompanyLogoPng(3) draws the
// logo of company 1.
const Company &CompanyOf(int16_t code)
{
    for (const Company &c : kCompanies)
        if (c.Code == code)
            return c;
    return kCompanies[0];
}

} // namespace

// A 240 x 150 emblem: a band in the company's colour, a disc in its accent
// colour and three bars, drawn pixel by pixel so that no font or display
// is needed.
QByteArray CompanyLogoPng(int16_t company)
{
    const Company &c = CompanyOf(company);
    const int w = 240, h = 150;
    // RGB32 keeps each pixel as one 32-bit QRgb, which is what makes the cast of the scan line
    // below valid.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(0xFF, 0xFF, 0xFF));
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double dx = x - 75.0, dy = y - 75.0;
            // The order of the tests decides the overlap: the disc, radius 52 around (75, 75),
            // reaches down to row 127 while the band starts at row 118, so the disc is painted
            // over the band. The bars start at column 140, clear of the disc's last column, 127.
            if (dx * dx + dy * dy <= 52.0 * 52.0)
                line[x] = c.Accent;
            else if (y >= 118 && y < 134)
                line[x] = c.Main;
            else if (x >= 140 && x < 228 &&
                     ((y >= 40 && y < 52) || (y >= 64 && y < 76) || (y >= 88 && y < 100)))
                line[x] = c.Main;
        }
    }
    QByteArray png;
    // The buffer writes straight into png, so the encoding needs no temporary file; it must be
    // open for writing before the image is saved.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void InsertMasters(const data::SqlConnection &connection)
{
    // Values are matched to columns by position, so a change to this list needs the same change in
    // the Add call below. The same holds for the other three tables.
    RowInserter companies(connection, QStringLiteral("GN_EMPRE"),
                          {QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"),
                           QStringLiteral("ACT_ESTA"), QStringLiteral("COD_EMPR"),
                           QStringLiteral("NOM_EMPR"), QStringLiteral("NIT_EMPR"),
                           QStringLiteral("PAI_EMPR"), QStringLiteral("DIR_EMPR"),
                           QStringLiteral("TEL_EMPR"), QStringLiteral("BMP_REPO")});
    // Both companies get country 169, the COLOMBIA entry of kCountries, whose row is written
    // further down.
    for (const Company &c : kCompanies)
        companies.Add({QStringLiteral("DEMO"), Stamp(), QStringLiteral("A"), c.Code, Text(c.Name),
                       Text(c.Nit), int16_t(169), Text(c.Address), Text(c.Phone),
                       CompanyLogoPng(c.Code)});
    // Rows still pending in an incomplete batch reach the database here; with so few rows per
    // table, leaving out Finish could lose them.
    companies.Finish();

    RowInserter programs(connection, QStringLiteral("GN_PROGR"),
                         {QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"),
                          QStringLiteral("ACT_ESTA"), QStringLiteral("COD_PROG"),
                          QStringLiteral("NOM_PROG"), QStringLiteral("MOD_PROG"),
                          QStringLiteral("TIP_PROG")});
    // Kind becomes a one-character string so that it is bound as text and not as a character's
    // number.
    for (const Program &p : kPrograms)
        programs.Add({QStringLiteral("DEMO"), Stamp(), QStringLiteral("A"), Text(p.Code),
                      Text(p.Name), Text(p.Module), QString(QLatin1Char(p.Kind))});
    programs.Finish();

    RowInserter countries(connection, QStringLiteral("gn_paise"),
                          {QStringLiteral("cod_pais"), QStringLiteral("nom_pais"),
                           QStringLiteral("abr_pais"), QStringLiteral("ind_pais"),
                           QStringLiteral("cod_mone"), QStringLiteral("act_usua"),
                           QStringLiteral("act_hora"), QStringLiteral("act_esta")});
    // In this table and the next the audit values come last, not first as in the two above.
    for (const Country &c : kCountries)
        countries.Add({c.Code, Text(c.Name), Text(c.Abbreviation), c.Dialling, c.Currency,
                       QStringLiteral("DEMO"), Stamp(), QStringLiteral("A")});
    countries.Finish();

    RowInserter places(connection, QStringLiteral("gn_divip"),
                       {QStringLiteral("cod_pais"), QStringLiteral("cod_dpto"),
                        QStringLiteral("cod_mpio"), QStringLiteral("cod_loca"),
                        QStringLiteral("nom_mpio"), QStringLiteral("act_usua"),
                        QStringLiteral("act_hora"), QStringLiteral("act_esta")});
    // The array lists each department before its municipalities and each municipality before its
    // localities, so parents are added ahead of their children.
    for (const Place &p : kPlaces)
        places.Add({p.Country, p.Department, p.Municipality, p.Locality, Text(p.Name),
                    QStringLiteral("DEMO"), Stamp(), QStringLiteral("A")});
    places.Finish();
}

} // namespace server::demo
