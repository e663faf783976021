// The storage tests' zip writer, so the player tests build packages the same way.
#include "tests/engine/storage/support/ZipWriter.cpp"
