// Prints the MD5 of one file through CMd5::EncodeFile in md5sum's form ("<hex>  FILE", the hex in
// the manifests' upper case), so bench/compare-core.sh can time it as a whole process beside md5sum
// and compare both digests.
//
//   Md5FileBench FILE
//
// Exit status 1 when the file cannot be read.
#include <cstdio>
#include <string>

#include "cslib/security/CMd5.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const std::string digest = CSLib::Security::CMd5::EncodeFile(argv[1]);
    if (digest.empty()) {
        std::fprintf(stderr, "Md5FileBench: cannot read %s\n", argv[1]);
        return 1;
    }
    std::printf("%s  %s\n", digest.c_str(), argv[1]);
    return 0;
}
