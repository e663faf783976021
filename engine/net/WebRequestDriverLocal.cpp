// The driver's local reads: file:// and jar:file:// requests. They run in the web-request
// stage like network transfers and hand their bytes to the same handler steps, so a caller
// cannot tell a packaged file from a downloaded one by the order of calls.

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "engine/net/internal/WebRequestDriver.h"
#include "engine/storage/ZipArchive.h"

namespace Engine {

namespace {

// Bytes a local request reads or hands over per frame, so one large file cannot stall a frame.
constexpr std::size_t kLocalBytesPerFrame = 4 * 1024 * 1024;

}  // namespace

void WebRequestDriver::ReadLocal(WebTransfer& transfer)
{
    if (transfer.m_target->kind == WebUrl::Kind::File) {
        ReadFile(transfer);
    } else {
        ReadPackageEntry(transfer);
    }
}

void WebRequestDriver::ReadFile(WebTransfer& transfer)
{
    const std::string& path = transfer.m_target->location;
    if (transfer.CurrentState() == WebTransfer::State::Queued) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            transfer.m_responseCode = 404;
            End(transfer, "Cannot open file " + path + ": " + std::strerror(errno));
            return;
        }
        if (!S_ISREG(info.st_mode)) {
            transfer.m_responseCode = 404;
            End(transfer, "Cannot open file " + path + ": not a regular file");
            return;
        }
        transfer.m_file = std::make_unique<std::ifstream>(path, std::ios::binary);
        if (!*transfer.m_file) {
            transfer.m_responseCode = 404;
            End(transfer, "Cannot open file " + path + ": " + std::strerror(errno));
            return;
        }
        transfer.m_responseCode = 200;
        transfer.m_contentLength = static_cast<std::uint64_t>(info.st_size);
        transfer.SetState(WebTransfer::State::Receiving);
    }
    std::vector<std::uint8_t>& pending = transfer.m_pending;
    std::size_t start = pending.size();
    pending.resize(start + kLocalBytesPerFrame);
    transfer.m_file->read(reinterpret_cast<char*>(pending.data() + start),
                          static_cast<std::streamsize>(kLocalBytesPerFrame));
    std::streamsize got = transfer.m_file->gcount();
    pending.resize(start + static_cast<std::size_t>(got));
    if (transfer.m_file->eof()) {
        transfer.m_file.reset();
        transfer.SetState(WebTransfer::State::Ending);
    } else if (!*transfer.m_file) {
        End(transfer, "Cannot read file " + path);
    }
}

void WebRequestDriver::ReadPackageEntry(WebTransfer& transfer)
{
    if (transfer.CurrentState() == WebTransfer::State::Queued) {
        std::string error;
        std::shared_ptr<ZipArchive> package = OpenPackage(transfer.m_target->location, error);
        if (!package) {
            transfer.m_responseCode = 404;
            End(transfer, error);
            return;
        }
        if (!package->Exists(transfer.m_target->entry)) {
            transfer.m_responseCode = 404;
            End(transfer, "No entry " + transfer.m_target->entry + " in package " + transfer.m_target->location);
            return;
        }
        transfer.m_entryBytes = package->ReadBytes(transfer.m_target->entry);
        if (!transfer.m_entryBytes) {
            transfer.m_responseCode = 404;
            End(transfer, "Cannot read entry " + transfer.m_target->entry + " of package " +
                              transfer.m_target->location + ": " + package->ErrorText());
            return;
        }
        transfer.m_responseCode = 200;
        transfer.m_contentLength = transfer.m_entryBytes->size();
        transfer.m_entryOffset = 0;
        transfer.SetState(WebTransfer::State::Receiving);
    }
    const std::vector<std::uint8_t>& bytes = *transfer.m_entryBytes;
    std::size_t length = std::min(kLocalBytesPerFrame, bytes.size() - transfer.m_entryOffset);
    auto first = bytes.begin() + static_cast<std::ptrdiff_t>(transfer.m_entryOffset);
    transfer.m_pending.insert(transfer.m_pending.end(), first, first + static_cast<std::ptrdiff_t>(length));
    transfer.m_entryOffset += length;
    if (transfer.m_entryOffset >= bytes.size()) {
        transfer.m_entryBytes.reset();
        transfer.SetState(WebTransfer::State::Ending);
    }
}

// Packages stay open between requests (the launcher reads several entries in a row); a package
// file replaced on disk (another size or time) is opened again.
std::shared_ptr<ZipArchive> WebRequestDriver::OpenPackage(const std::string& path, std::string& error)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        m_packages.erase(path);
        error = "Cannot open package " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::string stamp = std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
                        std::to_string(info.st_mtim.tv_nsec);
    std::string key = path + "\n" + stamp;
    auto found = m_packages.find(key);
    if (found != m_packages.end()) {
        return found->second;
    }
    auto package = std::make_shared<ZipArchive>();
    if (!package->OpenFile(path)) {
        error = "Cannot open package " + path + ": " + package->ErrorText();
        return nullptr;
    }
    // One version of a package at a time: an older entry for the same path goes.
    std::erase_if(m_packages, [&](const auto& item) { return item.first.starts_with(path + "\n"); });
    m_packages.emplace(key, package);
    return package;
}

}  // namespace Engine
