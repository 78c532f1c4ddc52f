// A host over std::vectors with geometric growth, as a real modeller would keep its model,
// bound to its record without the contract's watch, so that the benchmarks time the plug-in's
// calls and not our checks. Counts every allocation made while plug-in code (not the host) runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/common/host_binding.h"
#include "plugin/host_interface.h"

class VectorHost : private HostFunctions {
 public:
  VectorHost();
  VectorHost(const VectorHost&) = delete;
  VectorHost& operator=(const VectorHost&) = delete;

  // Empties the model and keeps the storage.
  void clear();

  HostInterface& record() { return binding_.record(); }

  std::int32_t vertexCount = 0;
  std::int32_t edgeCount = 0;
  HostVertex* vertexArray = nullptr;
  double referenceLength = 100.0;
  std::int32_t cursorX = 0, cursorY = 0, cursorZ = 0;
  std::vector<HostVertex> vertices;
  std::vector<std::pair<std::int32_t, std::int32_t>> edges;

 private:
  void reserveVertices(std::int32_t total) override;
  void appendVertex() override;
  void reserveEdges(std::int32_t total) override;
  void appendEdge(std::int32_t first, std::int32_t second) override;
  void notifyModelChanged() override {}

  HostBinding binding_;
};

// Allocations made outside the host's own functions since the last reset.
std::size_t pluginAllocations();
void resetPluginAllocations();
