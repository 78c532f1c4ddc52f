// Reads the headers, exports and imports of a PE file from its bytes, without loading it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PeSummary {
  std::string error;  // empty when the file could be read as a PE image
  std::uint16_t machine = 0;
  std::uint16_t optionalMagic = 0;
  bool isDll = false;
  std::string exportName;  // the library name in the export directory
  std::vector<std::string> exports;
  std::vector<std::string> imports;
  std::vector<std::string> delayImports;
};

PeSummary readPe(const std::string& path);
