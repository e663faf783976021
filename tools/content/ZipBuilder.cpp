/*
 * Collects named entries and writes them out as one archive. AddText keeps the text itself but
 * AddFile only the path, so that file must still exist when WriteTo runs. WriteTo builds the
 * archive under a temporary name and then moves it to the target; the collected entries stay as
 * they are. They are written in the order in which they were added, so the same bytes also need
 * the same order of calls.
 */
#include "tools/content/ZipBuilder.h"

#include <algorithm>
#include <system_error>

#include <zip.h>

#include "cslib/utility/AtomicFile.h"
#include "tools/content/FileIo.h"

namespace PelagoContent {

namespace fs = std::filesystem;

namespace {

// 1980-01-01 00:00, the earliest time a zip entry can carry.
constexpr zip_uint16_t kFixedDosDate = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kFixedDosTime = 0;

std::string ZipError(zip_t* archive)
{
    const char* text = zip_strerror(archive);
    return text != nullptr ? text : "unknown zip error";
}

}  // namespace

void ZipBuilder::AddText(std::string name, std::string text)
{
    m_entries.push_back(Entry{std::move(name), std::move(text), {}});
}

void ZipBuilder::AddFile(std::string name, fs::path path)
{
    m_entries.push_back(Entry{std::move(name), {}, std::move(path)});
}

// Neither AddText nor AddFile asks this: a name added twice is accepted there and makes
// zip_file_add fail in WriteTo.
bool ZipBuilder::Contains(const std::string& name) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.name == name; });
}

Result ZipBuilder::WriteTo(const fs::path& path) const
{
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
    }
    const fs::path temp = CSLib::Utility::AtomicFile::UniqueSibling(path, "zip");
    int code = 0;
    // ZIP_EXCL makes the open fail if the temporary name is already taken, so an existing file is
    // not opened and altered.
    zip_t* archive = zip_open(temp.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        Result failed = Result::Fail("cannot create " + temp.string() + ": " + zip_error_strerror(&error));
        zip_error_fini(&error);
        return failed;
    }
    // Callers build the text before this runs, which matters because zip_discard frees the archive
    // that ZipError reads from.
    auto abandon = [&](std::string text) {
        zip_discard(archive);
        fs::remove(temp, ec);
        return Result::Fail(std::move(text));
    };
    for (const Entry& entry : m_entries) {
        // The last 0 tells libzip not to free the text buffer, which the entry owns; 0 and -1 ask
        // for the whole file from its start.
        zip_source_t* source = entry.path.empty() ? zip_source_buffer(archive, entry.text.data(), entry.text.size(), 0)
                                                  : zip_source_file(archive, entry.path.c_str(), 0, -1);
        if (source == nullptr) {
            return abandon("cannot add " + entry.name + ": " + ZipError(archive));
        }
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive takes over the source only when the add succeeds, so on this path it
            // must be freed by hand.
            zip_source_free(source);
            return abandon("cannot add " + entry.name + ": " + ZipError(archive));
        }
        if (zip_file_set_dostime(archive, static_cast<zip_uint64_t>(index), kFixedDosTime, kFixedDosDate, 0) != 0 ||
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) != 0) {
            return abandon("cannot add " + entry.name + ": " + ZipError(archive));
        }
    }
    // The buffers of the text entries are read here, while this object still holds them.
    if (zip_close(archive) != 0) {
        return abandon("cannot write " + path.string() + ": " + ZipError(archive));
    }
    std::string why;
    if (!CSLib::Utility::AtomicFile::MoveIntoPlace(temp, path, why)) {
        return Result::Fail(why);
    }
    return Result::Success();
}

}  // namespace PelagoContent
