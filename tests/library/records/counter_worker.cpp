// Takes numbers from GenerarRMT for the concurrency test, as one of several
// processes asking for the same company and table at once.
//
//   counter_worker DRIVER DATABASE SERVER PORT USER COMPANY TABLE COLUMN COUNT
//
// Connects, writes "ready", waits for the line "go" on its input, takes
// COUNT numbers and writes them one a line. Errors go to stderr, exit 1.

#include "library/UGnLibre.h"

#include "host/data/SDatabase.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 10) {
        std::fprintf(stderr, "usage: counter_worker DRIVER DATABASE SERVER PORT USER COMPANY "
                             "TABLE COLUMN COUNT\n");
        return 2;
    }
    try {
        data::ConnectionParams params;
        params.DriverID = args[1];
        params.Database = args[2];
        params.Server = args[3];
        params.Port = args[4].toInt();
        params.UserName = args[5];
        const rtl::Variant request(QList<rtl::Variant>{rtl::Variant(args[6]), rtl::Variant(args[7]),
                                                       rtl::Variant(args[8])});
        const int count = args[9].toInt();

        TDtmGnLibre library;
        library.DBGnLibre->SetParams(params);
        library.DBGnLibre->Open();
        std::cout << "ready" << std::endl;

        std::string line;
        if (!std::getline(std::cin, line) || line != "go") {
            std::fprintf(stderr, "counter_worker: no \"go\" line\n");
            return 2;
        }
        std::vector<int32_t> numbers;
        numbers.reserve(count);
        for (int i = 0; i < count; ++i)
            numbers.push_back(library.GenerarRMT(request));
        for (const int32_t n : numbers)
            std::cout << n << '\n';
        std::cout.flush();
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "counter_worker: %s\n", e.what());
        return 1;
    }
}
