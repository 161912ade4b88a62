// The baseline of bench_host_start: the least a Qt Widgets program does,
// a QApplication on the platform the environment names, then its end.
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return 0;
}
