// ipdb-build <table> <output>: builds an IP-location database (brimla.dat) from a text table.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ipdb_table.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ipdb-build <table> <output>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ipdb-build: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<ipdb::Range> ranges;
    std::string error;
    std::string bytes;
    // BuildDatabase runs only when parsing succeeded. Either failure leaves its message in error,
    // which is printed after the table's path.
    if (!ipdb::ParseTable(in, &ranges, &error) || !ipdb::BuildDatabase(ranges, &bytes, &error)) {
        std::fprintf(stderr, "ipdb-build: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The bytes go to a temporary file first, and only a fully flushed file is renamed onto the
    // output.
    const std::string temp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "ipdb-build: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    if (std::rename(temp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "ipdb-build: cannot write %s\n", argv[2]);
        // The temporary file is removed when it could not take the output's place.
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
