// The web-request tests' ScriptedServer, so the launcher tests script servers the same way.
#include "tests/engine/net/support/ScriptedServer.cpp"
