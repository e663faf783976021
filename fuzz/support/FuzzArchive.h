#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Fuzz input for the archive readers. An input that starts like a zip ("PK") is taken as archive
// bytes, so the zip reader meets damaged archives; any other input is a list of entries that is
// packed into a real archive with libzip, so mutations of names and contents reach the readers
// behind the archive instead of stopping at "not a zip archive":
//
//   === app.json
//   {"applicationId": "demo", "version": "1.0"}
//   === resources/logo.png
//   <bytes up to the next line that starts with "=== ">
//
// A name that starts with "+" (dropped from the name) is stored instead of deflated.
namespace FuzzSupport {

std::vector<std::uint8_t> ArchiveBytes(const std::uint8_t* data, std::size_t size);

}  // namespace FuzzSupport
