// znm-otro VALUE: prints VALUE formatted by the module ZNmOtro.
#include "ZNmOtro.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    // QApplication takes the options it knows out of argc and argv, so it comes before the
    // argument count is checked.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Uso: znm-otro VALOR\n");
        return 2;
    }
    char text[64];
    // The 64 bytes include the terminator, so up to 63 bytes of text fit.
    const int result = ZOtroFormatear(std::strtod(argv[1], nullptr), text, sizeof text);
    if (result != 0) {
        std::fprintf(stderr, "znm-otro: ZOtroFormatear respondió %d\n", result);
        return 1;
    }
    std::printf("%s\n", text);
    return 0;
}
