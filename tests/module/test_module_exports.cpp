// The module's binary interface, without a widget application: its
// exported names read from the dynamic symbol table, the server identity
// texts before any load, and a load that refuses to run without the host's
// application.
#include "tests/module/ModuleLoader.h"

#include "platform/ui/Application.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <cstring>
#include <elf.h>
#include <gtest/gtest.h>

namespace {

// The names of the symbols the library defines and exports (global or weak
// binding, defined in a section), from its .dynsym table.
QSet<QString> ExportedNames(const QString &path)
{
    // Reads the file itself instead of asking the loader, because dlsym can only confirm names
    // already known and cannot list unexpected ones.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray image = file.readAll();
    const char *base = image.constData();
    EXPECT_GE(image.size(), qsizetype(sizeof(Elf64_Ehdr)));
    EXPECT_EQ(std::memcmp(base, ELFMAG, SELFMAG), 0);
    EXPECT_EQ(base[EI_CLASS], ELFCLASS64);

    // The structures are read in place, so image has to stay alive and unchanged while these
    // pointers are in use. e_shoff is the distance from the start of the file to the section
    // table.
    const auto *header = reinterpret_cast<const Elf64_Ehdr *>(base);
    const auto *sections = reinterpret_cast<const Elf64_Shdr *>(base + header->e_shoff);
    QSet<QString> names;
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM)
            continue;
        // In a symbol table's section header, sh_link is the index of the section that holds its
        // names.
        const Elf64_Shdr &strings = sections[sections[i].sh_link];
        const auto *symbols = reinterpret_cast<const Elf64_Sym *>(base + sections[i].sh_offset);
        const size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (size_t s = 0; s < count; ++s) {
            const int binding = ELF64_ST_BIND(symbols[s].st_info);
            // An undefined section index marks a symbol the library imports, and a local one
            // cannot be bound from outside, so neither counts as exported.
            if (symbols[s].st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
                continue;
            // st_name is an offset into the string section, where each name ends in a zero byte.
            names << QString::fromLatin1(base + strings.sh_offset + symbols[s].st_name);
        }
    }
    return names;
}

const QString kGuidPattern = QStringLiteral(
    "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$");

} // namespace

TEST(ModuleExports, ExactlyTheTwelveEntryPointsAreExported)
{
    const QSet<QString> expected = {"CambiarTamanoW",    "CambiarTamano",     "CambiarAltura",
                                    "getServerPublicTW", "getServerNameNetW", "getServerGuidNetW",
                                    "ZOpLoadDllW",       "getServerPublicT",  "getServerNameNet",
                                    "getServerGuidNet",  "ZOpUnLoadDll",      "ZOpLoadDll"};
    // Compares the whole set, so a helper that becomes visible by accident fails the test just as
    // a lost entry point does.
    EXPECT_EQ(ExportedNames(QStringLiteral(ZNM_MODULE_PATH)), expected);

    ModuleLoader module;
    for (const QString &name : expected) {
        SCOPED_TRACE(name.toStdString());
        // The table shows that a name is there; this shows that the loader can also resolve it.
        EXPECT_NE(dlsym(module.handle, name.toLatin1().constData()), nullptr);
    }
}

TEST(ModuleExports, ServerIdentityBeforeAnyLoad)
{
    ModuleLoader module;
    struct Row
    {
        const char *name;
        QString pattern;
    };
    // Each name also has a variant ending in W, whose name is built in the loop, so one row covers
    // both forms.
    const Row rows[] = {
        {"getServerGuidNet", kGuidPattern},
        {"getServerNameNet", QStringLiteral("^ZNmPrgseBD\\.ZNmPrgse$")},
        {"getServerPublicT", QStringLiteral("^[0-9a-f]{16}$")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto ole = module.Entry<TGetServerText>(row.name);
        const auto wide = module.Entry<TGetServerTextW>((std::string(row.name) + "W").c_str());

        // The variable's previous string is freed by the call (the
        // sanitizer build would report it lost otherwise).
        rtl::BSTR text = rtl::BStrFromQString(QStringLiteral("held before"));
        ole(&text);
        const QString value = rtl::QStringFromBStr(text);
        EXPECT_TRUE(QRegularExpression(row.pattern).match(value).hasMatch()) << value.toStdString();
        // The length stored with the string is counted in 16-bit characters, not in bytes.
        EXPECT_EQ(rtl::SysStringLen(text), uint32_t(value.size()));
        rtl::BSTR second = nullptr;
        ole(&second);
        EXPECT_NE(second, text) << "each call allocates a string of its own";
        EXPECT_EQ(rtl::QStringFromBStr(second), value);
        // The caller owns the strings from this form and frees both.
        rtl::SysFreeString(second);
        rtl::SysFreeString(text);

        const char16_t *first = nullptr;
        const char16_t *again = nullptr;
        wide(&first);
        wide(&again);
        ASSERT_NE(first, nullptr);
        // The wide form gives out the same pointer on each call, so the text belongs to the module
        // and the caller must not free it.
        EXPECT_EQ(first, again);
        EXPECT_EQ(QString::fromUtf16(first), value);
    }

    const char16_t *guid = nullptr;
    module.Entry<TGetServerTextW>("getServerGuidNetW")(&guid);
    // 32 hexadecimal digits, 4 hyphens and 2 braces make 38.
    EXPECT_EQ(QString::fromUtf16(guid).size(), 38);
}

TEST(ModuleExports, LoadWithoutTheHostsApplicationReturnsNoWindow)
{
    ModuleLoader module;
    QStringList shown;
    // Collects the text and answers OK at once, so the test neither shows a box nor waits for a
    // user.
    const ui::ScopedMessageBoxHandler handler([&](const QString &text, const QString &, int) {
        shown << text;
        return ui::IDOK;
    });
    const auto loadW = module.Entry<TZOpLoadDllW>("ZOpLoadDllW");
    // The zero is the whole answer to the host: no window was made, and the reason is given only
    // in the message box.
    EXPECT_EQ(
        loadW(0, u"SQLite", u"/nonexistent/x.db", u"", u"u", u"p", u"1", u"", u"1.0;01/01/2024"),
        0u);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("aplicación de ventanas")))
        << shown[0].toStdString();
    // The refused load must leave no component behind in the application object.
    EXPECT_EQ(ui::Application().ComponentCount(), 0);
    // Unloading is also called after a load that was refused, as a host may do on its way out.
    module.Entry<TZOpUnLoadDll>("ZOpUnLoadDll")();
}
