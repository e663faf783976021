/*
 * Maps paths onto the package's content folder and reads them from the archive. Reads go through
 * IsReady and Exists first, and end in empty content instead of an error result. The log tells the
 * cases apart: no open package gives a warning, a failed read an error, and a missing file
 * nothing.
 */
#include "engine/storage/PackageFileReader.h"

#include "engine/core/ConsoleLog.h"
#include "engine/storage/ApplicationPackage.h"

namespace Engine {

PackageFileReader::PackageFileReader() : m_package(ApplicationPackage::Current()) {}

PackageFileReader::PackageFileReader(std::shared_ptr<const ApplicationPackage> package) : m_package(std::move(package))
{
}

// This also replaces a package that was passed to the constructor, and leaves the reader not ready
// when there is no current package.
void PackageFileReader::Init()
{
    m_package = ApplicationPackage::Current();
}

bool PackageFileReader::IsReady() const
{
    return m_package && m_package->IsOpen();
}

std::string PackageFileReader::EntryName(std::string_view path)
{
    std::string name(ApplicationPackage::kContentFolder);
    name.append(path);
    return name;
}

bool PackageFileReader::Exists(std::string_view path) const
{
    // An empty path would otherwise name the content folder itself. IsReady comes first because
    // m_package may be null.
    return IsReady() && !path.empty() && m_package->Archive().Exists(EntryName(path));
}

std::vector<std::uint8_t> PackageFileReader::ReadAllBytes(std::string_view path) const
{
    if (!IsReady()) {
        ConsoleLog::Warning("package file reader has no open package; {0} reads as empty", std::string(path));
        return {};
    }
    if (!Exists(path)) {
        return {};
    }
    std::optional<std::vector<std::uint8_t>> bytes = m_package->Archive().ReadBytes(EntryName(path));
    if (!bytes) {
        ConsoleLog::Error("package file {0} cannot be read: {1}", std::string(path), m_package->Archive().ErrorText());
        return {};
    }
    return std::move(*bytes);
}

std::string PackageFileReader::ReadAllText(std::string_view path) const
{
    const std::vector<std::uint8_t> bytes = ReadAllBytes(path);
    std::size_t start = 0;
    // The size test keeps the three reads in range for short or empty files. The bytes EF BB BF
    // followed by "cn" give the text "cn".
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        start = 3;
    }
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
}

}  // namespace Engine
