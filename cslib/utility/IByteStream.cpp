/*
 * Checks buffer ranges for byte streams.
 */
#include "cslib/utility/IByteStream.h"

#include <stdexcept>

namespace CSLib::Utility {

void IByteStream::CheckRange(std::size_t size, int offset, int count)
{
    // Once offset is known to fit, subtracting it from size cannot wrap, whereas adding offset and
    // count as int could overflow.
    if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) > size ||
        static_cast<std::size_t>(count) > size - static_cast<std::size_t>(offset)) {
        throw std::out_of_range("byte stream: range outside the buffer");
    }
}

}  // namespace CSLib::Utility
