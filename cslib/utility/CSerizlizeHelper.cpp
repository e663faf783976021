/*
 * Puts already serialized bytes on disk through C stdio and logs failures: what WriteFile throws,
 * Serizlize catches and hands to ReportFailure.
 */
#include "cslib/utility/CSerizlizeHelper.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "cslib/utility/CLogInfoList.h"

namespace CSLib::Utility {

void CSerizlizeHelper::WriteFile(const std::string& filename, const std::vector<std::uint8_t>& bytes)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(filename.c_str(), "wb"), &std::fclose);
    if (!file) {
        throw std::system_error(errno, std::generic_category(), "cannot open '" + filename + "' for writing");
    }
    // fwrite may only fill the stdio buffer, so the flush makes a write error, such as a full
    // disk, show up here.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot write '" + filename + "'");
    }
    // release() gives up ownership first, so the deleter cannot close the file twice; the deleter
    // would also ignore the result checked here.
    if (std::fclose(file.release()) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot close '" + filename + "'");
    }
}

void CSerizlizeHelper::ReportFailure(const std::exception& failure) noexcept
{
    try {
        CLogInfoList::Instance().WriteLine(failure);
    } catch (...) {
        // Out of memory while recording: nothing more can be done.
    }
}

}  // namespace CSLib::Utility
