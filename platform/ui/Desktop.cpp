/*
 * Sets the application-wide font, then loads and installs Qt's Spanish texts; the font stays set
 * even when the load fails.
 */
#include "platform/ui/Desktop.h"

#include "platform/ui/Form.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

bool InstallSpanishDesktop(QApplication &application)
{
    QApplication::setFont(DefaultFormFont());
    // The application owns the translator, which must live as long as it is installed.
    auto *translator = new QTranslator(&application);
    if (!translator->load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QApplication::installTranslator(translator);
    return true;
}

} // namespace ui
