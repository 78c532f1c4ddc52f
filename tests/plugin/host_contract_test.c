/* The contract's header as a plug-in in C meets it, compiled as C89, C99 and C11, as C++98 (by
   host_contract_cxx98_test.cpp) and in Microsoft's dialects, with every warning an error: the
   header's own checks stop the build where a compiler lays the record out otherwise than the
   contract, and this use of every slot stops it where a type does not serve a C plug-in. */
#include "plugin/host_contract.h"

/* An entry written as the header tells a C author to write it, held by the host's type for it:
   a mismatch of the result, an argument or the calling convention does not compile. */
static XmodelerResult VAGREL_CALL entry(HostWindowHandle window, int32_t ignored,
                                        HostInterface* host) {
  HostVertex* vertex;
  (void)window;
  (void)ignored;
  if (host == NULL) return 0;
  host->reserveVertices(*host->vertexCount + 1);
  host->appendVertex();
  vertex = *host->vertexList + (*host->vertexCount - 1);
  vertex->positionX = *host->cursorX;
  vertex->positionY = *host->cursorY;
  vertex->positionZ = *host->cursorZ;
  host->reserveEdges(*host->edgeCount + 1);
  host->appendEdge(*host->vertexCount - 2, *host->vertexCount - 1);
  host->notifyModelChanged();
  return *host->referenceLength > 0.0;
}

XmodelerEntry hostContractTestEntry = entry;
