#include "host/common/standard_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

void printLinesAsWritten() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}
