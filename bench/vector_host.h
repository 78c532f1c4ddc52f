// A host over std::vectors with geometric growth, as a real modeller would keep its model.
// Counts every allocation made while plug-in code (not the host) runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "plugin/host_interface.h"

class VectorHost {
 public:
  VectorHost();
  ~VectorHost();
  VectorHost(const VectorHost&) = delete;
  VectorHost& operator=(const VectorHost&) = delete;

  // Empties the model and keeps the storage.
  void clear();

  HostInterface record{};
  std::int32_t vertexCount = 0;
  std::int32_t edgeCount = 0;
  HostVertex* vertexArray = nullptr;
  double referenceLength = 100.0;
  std::int32_t cursorX = 0, cursorY = 0, cursorZ = 0;
  std::vector<HostVertex> vertices;
  std::vector<std::pair<std::int32_t, std::int32_t>> edges;
};

// Allocations made outside the host's own functions since the last reset.
std::size_t pluginAllocations();
void resetPluginAllocations();
