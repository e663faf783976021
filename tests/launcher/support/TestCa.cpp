// The web-request tests' TestCa, so the launcher tests script servers the same way.
#include "tests/engine/net/support/TestCa.cpp"
