// The storage tests' zip writer, so the launcher tests build packages the same way.
#include "tests/engine/storage/support/ZipWriter.cpp"
