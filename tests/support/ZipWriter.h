#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Builds small zip archives for tests, through the same library the engine reads them with.
//
//   TestSupport::WriteZip(dir.Path() / "app.pkg", {{"app.json", "{}"}, {"assets/op_id.txt", "7"}});
//   std::vector<std::uint8_t> bytes = TestSupport::ZipBytes({{"a.txt", "x"}});
//
// A name ending in "/" adds a folder entry. Failures end the test with a fatal failure.
namespace TestSupport {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

enum class ZipMethod { Deflate, Store };

void WriteZip(const std::string& path, const ZipEntries& entries, ZipMethod method = ZipMethod::Deflate);
std::vector<std::uint8_t> ZipBytes(const ZipEntries& entries, ZipMethod method = ZipMethod::Deflate);

// Rewrites the uncompressed size that the local and central headers of one entry declare, as a
// hostile or damaged archive would; false when the entry's headers are not found.
bool PatchDeclaredSize(std::vector<std::uint8_t>& zipBytes, const std::string& entryName, std::uint32_t size);

}  // namespace TestSupport
