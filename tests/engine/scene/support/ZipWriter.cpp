// The storage tests' zip writer, shared so that these tests build bundles and packages the same way.
#include "tests/engine/storage/support/ZipWriter.cpp"
