// The web-request tests' WebRequestFixture, so the launcher tests script servers the same way.
#include "tests/engine/net/support/WebRequestFixture.cpp"
