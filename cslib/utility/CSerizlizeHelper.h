#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "cslib/utility/CNrbfGraphWriter.h"
#include "cslib/utility/CNrbfListContract.h"
#include "cslib/utility/CSingleton.h"

namespace CSLib::Utility {

// Writes an object to a file in the binary record format. Any failure, opening the file
// included, becomes an error record of CLogInfoList::Instance() and the answer false; a file
// that was opened stays, possibly incomplete.
//
//   bool saved = CSerizlizeHelper::Instance().Serizlize("/tmp/log.xml", logItems);
//
// T needs a CNrbfContract<T> (see CNrbfObject.h).
class CSerizlizeHelper : public CSingleton<CSerizlizeHelper> {
    friend class CSingleton<CSerizlizeHelper>;

public:
    template <typename T>
    bool Serizlize(const std::string& filename, const T& serializObject)
    {
        try {
            // A fresh formatter per call keeps calls from different threads apart.
            const std::vector<std::uint8_t> bytes =
                CNrbfGraphWriter().Write(CNrbfContract<T>::Describe(serializObject));
            WriteFile(filename, bytes);
            return true;
        } catch (const std::exception& failure) {
            ReportFailure(failure);
        } catch (...) {
            ReportFailure(std::runtime_error("serialization failed"));
        }
        return false;
    }

private:
    CSerizlizeHelper() = default;
    // Creates or truncates the file and writes the bytes; throws on any failure.
    static void WriteFile(const std::string& filename, const std::vector<std::uint8_t>& bytes);
    static void ReportFailure(const std::exception& failure) noexcept;
};

}  // namespace CSLib::Utility
